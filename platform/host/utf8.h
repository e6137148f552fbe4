#pragma once
// UTF-8 text to code points, for drawing it.

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

inline constexpr char32_t replacement_character = 0xFFFD;

// The well-formed multi-byte sequence starting at byte `i` of `text`: its
// code point and its length (2 to 4); length 0 when the bytes there start
// none (a plain ASCII byte included).
struct Utf8Sequence {
    char32_t code_point = 0;
    std::size_t length = 0;
};
Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t i);

// Each byte that does not start a well-formed sequence (a stray
// continuation byte, a truncated, overlong or surrogate sequence, or one
// beyond U+10FFFF) becomes one replacement character, and decoding goes on
// with the next byte.
std::u32string decode_utf8(std::string_view text);

}  // namespace host
