// A PDF file written by hand, for tests that print PDF labels.
#pragma once

#include <string>
#include <vector>

namespace ktr::test {

// One page per content stream, each `width` x `height` points.
std::string MakePdf(const std::vector<std::string>& contents, double width, double height);

} // namespace ktr::test
