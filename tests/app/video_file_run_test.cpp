// The whole program on a video file: a storm filmed with a phone scanned
// frame by frame for its lightning, and a video replayed at its own pace.

#include "support/numbered_pictures.h"
#include "support/program_fixture.h"
#include "support/video_writer.h"

#include "archive/photo_writer.h"
#include "platform/host/camera.h"
#include "platform/host/files.h"
#include "platform/host/image_files.h"
#include "platform/win/input_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::ProgramSession;
using testing_support::VideoSpec;

// A video file in a folder of its own, removed at the end.
class VideoFile {
public:
    // Makes a new temporary folder and writes the video into it, one picture per frame index taken
    // from `picture`.
    VideoFile(const std::string& name, const VideoSpec& spec, const std::function<host::Frame(int)>& picture)
        : folder_(host::make_temp_folder("fulgrenix-video-")), path_(folder_ + "/" + name) {
        testing_support::WriteVideo(path_, spec, picture);
    }
    // Removes the whole folder, so the video and anything else written next to it are deleted
    // together.
    ~VideoFile() { host::remove_tree(folder_); }
    const std::string& Path() const { return path_; }

private:
    // folder_ must be declared before path_, because path_ is built from folder_ in the
    // initialiser list.
    std::string folder_;
    std::string path_;
};

struct Format {
    const char* name;
    const char* encoder;
    const char* file;
    // Test output then shows the format by its name alone.
    friend void PrintTo(const Format& p, std::ostream* os) { *os << p.name; }
};

// Gives each instantiation its format's name as its suffix.
std::string FormatName(const ::testing::TestParamInfo<Format>& info) { return info.param.name; }

// Night sky, dark with a faint glow from below; a lightning frame is white
// but for a black square whose place tells which flash it is.
constexpr int width = 320, height = 240;
const std::vector<int> flashes = {0, 7, 8, 19, 29};  // the last frame too
constexpr int frame_count = 30;
// SlotX places the squares for flashes 0 to 4 at x 16, 76, 136, 196 and 256, all on the row band
// from 104 to 135; the last one ends at 288, inside the 320-wide frame.
constexpr int slot_y = 104, slot_side = 32;
int SlotX(int flash) { return 16 + 60 * flash; }

host::Frame StormPicture(int index) {
    host::Frame f{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    const auto flash = std::find(flashes.begin(), flashes.end(), index);
    // mark is the flash's position in `flashes`, or -1 on a quiet frame: frame 19 gives mark 3,
    // with its square at x 196 to 227.
    const int mark = flash == flashes.end() ? -1 : static_cast<int>(flash - flashes.begin());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool in_mark = mark >= 0 && x >= SlotX(mark) && x < SlotX(mark) + slot_side && y >= slot_y &&
                                 y < slot_y + slot_side;
            // The quiet sky brightens with height in the picture: it is 10 at y 0 and 24 at y 239.
            // A flash frame is 255 everywhere except its square, which is 0.
            const int level = mark < 0 ? 10 + y / 16 : in_mark ? 0 : 255;
            // The same level goes into blue, green and red, so every pixel is grey.
            std::fill_n(f.bgr.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 3, 3, level);
        }
    return f;
}

// The green level at the middle of a flash's square.
int SlotLevel(const host::Frame& f, int flash) {
    const int x = SlotX(flash) + slot_side / 2, y = slot_y + slot_side / 2;
    // Offset + 1 picks green in the blue-green-red order; the pixel read is the centre of the
    // square, at (SlotX + 16, 120).
    return f.bgr[(static_cast<std::size_t>(y) * f.width + x) * 3 + 1];
}

class ScanOfAFilmedStorm : public ::testing::TestWithParam<Format> {};

TEST_P(ScanOfAFilmedStorm, TakesOnePhotoOfEachLightningFrame) {
    // An encoder that is missing skips this format instead of failing it.
    if (!testing_support::HasEncoder(GetParam().encoder)) GTEST_SKIP() << "no " << GetParam().encoder << " encoder";
    VideoSpec spec;
    spec.encoder = GetParam().encoder;
    spec.width = width;
    spec.height = height;
    spec.frame_count = frame_count;
    // Only libx264 gets these settings; the other encoders keep VideoSpec's defaults.
    if (spec.encoder == "libx264") {
        spec.quantiser = 0;
        spec.options = {{"preset", "veryfast"}, {"crf", "16"}};
    }
    const VideoFile video(GetParam().file, spec, StormPicture);
    ProgramSession session([&] { return host::open_camera("frames:" + video.Path()); });
    TForm26& form = session.Form();
    win::Operator& person = session.Operator();

    // Level 50 %: the slider 25 pages down from the top.
    person.Click("TrackBar1");
    person.PressKey(VK_HOME);
    // From Home each page step lowers the level by 2 %, so 25 steps give 100 - 50 = 50 %.
    for (int i = 0; i < 25; ++i) person.PressKey(VK_NEXT);
    ASSERT_EQ(form.Label3->Caption(), "50%");
    person.Click("Button1");
    session.RunFrames(frame_count);
    ASSERT_TRUE(session.ErrorReports().empty()) << session.ErrorReports().front();

    const host::Camera* camera = session.Machine().ConnectedCamera(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(camera->finished()) << "every frame of the video has been examined";
    EXPECT_EQ(camera->progress(), 1.0);
    EXPECT_EQ(form.FrameCount, frame_count);
    // ASSERT, because the loop below reads one photo for each entry in `flashes`.
    ASSERT_EQ(form.PhotoCount, static_cast<int>(flashes.size()));
    const std::string folder = session.HostPath(std::string(ProgramSession::Desktop) + "\\Fulgrenix");
    // Photo n + 1 must show frame flashes[n]: its own square dark (below 64) and the other squares
    // bright (above 192). These limits leave room for lossy codecs.
    for (std::size_t n = 0; n < flashes.size(); ++n) {
        SCOPED_TRACE("photo " + std::to_string(n + 1) + ", frame " + std::to_string(flashes[n]));
        const host::Frame photo = host::read_image_file(folder + "/" + PhotoFileName(static_cast<int>(n) + 1));
        ASSERT_EQ(photo.width, width);
        ASSERT_EQ(photo.height, height);
        for (std::size_t flash = 0; flash < flashes.size(); ++flash) {
            if (flash == n) {
                EXPECT_LT(SlotLevel(photo, static_cast<int>(flash)), 64) << "its own mark";
            } else {
                EXPECT_GT(SlotLevel(photo, static_cast<int>(flash)), 192) << "the mark of flash " << flash;
            }
        }
    }
    // A sixth photo would mean a quiet frame triggered.
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + PhotoFileName(static_cast<int>(flashes.size()) + 1)));
}

INSTANTIATE_TEST_SUITE_P(Formats, ScanOfAFilmedStorm,
                         ::testing::Values(Format{"MjpegInAvi", "mjpeg", "storm.avi"},
                                           Format{"Mpeg4InMp4", "mpeg4", "storm.mp4"},
                                           Format{"H264InMkv", "libx264", "storm.mkv"}),
                         FormatName);

// frames_per_second is the rate the video is written at, and frame_count is how many pictures it
// holds.
struct Pace {
    const char* name;
    const char* encoder;
    const char* file;
    int frames_per_second;
    int frame_count;
    friend void PrintTo(const Pace& p, std::ostream* os) { *os << p.name; }
};

class ReplayOnTheClock : public ::testing::TestWithParam<Pace> {};

// Each 41 ms tick shows the picture due at that moment of the video: faster
// videos skip pictures, slower ones show theirs on several ticks.
TEST_P(ReplayOnTheClock, EachTickShowsThePictureDueThen) {
    const Pace& pace = GetParam();
    VideoSpec spec;
    spec.encoder = pace.encoder;
    spec.frame_count = pace.frame_count;
    spec.rate_num = pace.frames_per_second;
    const VideoFile video(pace.file, spec,
                          [&](int i) { return testing_support::NumberedPicture(spec.width, spec.height, i); });
    ProgramSession session([&] { return host::open_camera("video:" + video.Path()); });
    session.Click(session.Form().Button1);

    std::vector<int> shown, due;
    std::int64_t first_tick = -1;
    for (int tick = 0; tick < 40; ++tick) {
        const std::int64_t now = session.RunFrames(1);
        // The time of the first tick is taken as time zero in the video.
        if (first_tick < 0) first_tick = now;
        TBitmap* frame = session.Form().Image1->Picture()->Graphic();
        ASSERT_NE(frame, nullptr);
        shown.push_back(testing_support::NumberShown(*frame));
        // Integer division rounds down. At 50 per second, 41 ms after the first tick gives 2050 /
        // 1000 = picture 2. At 12 per second it gives 492 / 1000 = picture 0, so that picture
        // stays up until 123 ms, which gives 1.
        const std::int64_t picture = (now - first_tick) * pace.frames_per_second / 1000;
        // With ticks 41 ms apart, the last tick is 39 * 41 = 1599 ms after the first. That gives
        // 79 at 50 per second and 19 at 12 per second, both past the end, so both are held at
        // frame_count - 1.
        due.push_back(static_cast<int>(std::min<std::int64_t>(picture, pace.frame_count - 1)));
    }
    EXPECT_EQ(shown, due);
    EXPECT_EQ(shown.back(), pace.frame_count - 1) << "the last picture stays up";
}

std::string PaceName(const ::testing::TestParamInfo<Pace>& info) { return info.param.name; }

// The 50-per-second video skips pictures between ticks, and the 12-per-second one shows each
// picture on several ticks.
INSTANTIATE_TEST_SUITE_P(Rates, ReplayOnTheClock,
                         ::testing::Values(Pace{"FiftyPerSecondInMp4", "mpeg4", "fast.mp4", 50, 60},
                                           Pace{"TwelvePerSecondInAvi", "mjpeg", "slow.avi", 12, 18}),
                         PaceName);

}  // namespace
