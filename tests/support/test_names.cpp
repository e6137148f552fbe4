/*
 * Builds a test-case name from text: letters and digits are kept, signs and spaces are spelled out
 * as words, and every other byte becomes '_'.
 */
#include "support/test_names.h"

#include <cctype>

namespace testing_support {

std::string CaseName(std::string_view text) {
    if (text.empty()) return "Empty";
    std::string name;
    for (const char c : text) {
        // The cast keeps bytes above 127 from reaching isalnum as negative values.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (c == '-')
            name += "Minus";
        else if (c == '+')
            name += "Plus";
        else if (c == ' ')
            name += "Space";
        else
            name += '_';
    }
    return name;
}

}  // namespace testing_support
