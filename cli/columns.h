#pragma once
// Text laid out in terminal columns: a UTF-8 character takes one column, whatever its bytes.
#include <cstddef>
#include <string>

namespace brimsel::cli {

std::size_t Columns(const std::string& utf8);
// `utf8` filled with spaces to `width` columns; a longer text stays whole.
std::string Pad(const std::string& utf8, std::size_t width);

}  // namespace brimsel::cli
