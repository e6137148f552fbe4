/*
 * Makes outside text show literally on a terminal. ASCII is checked byte by byte. Other bytes go
 * through utf8_sequence_at: a byte that starts no well-formed sequence, or a sequence that decodes
 * to a C1 control, is written out as backslash-x and two hex digits per byte. Every other sequence
 * is copied whole.
 */
#include "platform/host/terminal.h"

#include "platform/host/utf8.h"

#include <unistd.h>

namespace host {
namespace {

// Writes the high nibble first, in lowercase hex: 0x7F becomes \x7f.
void escape(std::string& out, unsigned char byte) {
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

}  // namespace

bool is_terminal(int fd) { return isatty(fd) == 1; }

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 || byte == 0x7F)
                escape(out, byte);
            else
                out += static_cast<char>(byte);
            ++i;
            continue;
        }
        const Utf8Sequence sequence = utf8_sequence_at(text, i);
        if (sequence.length == 0) {
            escape(out, byte);
            ++i;
            continue;
        }
        // The C1 controls are escaped like the C0 ones, both bytes shown.
        if (sequence.code_point <= 0x9F) {
            // A code point this low only comes from a two-byte sequence led by 0xC2, so text[i +
            // 1] lies inside the text.
            escape(out, byte);
            escape(out, static_cast<unsigned char>(text[i + 1]));
            i += 2;
            continue;
        }
        out.append(text.substr(i, sequence.length));
        i += sequence.length;
    }
    return out;
}

}  // namespace host
