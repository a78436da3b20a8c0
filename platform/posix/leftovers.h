// What a killed job leaves behind (a job still marked as spooling, a
// temporary output file), cleared the next time the store is opened to be
// changed.
#pragma once

namespace ktr::port::posix {

class Database;

// Marks the spooling jobs whose process has ended as failed and removes
// their temporary output files. False with the failure text set when the
// store cannot be read or written.
bool ClearLeftovers(Database& db);

} // namespace ktr::port::posix
