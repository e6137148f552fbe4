#include "capture/camera_link.h"
#include "capture/frame_transfer.h"
#include "platform/host/camera.h"
#include "platform/win/screen.h"
#include "platform/win/winuser.h"
#include "support/frames.h"
#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing_support::Pattern;
using testing_support::PixelOf;
using testing_support::ProgramSession;

// The camera of a test: what it shows at each moment and whether it
// delivers at all.
struct CameraScript {
    explicit CameraScript(std::function<host::Frame(std::int64_t)> Picture) : picture(std::move(Picture)) {}
    std::function<host::Frame(std::int64_t now_ms)> picture;
    bool delivering = true;
    std::vector<std::int64_t> grab_times;
};

class ScriptedCamera : public host::Camera {
public:
    explicit ScriptedCamera(CameraScript& script) : script_(script) {}
    bool grab(std::int64_t now_ms, host::Frame& out) override {
        script_.grab_times.push_back(now_ms);
        if (!script_.delivering) return false;
        host::copy_picture(script_.picture(now_ms), out);
        return true;
    }
    std::string describe() const override { return "scripted"; }

private:
    CameraScript& script_;
};

win::CaptureDrivers::Opener Camera(CameraScript& script) {
    return [&script] { return std::make_unique<ScriptedCamera>(script); };
}

// Starts detection if it is stopped and lets `ticks` ticks run.
void RunTicks(ProgramSession& session, int ticks) {
    if (!session.Form().Timer1->Enabled()) session.Click(session.Form().Button1);
    session.RunFor(41 * ticks);
}

TBitmap* Frame(ProgramSession& session) { return session.Form().Image1->Picture()->Graphic(); }

// ---- with a camera

TEST(FrameTransferWithCamera, FrameKeepsTheCamerasSizeAt24Bits) {
    for (auto [width, height] : std::vector<std::pair<int, int>>{{640, 480}, {160, 120}, {319, 241}, {1, 1}}) {
        const host::Frame still = Pattern(width, height, 5);
        CameraScript script{[&](std::int64_t) { return still; }};
        ProgramSession session(Camera(script));
        RunTicks(session, 1);
        ASSERT_TRUE(session.ErrorReports().empty()) << session.ErrorReports().front();
        TBitmap* frame = Frame(session);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Width(), width);
        EXPECT_EQ(frame->Height(), height);
        EXPECT_EQ(frame->PixelFormat(), pf24bit);
        for (auto [x, y] : std::vector<std::pair<int, int>>{
                 {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 3}})
            EXPECT_EQ(frame->Canvas()->Pixels(x, y), PixelOf(still, x, y))
                << width << "x" << height << " at " << x << "," << y;
        EXPECT_EQ(session.Form().FrameCount, 1);
    }
}

TEST(FrameTransferWithCamera, EveryTickShowsThePictureOfItsMoment) {
    CameraScript script{[](std::int64_t now) { return Pattern(8, 6, static_cast<int>(now)); }};
    ProgramSession session(Camera(script));
    for (int tick = 1; tick <= 3; ++tick) {
        RunTicks(session, 1);
        EXPECT_EQ(Frame(session)->Canvas()->Pixels(3, 2), PixelOf(Pattern(8, 6, 41 * tick), 3, 2)) << tick;
    }
    EXPECT_EQ(script.grab_times, (std::vector<std::int64_t>{41, 82, 123}));
}

TEST(FrameTransferWithCamera, TextCopiedBetweenTicksIsReplacedByTheNextFrame) {
    CameraScript script{[](std::int64_t now) { return Pattern(8, 6, static_cast<int>(now)); }};
    ProgramSession session(Camera(script));
    RunTicks(session, 1);
    session.Machine().AnotherProgram().CopyTextToClipboard("bonjour");
    RunTicks(session, 1);
    EXPECT_TRUE(session.ErrorReports().empty());
    EXPECT_EQ(session.Form().FrameCount, 2);
    EXPECT_EQ(Frame(session)->Canvas()->Pixels(0, 0), PixelOf(Pattern(8, 6, 82), 0, 0));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST(FrameTransferWithCamera, ClipboardHeldOpenElsewhereFailsTicksOnlyWhileItIsHeld) {
    CameraScript script{[](std::int64_t now) { return Pattern(8, 6, static_cast<int>(now)); }};
    ProgramSession session(Camera(script));
    RunTicks(session, 1);
    session.Machine().AnotherProgram().HoldClipboardOpen(true);
    RunTicks(session, 2);
    EXPECT_EQ(session.ErrorReports(), std::vector<std::string>(2, "Impossible d'ouvrir le Presse-papiers"));
    EXPECT_EQ(session.Form().FrameCount, 1);
    EXPECT_EQ(session.Form().Label1->Caption(), "1");
    EXPECT_EQ(Frame(session)->Canvas()->Pixels(0, 0), PixelOf(Pattern(8, 6, 41), 0, 0));
    session.Machine().AnotherProgram().HoldClipboardOpen(false);
    RunTicks(session, 1);
    EXPECT_EQ(session.ErrorReports().size(), 2u);
    EXPECT_EQ(session.Form().FrameCount, 2);
    EXPECT_EQ(Frame(session)->Canvas()->Pixels(0, 0), PixelOf(Pattern(8, 6, 164), 0, 0));
}

TEST(FrameTransferWithCamera, CameraThatGoesAwayFailsTicksUntilItComesBack) {
    CameraScript script{[](std::int64_t now) { return Pattern(8, 6, static_cast<int>(now)); }};
    ProgramSession session(Camera(script));
    RunTicks(session, 1);
    script.delivering = false;
    RunTicks(session, 2);
    EXPECT_EQ(session.ErrorReports(), std::vector<std::string>(2, "Format de Presse-papiers non supporté"));
    EXPECT_EQ(session.Form().FrameCount, 1) << "no frame came, so none is counted";
    EXPECT_EQ(Frame(session)->Canvas()->Pixels(7, 5), PixelOf(Pattern(8, 6, 41), 7, 5));
    script.delivering = true;
    RunTicks(session, 1);
    EXPECT_EQ(session.ErrorReports().size(), 2u);
    EXPECT_EQ(session.Form().FrameCount, 2);
    EXPECT_EQ(script.grab_times.size(), 4u);
    EXPECT_EQ(Frame(session)->Canvas()->Pixels(7, 5), PixelOf(Pattern(8, 6, 164), 7, 5));
}

TEST(FrameTransferWithCamera, MessagesToADestroyedCaptureWindowAreLost) {
    CameraScript script{[](std::int64_t now) { return Pattern(8, 6, static_cast<int>(now)); }};
    ProgramSession session(Camera(script));
    RunTicks(session, 1);
    DestroyWindow(CaptureWindow);
    RunTicks(session, 2);
    EXPECT_TRUE(session.ErrorReports().empty());
    EXPECT_EQ(script.grab_times.size(), 1u);
    EXPECT_EQ(session.Form().FrameCount, 3) << "the last frame stays on the clipboard and is fetched again";
    EXPECT_EQ(Frame(session)->Canvas()->Pixels(7, 5), PixelOf(Pattern(8, 6, 41), 7, 5));
}

TEST(FrameTransferWithCamera, CameraThatCannotOpenLeavesTheProgramOnTheScreenPicture) {
    ProgramSession session([]() -> std::unique_ptr<host::Camera> { throw host::CameraError("no such file"); });
    EXPECT_TRUE(session.ErrorReports().empty()) << "the program does not test the connection";
    RunTicks(session, 2);
    ASSERT_EQ(session.Machine().CameraConnectFailures().size(), 1u);
    EXPECT_EQ(Frame(session)->Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(session.Form().FrameCount, 2);
}

// ---- without a camera

win::SystemOptions ScreenOf800x600() {
    win::SystemOptions o;
    o.screen_width = 800;
    o.screen_height = 600;
    return o;
}

TEST(FrameTransferWithoutCamera, TicksFetchTheStartUpScreenPictureAgainAndAgain) {
    ProgramSession session(ScreenOf800x600());
    const HBITMAP screen = session.Machine().AnotherProgram().ClipboardBitmap();
    for (int tick = 1; tick <= 3; ++tick) {
        RunTicks(session, 1);
        TBitmap* frame = Frame(session);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->Width(), 800);
        EXPECT_EQ(frame->Height(), 600);
        EXPECT_EQ(frame->PixelFormat(), pf24bit);
        // Taken before the main window was shown: the desktop alone.
        EXPECT_EQ(frame->Canvas()->Pixels(10, 10), win::kDesktopColor);
        EXPECT_EQ(frame->Canvas()->Pixels(799, 599), win::kDesktopColor);
        EXPECT_EQ(session.Machine().AnotherProgram().ClipboardBitmap(), screen);
    }
    EXPECT_EQ(session.Form().FrameCount, 3);
    EXPECT_TRUE(session.ErrorReports().empty());
}

TEST(FrameTransferWithoutCamera, ClipboardWithoutABitmapFailsEveryTickAndKeepsTheFrame) {
    ProgramSession session(ScreenOf800x600());
    RunTicks(session, 1);
    const TBitmap* shown = Frame(session);
    session.Machine().AnotherProgram().CopyTextToClipboard("bonjour");
    RunTicks(session, 3);
    EXPECT_EQ(session.ErrorReports(), std::vector<std::string>(3, "Format de Presse-papiers non supporté"));
    EXPECT_EQ(session.Form().FrameCount, 1);
    EXPECT_EQ(session.Form().Label1->Caption(), "1");
    EXPECT_EQ(Frame(session), shown);
    EXPECT_EQ(Frame(session)->Width(), 800);
    EXPECT_EQ(Frame(session)->Canvas()->Pixels(0, 0), win::kDesktopColor);

    session.Machine().AnotherProgram().HoldClipboardOpen(true);
    RunTicks(session, 1);
    EXPECT_EQ(session.ErrorReports().back(), "Impossible d'ouvrir le Presse-papiers");
    EXPECT_EQ(session.Form().FrameCount, 1);
}

// A clipboard bitmap of each depth the clipboard can hold, with colours
// that depth holds exactly, comes out at 24 bits with the same colours.
TEST(FrameTransferWithoutCamera, EveryDepthArrivesAt24BitsWithTheSameColours) {
    struct Case {
        int bits;
        std::vector<std::uint32_t> palette;  // RGBQUAD order, 0x00RRGGBB
        std::vector<COLORREF> colours;
    };
    std::vector<std::uint32_t> palette16, palette256;
    for (std::uint32_t i = 0; i < 16; ++i) palette16.push_back((i * 17) << 16 | (255 - i * 13) << 8 | (i * 5 + 3));
    for (std::uint32_t i = 0; i < 256; ++i)
        palette256.push_back(((i * 37) & 255) << 16 | ((i * 91 + 7) & 255) << 8 | (255 - i));
    const auto entry = [](std::uint32_t e) { return ((e >> 16) & 0xFF) | (e & 0xFF00) | ((e & 0xFF) << 16); };
    const std::vector<Case> cases = {
        {1, {0x00123456, 0x00FEDCBA}, {entry(0x00123456), entry(0x00FEDCBA)}},
        {4, palette16, {entry(palette16[0]), entry(palette16[5]), entry(palette16[9]), entry(palette16[15])}},
        {8, palette256, {entry(palette256[0]), entry(palette256[1]), entry(palette256[77]), entry(palette256[255])}},
        {15, {}, {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x4AA518}},
        {16, {}, {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x4AA218}},
        {32, {}, {0x000000, 0xFFFFFF, 0x123456, 0xABCDEF}},
    };
    ProgramSession session;
    for (const Case& c : cases) {
        const int width = static_cast<int>(c.colours.size()) + 3;  // rows need padding
        win::Dib dib = win::Dib::Make(width, 2, c.bits);
        if (!c.palette.empty()) dib.palette = c.palette;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 2; ++y) win::SetDibPixel(dib, x, y, c.colours[(x + y) % c.colours.size()]);
        if (c.bits == 32)
            for (int x = 0; x < width; ++x) dib.Row(1)[4 * x + 3] = 0xFF;  // the unused byte is not a colour
        session.Machine().AnotherProgram().CopyToClipboard(dib);
        FetchFrame(session.Form().Image1);
        TBitmap* frame = Frame(session);
        EXPECT_EQ(frame->PixelFormat(), pf24bit) << c.bits;
        EXPECT_EQ(frame->Dib().bits_per_pixel, 24) << c.bits;
        ASSERT_EQ(frame->Width(), width) << c.bits;
        ASSERT_EQ(frame->Height(), 2) << c.bits;
        for (int x = 0; x < width; ++x)
            for (int y = 0; y < 2; ++y)
                EXPECT_EQ(frame->Canvas()->Pixels(x, y), c.colours[(x + y) % c.colours.size()])
                    << c.bits << " bits at " << x << "," << y;
    }
}

// Another program's bitmap is whatever its header says. One that claims
// more pixels than it holds, or more than any camera gives, fails the tick
// at the clipboard step with a message saying so.
TEST(FrameTransferWithoutCamera, ABitmapWhoseLayoutDoesNotAddUpFailsTheTickWithWhatIsWrong) {
    ProgramSession session;
    RunTicks(session, 1);
    const TBitmap* shown = Frame(session);
    win::Dib short_rows = win::Dib::Make(4, 3, 24);
    short_rows.stride = 8;  // 12 bytes needed
    win::Dib short_bits = win::Dib::Make(4, 3, 24);
    short_bits.bits.resize(20);
    win::Dib oversized = win::Dib::Make(8192, 2, 24);
    oversized.width = 9000;
    oversized.stride = win::Dib::StrideFor(9000, 24);
    oversized.bits.assign(static_cast<std::size_t>(oversized.stride) * 2, 0xFF);
    for (const win::Dib& dib : {short_rows, short_bits, oversized}) {
        session.Machine().AnotherProgram().CopyToClipboard(dib);
        RunTicks(session, 1);
        ASSERT_FALSE(session.ErrorReports().empty());
        EXPECT_EQ(session.ErrorReports().back().rfind("Image bitmap non valide : ", 0), 0u)
            << session.ErrorReports().back();
    }
    EXPECT_EQ(session.ErrorReports().size(), 3u);
    EXPECT_EQ(session.Form().FrameCount, 1);
    EXPECT_EQ(Frame(session), shown);
    session.Machine().AnotherProgram().CopyToClipboard(win::Dib::Make(4, 3, 24));
    RunTicks(session, 1);
    EXPECT_EQ(session.ErrorReports().size(), 3u);
    EXPECT_EQ(session.Form().FrameCount, 2);
    EXPECT_EQ(Frame(session)->Width(), 4);
}

TEST(FrameTransferWithoutCamera, A24BitBitmapComesAcrossByteForByte) {
    ProgramSession session;
    win::Dib dib = win::Dib::Make(5, 3, 24);  // 15 bytes of pixels in a 16-byte row
    for (std::size_t i = 0; i < dib.bits.size(); ++i) dib.bits[i] = static_cast<std::uint8_t>(i * 29 + 1);
    session.Machine().AnotherProgram().CopyToClipboard(dib);
    FetchFrame(session.Form().Image1);
    EXPECT_EQ(Frame(session)->PixelFormat(), pf24bit);
    EXPECT_EQ(Frame(session)->Dib().bits, dib.bits);
    EXPECT_EQ(win::emulation::GetDibOfBitmap(session.Machine().AnotherProgram().ClipboardBitmap())->bits, dib.bits)
        << "the clipboard keeps its own";
}

}  // namespace
