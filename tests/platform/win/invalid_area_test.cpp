// The invalid area of a window: kept as a few rectangles so that a repaint
// redraws what changed and not the space between.

#include "platform/win/painting.h"
#include "platform/win/machine.h"
#include "platform/win/winuser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Rects = std::vector<RECT>;

// Sorts by left, top, right, bottom so two lists can be compared regardless of order.
Rects Sorted(Rects rects) {
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) {
        return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
    });
    return rects;
}

// Writes the rectangles as text, so a failed comparison prints them readably.
std::string Show(const Rects& rects) {
    std::string s;
    for (const RECT& r : rects)
        s += "{" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
             std::to_string(r.bottom) + "}";
    return s;
}

struct AddCase {
    std::string name;
    Rects added;     // in this order, into an empty area
    Rects expected;  // in any order
};

class InvalidArea : public ::testing::TestWithParam<AddCase> {};

// Each rectangle of the case is added in turn to an area that starts empty.
TEST_P(InvalidArea, KeepsTheRectanglesAsMergingRulesSay) {
    Rects area;
    for (const RECT& r : GetParam().added) win::AddInvalidRect(area, r);
    EXPECT_EQ(Show(Sorted(area)), Show(Sorted(GetParam().expected)));
}

// One-pixel rectangles down column x, from top up to but not including bottom. Column(7, 0, 21)
// gives 21 of them, which must merge into {7,0,8,21}.
Rects Column(int x, int top, int bottom) {
    Rects pixels;
    for (int y = top; y < bottom; ++y) pixels.push_back(RECT{x, y, x + 1, y + 1});
    return pixels;
}

// 10 x 10 squares, 10 pixels apart on one row. With nine of them the last is {160,0,170,10}, so
// their union is {0,0,170,10}.
Rects ApartSquares(int count) {
    Rects squares;
    for (int i = 0; i < count; ++i) squares.push_back(RECT{20 * i, 0, 20 * i + 10, 10});
    return squares;
}

// A rectangle with right <= left or bottom <= top adds nothing. The crossing column meets the
// picture only on rows 241 to 243, not along a whole side, so the two stay apart. Eight apart
// squares are kept, but a ninth turns the area into their union.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidArea,
    ::testing::Values(
        AddCase{"AnEmptyRectangleAddsNothing", {RECT{5, 5, 5, 9}, RECT{3, 4, 1, 8}}, {}},
        AddCase{"ACoveredOneAddsNothing", {RECT{0, 0, 10, 10}, RECT{2, 2, 5, 5}}, {RECT{0, 0, 10, 10}}},
        AddCase{"OneCoveringEarlierOnesReplacesThem",
                {RECT{2, 2, 5, 5}, RECT{6, 6, 8, 8}, RECT{0, 0, 10, 10}},
                {RECT{0, 0, 10, 10}}},
        AddCase{"SideBySideBecomeOne", {RECT{0, 0, 10, 10}, RECT{10, 0, 20, 10}}, {RECT{0, 0, 20, 10}}},
        AddCase{"StackedBecomeOne", {RECT{0, 0, 10, 10}, RECT{0, 10, 10, 20}}, {RECT{0, 0, 10, 20}}},
        AddCase{"OverlappingOnAWholeSideBecomeOne", {RECT{0, 0, 10, 10}, RECT{5, 0, 15, 10}}, {RECT{0, 0, 15, 10}}},
        AddCase{"PixelsOfAColumnBecomeTheColumn", Column(7, 0, 21), {RECT{7, 0, 8, 21}}},
        AddCase{"ApartStayApart",
                {RECT{0, 0, 10, 10}, RECT{20, 20, 30, 30}},
                {RECT{0, 0, 10, 10}, RECT{20, 20, 30, 30}}},
        // Their union would paint twice what they cover.
        AddCase{"TouchingAtACornerStayApart",
                {RECT{0, 0, 10, 10}, RECT{10, 10, 20, 20}},
                {RECT{0, 0, 10, 10}, RECT{10, 10, 20, 20}}},
        AddCase{"AColumnCrossingAPictureEdgeStaysApart",
                {RECT{3, 3, 323, 243}, RECT{100, 241, 101, 262}},
                {RECT{3, 3, 323, 243}, RECT{100, 241, 101, 262}}},
        AddCase{"AMergeTakesInTheNextOne",
                {RECT{0, 0, 10, 10}, RECT{20, 0, 30, 10}, RECT{10, 0, 20, 10}},
                {RECT{0, 0, 30, 10}}},
        AddCase{"AHandfulStayApart", ApartSquares(8), ApartSquares(8)},
        AddCase{"PastAHandfulTheirUnion", ApartSquares(9), {RECT{0, 0, 170, 10}}}),
    [](const ::testing::TestParamInfo<AddCase>& c) { return c.param.name; });

// A top-level window of 200 x 100 with nothing to paint yet.
class WindowPainting : public ::testing::Test {
protected:
    // ValidateRect with nullptr clears whatever invalid area the new window starts with, so each
    // test begins with none.
    WindowPainting() {
        WNDCLASSA wc;
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "Painted";
        RegisterClassA(&wc);
        hwnd = CreateWindowExA(0, "Painted", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        ValidateRect(hwnd, nullptr);
    }

    win::Machine machine;

    HWND hwnd = nullptr;
};

// GetUpdateRect reports only the bounding box {10,10,190,90}. BeginPaint gives both pieces in
// ps.rects and the same union in rcPaint.
TEST_F(WindowPainting, BeginPaintHandsOverEachPieceAndTheirUnion) {
    const RECT a{10, 10, 20, 20}, b{150, 60, 190, 90};
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(Show({update}), Show({RECT{10, 10, 190, 90}}));

    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EXPECT_EQ(Show(Sorted(ps.rects)), Show({a, b}));
    EXPECT_EQ(Show({ps.rcPaint}), Show({RECT{10, 10, 190, 90}}));
    EndPaint(hwnd, &ps);
    // What was handed over is valid again.
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
}

// The piece at (-50,-50) is cut to {0,0,5,5}. The piece from x 300 lies wholly past the 200-pixel
// width and disappears. Invalidating with nullptr covers the whole client area, which swallows
// piece a.
TEST_F(WindowPainting, PiecesAreClippedToTheClientAreaAndValidateClearsThemAll) {
    const RECT outside{-50, -50, 5, 5}, beyond{300, 0, 400, 50};
    InvalidateRect(hwnd, &outside, FALSE);
    InvalidateRect(hwnd, &beyond, FALSE);
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EXPECT_EQ(Show(ps.rects), Show({RECT{0, 0, 5, 5}}));
    EndPaint(hwnd, &ps);

    const RECT a{10, 10, 20, 20};
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, nullptr, FALSE);
    BeginPaint(hwnd, &ps);
    EXPECT_EQ(Show(ps.rects), Show({RECT{0, 0, 200, 100}})) << "the whole client area covers the piece";
    EndPaint(hwnd, &ps);

    InvalidateRect(hwnd, &a, FALSE);
    ValidateRect(hwnd, nullptr);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
}

}  // namespace
