/*
 * Tests the host text layer against real font files: UTF-8 decoding into code points, which face
 * and line height a family and pixel size open, and how a face measures and draws a string into a
 * one-bit mask. Font::open hands out shared faces, so the same request answers with the same
 * object. text_width and render are checked against each other, so a mask is exactly as wide as
 * the summed advances and as tall as text_height. The drawing tests run once for each family in
 * kFamilies, always at 11 pixels.
 */
#include "platform/host/fonts.h"
#include "platform/host/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using host::Font;
using host::TextMask;

// ---- UTF-8 -------------------------------------------------------------------

struct Utf8Case {
    // Becomes the instantiated test's name, so it must be a valid identifier and unique among the
    // cases.
    const char* name;
    // Raw bytes, deliberately not always valid UTF-8.
    std::string bytes;
    std::u32string expected;
};

class Utf8Decoding : public testing::TestWithParam<Utf8Case> {};

// Malformed input costs one replacement per byte, not one per broken sequence: TruncatedAtEnd is
// 'a' followed by two bytes of an unfinished sequence, and it decodes to a, R, R.
TEST_P(Utf8Decoding, GivesCodePointsAndOneReplacementPerBadByte) {
    EXPECT_EQ(host::decode_utf8(GetParam().bytes), GetParam().expected);
}

// Short alias that keeps the expected strings of the bad cases readable.
constexpr char32_t R = host::replacement_character;

// A rejected lead byte never swallows the bytes after it. Overlong's five bytes, Surrogate's three
// and BeyondUnicode's four give exactly that many replacements, and LeadFollowedByAscii keeps the
// 'A' that follows the lone lead byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    testing::Values(Utf8Case{"Ascii", "Start", U"Start"},
                    Utf8Case{"TwoByteAccents", "D\xC3\xA9marrer \xC3\x80 \xC3\xA7", U"D\u00E9marrer \u00C0 \u00E7"},
                    Utf8Case{"ThreeAndFourBytes", "\xE2\x82\xAC\xF0\x9F\x8C\xA9", U"\u20AC\U0001F329"},
                    Utf8Case{"StrayContinuation",
                             "a\x80"
                             "b",
                             {U'a', R, U'b'}},
                    Utf8Case{"TruncatedAtEnd", "a\xE2\x82", {U'a', R, R}},
                    Utf8Case{"LeadFollowedByAscii",
                             "\xC3"
                             "A",
                             {R, U'A'}},
                    Utf8Case{"Overlong", "\xC0\xAF\xE0\x80\xAF", {R, R, R, R, R}},
                    Utf8Case{"Surrogate", "\xED\xA0\x80", {R, R, R}},
                    Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", {R, R, R, R}},
                    Utf8Case{"InvalidLeadBytes", "\xFF\xFE", {R, R}}),
    [](const testing::TestParamInfo<Utf8Case>& p) { return std::string(p.param.name); });

// ---- faces and metrics ---------------------------------------------------------

struct FaceCase {
    const char* name;
    const char* family;
    // The size asked for, not the size obtained.
    int pixel_height;
    bool bold;
    // Expected line height, which can differ from the size asked: Tahoma at 11 gives 13, System at
    // 11 gives 16.
    int text_height;
};

class FaceMetrics : public testing::TestWithParam<FaceCase> {};

TEST_P(FaceMetrics, TheNamedFaceWithTheDesktopsLineHeight) {
    const FaceCase& c = GetParam();
    const auto font = Font::open(c.family, c.pixel_height, c.bold);
    EXPECT_FALSE(font->is_substitute()) << font->file();
    EXPECT_EQ(font->text_height(), c.text_height);
    EXPECT_EQ(font->ascent() + font->descent(), font->text_height());
    EXPECT_GT(font->descent(), 0);
    // "Hg" reaches from the cap height down to a descender, so the mask spans the whole line.
    const TextMask mask = font->render("Hg");
    EXPECT_EQ(mask.height, c.text_height);
    EXPECT_EQ(mask.ascent, font->ascent());
}

// Bitmap-only faces answer with their strike nearest the size asked.
INSTANTIATE_TEST_SUITE_P(Faces, FaceMetrics,
                         testing::Values(FaceCase{"Tahoma11", "Tahoma", 11, false, 13},
                                         FaceCase{"TahomaBold11", "Tahoma", 11, true, 13},
                                         FaceCase{"TahomaLowerCaseName", "tahoma", 11, false, 13},
                                         FaceCase{"MsSansSerif11", "MS Sans Serif", 11, false, 13},
                                         FaceCase{"MsSansSerifNearest13", "MS Sans Serif", 14, false, 13},
                                         FaceCase{"MsSansSerifNearest16", "MS Sans Serif", 17, false, 16},
                                         FaceCase{"MsSansSerifLargestStrike", "MS Sans Serif", 40, false, 20},
                                         FaceCase{"System11", "System", 11, false, 16},
                                         FaceCase{"System18", "System", 18, false, 18}),
                         [](const testing::TestParamInfo<FaceCase>& p) { return std::string(p.param.name); });

// Comparing the shared pointers compares identity. The two-argument call defaults to regular
// weight, so it matches the explicit false, while a different size or weight opens a different
// object.
TEST(Fonts, OpenGivesTheSameObjectForTheSameRequest) {
    const auto a = Font::open("Tahoma", 11);
    EXPECT_EQ(a, Font::open("Tahoma", 11, false));
    EXPECT_NE(a, Font::open("Tahoma", 12));
    EXPECT_NE(a, Font::open("Tahoma", 11, true));
}

TEST(Fonts, AnUnknownFamilyGetsAStandInThatDraws) {
    const auto font = Font::open("No Such Family Anywhere", 11);
    EXPECT_TRUE(font->is_substitute());
    EXPECT_FALSE(font->file().empty());
    EXPECT_GT(font->text_height(), 8);
    const TextMask mask = font->render("A");
    EXPECT_GT(mask.width, 0);
    EXPECT_NE(std::count(mask.ink.begin(), mask.ink.end(), 1), 0);
}

// ---- drawing ---------------------------------------------------------------------

struct FamilyCase {
    const char* name;
    const char* family;
    bool bold;
};

// The five family and weight pairs that every FontDrawing test runs on; System is only drawn
// regular.
const auto kFamilies = testing::Values(FamilyCase{"Tahoma", "Tahoma", false}, FamilyCase{"TahomaBold", "Tahoma", true},
                                       FamilyCase{"MsSansSerif", "MS Sans Serif", false},
                                       FamilyCase{"MsSansSerifBold", "MS Sans Serif", true},
                                       FamilyCase{"System", "System", false});

// Gives each parameterized drawing test the case's own name.
std::string FamilyName(const testing::TestParamInfo<FamilyCase>& info) { return info.param.name; }

class FontDrawing : public testing::TestWithParam<FamilyCase> {
protected:
    // Opened as each test's fixture is built; GetParam is already usable in a TestWithParam
    // fixture's constructor.
    std::shared_ptr<const Font> font = Font::open(GetParam().family, 11, GetParam().bold);
};

// One flag for each mask row, set when any pixel in that row is inked. It lets two glyphs be
// compared by the rows they cover, regardless of horizontal position.
std::vector<bool> RowsWithInk(const TextMask& mask) {
    std::vector<bool> rows(mask.height, false);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            if (mask.at(x, y)) rows[y] = true;
    return rows;
}

// Each mark must sit in rows the plain letter leaves empty, above or below the letter's body, so
// it cannot be hidden inside the letter's own rows.
TEST_P(FontDrawing, AccentsAddInkWhereThePlainLetterHasNone) {
    const std::vector<std::pair<std::string, std::string>> pairs = {{"e", "\xC3\xA9"}, {"a", "\xC3\xA0"},
                                                                    {"a", "\xC3\xA2"}, {"A", "\xC3\x80"},
                                                                    {"c", "\xC3\xA7"}, {"e", "\xC3\xA8"}};
    for (const auto& [plain, accented] : pairs) {
        const std::vector<bool> plain_rows = RowsWithInk(font->render(plain));
        const std::vector<bool> accented_rows = RowsWithInk(font->render(accented));
        bool extra = false;
        // Indexing by plain_rows is sound because every mask has text_height rows, as
        // MaskIsTheTextsSizeWithOnlyZeroAndOneInk requires.
        for (std::size_t y = 0; y < plain_rows.size(); ++y) extra = extra || (accented_rows[y] && !plain_rows[y]);
        EXPECT_TRUE(extra) << plain << " / " << accented;
    }
}

// A mask is text_width wide, the line height tall, and holds exactly width times height bytes,
// each 0 or 1. Every sample string must draw something.
TEST_P(FontDrawing, MaskIsTheTextsSizeWithOnlyZeroAndOneInk) {
    for (const std::string text : {"D\xC3\xA9marrer", "\xC3\x80 propos", "d\xC3\xA9tecter", "Wg|"}) {
        const TextMask mask = font->render(text);
        EXPECT_EQ(mask.width, font->text_width(text)) << text;
        EXPECT_EQ(mask.height, font->text_height());
        // ASSERT here, so a wrong-sized buffer stops the test before the loop below walks over it.
        ASSERT_EQ(mask.ink.size(), static_cast<std::size_t>(mask.width) * mask.height);
        int inked = 0;
        for (std::uint8_t v : mask.ink) {
            EXPECT_TRUE(v == 0 || v == 1) << int(v);
            // Summing the ink counts the inked pixels only because each value is 0 or 1.
            inked += v;
        }
        EXPECT_GT(inked, 0) << text;
    }
}

// Widths add exactly, with nothing gained or lost between characters: if "D" measured 8 and the
// next character 6, the pair would have to measure 14. Comparing "W" with "i" also shows the face
// is proportional.
TEST_P(FontDrawing, WidthIsTheSumOfEachCharactersAdvance) {
    const std::vector<std::string> characters = {"D", "\xC3\xA9", "m", "a", "r", "r", "e", "r", " ", "W", "i"};
    std::string text;
    int sum = 0;
    for (const std::string& c : characters) {
        text += c;
        EXPECT_GT(font->text_width(c), 0) << c;
        sum += font->text_width(c);
    }
    EXPECT_EQ(font->text_width(text), sum);
    EXPECT_GT(font->text_width("W"), font->text_width("i"));
}

// one.width equals advance, because a mask is its text's width. So for every x below one.width, x
// plus advance still falls inside the two-letter mask, and both copies can be compared pixel for
// pixel.
TEST_P(FontDrawing, TextIsDrawnLeftToRightAtItsAdvances) {
    // The second letter's ink is the first's, shifted by the first's advance.
    const TextMask one = font->render("H");
    const TextMask two = font->render("HH");
    const int advance = font->text_width("H");
    for (int y = 0; y < one.height; ++y)
        for (int x = 0; x < one.width; ++x) {
            ASSERT_EQ(two.at(x, y), one.at(x, y)) << x << "," << y;
            ASSERT_EQ(two.at(x + advance, y), one.at(x, y)) << x << "," << y;
        }
}

// Each bad string must measure the width of the encoded replacement character times its byte
// count, so a three-byte bad string is three replacements wide. Placing it between "a" and "b"
// shows it neither swallows nor shifts its neighbours.
TEST_P(FontDrawing, InvalidUtf8CountsOneReplacementCharacterPerByte) {
    const int replacement = font->text_width("\xEF\xBF\xBD");
    for (const std::string bad : {"\xFF", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xC0\xAF"}) {
        EXPECT_EQ(font->text_width(bad), replacement * static_cast<int>(bad.size()));
        const TextMask mask = font->render("a" + bad + "b");
        EXPECT_EQ(mask.width, font->text_width("a") + font->text_width(bad) + font->text_width("b"));
    }
}

// An empty string still yields a mask the height of the line, with zero width and no ink bytes.
TEST_P(FontDrawing, EmptyTextIsAnEmptyMaskOfTheLineHeight) {
    const TextMask mask = font->render("");
    EXPECT_EQ(mask.width, 0);
    EXPECT_EQ(mask.height, font->text_height());
    EXPECT_TRUE(mask.ink.empty());
}

INSTANTIATE_TEST_SUITE_P(Families, FontDrawing, kFamilies, FamilyName);

// Bold must be both wider over a whole word and heavier on a single stroke. Only these two
// families are checked.
TEST(Fonts, BoldIsWiderThanRegular) {
    for (const char* family : {"Tahoma", "MS Sans Serif"}) {
        const auto regular = Font::open(family, 11);
        const auto bold = Font::open(family, 11, true);
        EXPECT_GT(bold->text_width("Lightning"), regular->text_width("Lightning")) << family;
        const TextMask r = regular->render("l");
        const TextMask b = bold->render("l");
        EXPECT_GT(std::count(b.ink.begin(), b.ink.end(), 1), std::count(r.ink.begin(), r.ink.end(), 1)) << family;
    }
}

}  // namespace
