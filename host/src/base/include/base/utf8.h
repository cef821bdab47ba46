// UTF-8 and the host's wide strings: the one conversion the host's files,
// front ends and tests use between them.
#pragma once

#include <string>
#include <string_view>

namespace arx {

// UTF-8 and back, replacing what is not a character with U+FFFD.
std::string toUtf8(std::wstring_view text);
std::wstring fromUtf8(std::string_view bytes);

// Where `bytes` stops being UTF-8: the offset of the first byte that does
// not start or continue a character (an overlong form, a surrogate, a cut
// sequence), or npos when all of it is UTF-8.
std::size_t firstInvalidUtf8(std::string_view bytes);

} // namespace arx
