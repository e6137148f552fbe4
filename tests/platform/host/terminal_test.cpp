/*
 * Checks host::printable against a table of inputs. Control bytes, whether raw, lone high bytes or
 * encoded as multibyte sequences, and a sequence cut short at the end must come out as visible
 * backslash-x escapes. Ordinary and multibyte text must pass through unchanged.
 */
#include "platform/host/terminal.h"

#include <gtest/gtest.h>

namespace {

// `name` labels a failing case, `text` is the input and `shown` the expected output.
struct PrintableCase {
    const char* name;
    std::string text;
    std::string shown;
};

// What a hostile file header or setting could hold, and what reaches the
// terminal instead.
TEST(Printable, ControlCharactersAreWrittenOutAndTextIsKept) {
    // The NUL case is built with an explicit length of 3, since a plain literal would end the
    // string at the NUL.
    const PrintableCase cases[] = {
        {"Plain", "still:/home/léa/orage.ppm", "still:/home/léa/orage.ppm"},
        {"TitleAndClear", "W1\x1b]0;PWNED\x07\x1b[2J", "W1\\x1b]0;PWNED\\x07\\x1b[2J"},
        {"LineEndsAndTabs", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        {"Delete", "x\x7fy", "x\\x7fy"},
        {"C1InUtf8",
         "a\xc2\x9b"
         "31mb",
         "a\\xc2\\x9b31mb"},
        {"LoneC1Byte",
         "a\x9b"
         "2Jb",
         "a\\x9b2Jb"},
        {"TruncatedSequence", "caf\xc3", "caf\\xc3"},
        {"FirstAboveTheControls", "\xc2\xa0\xe2\x82\xac\xf0\x9f\x8c\xa9", "\xc2\xa0\xe2\x82\xac\xf0\x9f\x8c\xa9"},
        {"Nul", std::string("a\0b", 3), "a\\x00b"},
    };
    // The case name is streamed into the failure message so a mismatch shows which input failed.
    for (const PrintableCase& c : cases) EXPECT_EQ(host::printable(c.text), c.shown) << c.name;
}

}  // namespace
