// A text line for every command of a stream: its offset, its letter and its
// decoded fields.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "gd/stream/stream_reader.h"

namespace ktr::stream {

// Calls `onLine` with one line per record, in order (and first one for a
// form-file header). False with `error` set when the stream is malformed;
// the lines before the fault have been given by then.
bool DumpStream(std::span<const std::uint8_t> bytes, const std::function<void(const std::string&)>& onLine,
                Error& error);

} // namespace ktr::stream
