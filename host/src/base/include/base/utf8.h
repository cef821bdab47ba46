// UTF-8 and the host's wide strings: the one conversion the host's files,
// front ends and tests use between them.
#pragma once

#include <string>
#include <string_view>

namespace arx {

// UTF-8 and back, replacing what is not a character with U+FFFD.
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view bytes);

} // namespace arx
