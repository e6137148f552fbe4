/*
 * Expands a format string in one pass, copying plain characters and taking the arguments strictly
 * left to right as %d, %u and %s directives match them. IntToStr is a plain decimal conversion.
 */
#include "platform/vcl/SysUtils.h"

#include <vector>

std::string Format(const std::string& format, std::initializer_list<TVarRec> args) {
    const std::vector<TVarRec> values(args);
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A '%' that ends the string has no directive letter after it, so it is copied as written.
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            continue;
        }
        const char d = format[i + 1];
        if (d == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %u is handled exactly like %d, so a negative integer prints with its sign.
        if ((d == 'd' || d == 'u' || d == 's') && next < values.size()) {
            const auto& v = values[next].Value();
            if (d == 's' && std::holds_alternative<std::string>(v)) {
                out += std::get<std::string>(v);
            } else if (d != 's' && std::holds_alternative<std::int64_t>(v)) {
                out += std::to_string(std::get<std::int64_t>(v));
            } else {
                // A mismatch keeps the argument for the next directive: "%d %s" with ("a") leaves
                // %d literal, then %s takes "a", giving "%d a".
                out += c;
                continue;
            }
            ++next;
            ++i;
            continue;
        }
        out += c;
    }
    return out;
}

std::string IntToStr(std::int64_t value) { return std::to_string(value); }
