/*
 * Decodes one UTF-8 sequence from its lead byte. The lead byte fixes the length and the least code
 * point that length may carry, and each continuation byte adds six bits. A result that is
 * overlong, a surrogate or above U+10FFFF is refused. decode_utf8 walks the text with it, turning
 * each bad byte into one replacement character.
 */
#include "platform/host/utf8.h"

namespace host {

Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0, min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, min = 0x10000;
    }
    if (length == 0 || i + length > text.size()) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (c & 0x3F);
    }
    // E0 80 80 decodes to 0, below min 0x800, so it is refused as overlong; F4 90 80 80 decodes to
    // 0x110000, which is out of range.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, length};
}

std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        const Utf8Sequence sequence = utf8_sequence_at(text, i);
        if (sequence.length > 0) {
            out.push_back(sequence.code_point);
            i += sequence.length;
        } else {
            out.push_back(replacement_character);
            ++i;
        }
    }
    return out;
}

}  // namespace host
