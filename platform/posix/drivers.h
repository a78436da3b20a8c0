// The driver's files: the folder of the package's libraries and the names
// of the rendering driver and help file kept per driver.
#pragma once

#include <string>

#include "platform/posix/store_database.h"

namespace ktr::port::posix {

// File names a new driver entry gets.
inline constexpr const char* kDefaultDriverFile = "ZRT45GR.so";
inline constexpr const char* kDefaultHelpFile = "ZRT45SH.chm";

// Adds the driver entry unless it exists; inside the caller's transaction.
bool EnsureDriver(Database& db, const std::string& driverName);

} // namespace ktr::port::posix
