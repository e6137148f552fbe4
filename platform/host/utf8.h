#pragma once
// UTF-8 text to code points, for drawing it.

#include <string>
#include <string_view>

namespace host {

inline constexpr char32_t replacement_character = 0xFFFD;

// Each byte that does not start a well-formed sequence (a stray
// continuation byte, a truncated, overlong or surrogate sequence, or one
// beyond U+10FFFF) becomes one replacement character, and decoding goes on
// with the next byte.
std::u32string decode_utf8(std::string_view text);

}  // namespace host
