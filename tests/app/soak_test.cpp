// A long run on the virtual clock: a million ticks of the storm camera
// (eleven and a half hours of detection), a tenth of them photos, with the
// disk full now and then. Memory stays flat, and the counters, the label,
// the disk's syncs and the files on the disk tell the same story at the end.

#include "archive/photo_writer.h"
#include "platform/host/audio.h"
#include "platform/host/camera.h"
#include "platform/vcl/SysUtils.h"
#include "support/jpeg_check.h"
#include "support/program_fixture.h"
#include "support/resident_memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramSession;

#ifdef FULGRENIX_SANITIZED
// Every step costs many times more under the sanitizers, whose own
// bookkeeping also holds freed memory back: resident size says nothing
// there, and their leak check at the end does that job instead.
constexpr int kTicks = 20000;
constexpr bool kMemoryMeasured = false;
#else
constexpr int kTicks = 1000000;
constexpr bool kMemoryMeasured = true;
#endif
constexpr int kStretches = 100;
constexpr int kTicksPerStretch = kTicks / kStretches;
// Seed 21's sky sits just below 13 %; its flashes reach above it on about
// a tenth of the ticks.
constexpr const char* kCamera = "storm:16x12:21";
constexpr int kThreshold = 13;

// The disk is full for a while, twice.
bool DiskFullIn(int stretch) { return (stretch >= 30 && stretch < 34) || (stretch >= 70 && stretch < 72); }

// Beeps are counted, not kept: a record of every tone would grow too.
class ToneCounter : public host::AudioSink {
public:
    explicit ToneCounter(std::size_t& count) : count_(count) {}
    bool play(const host::Tone&) override {
        ++count_;
        return true;
    }

private:
    std::size_t& count_;
};

TEST(Soak, AMillionTicksKeepMemoryFlatAndCountersLabelAndFilesAgree) {
    ProgramSession session([] { return host::open_camera(kCamera); });
    TForm26& form = session.Form();
    std::size_t tones = 0;
    session.Machine().SetSoundOutput(std::make_unique<ToneCounter>(tones));
    // A hundred thousand photos each waiting on the disk twice would take
    // minutes: the syncs are counted here, not made.
    session.Machine().Storage().SetSyncsCountedOnly(true);
    form.TrackBar1->SetPosition(100 - kThreshold);
    ASSERT_EQ(form.Threshold(), kThreshold);

    session.Click(form.Button1);
    std::int64_t resident_at_tenth = 0;
    for (int stretch = 0; stretch < kStretches; ++stretch) {
        session.Machine().Storage().SetFreeSpace(DiskFullIn(stretch) ? std::optional<std::uint64_t>(0) : std::nullopt);
        session.RunFrames(kTicksPerStretch);
        if (stretch == kStretches / 10 - 1) resident_at_tenth = testing_support::ResidentBytes();
    }
    session.Click(form.Button1);
    const std::int64_t resident_at_end = testing_support::ResidentBytes();

    EXPECT_EQ(form.FrameCount, kTicks);
    EXPECT_EQ(form.Label1->Caption(), IntToStr(kTicks));
    EXPECT_GT(form.PhotoCount, kTicks / 20) << "about a tenth of the ticks trigger";
    EXPECT_LT(form.PhotoCount, kTicks / 5) << "about a tenth of the ticks trigger";
    EXPECT_GT(tones, 0u);
    if (kMemoryMeasured) {
        EXPECT_GT(resident_at_tenth, 0);
        EXPECT_LT(resident_at_end - resident_at_tenth, 2 << 20)
            << "resident memory grew from " << resident_at_tenth << " to " << resident_at_end << " bytes";
    }

    // Only the full disk failed saves, each with its own report.
    EXPECT_GT(static_cast<std::size_t>(Application->ReportCount()), 0u);
    for (const std::string& report : Application->ErrorReports())
        EXPECT_EQ(report.rfind("Impossible d'écrire le fichier \"C:\\Users\\test\\Desktop\\Fulgrenix\\", 0), 0u)
            << report;

    // One file for each photo that did not fail, each a whole picture.
    const std::string folder = session.HostPath(std::string(ProgramSession::Desktop) + "\\Fulgrenix");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    EXPECT_EQ(names.size() + static_cast<std::size_t>(Application->ReportCount()),
              static_cast<std::size_t>(form.PhotoCount));
    int last_saved = 0;
    for (int n = 1; n <= form.PhotoCount; ++n) {
        if (names.count(PhotoFileName(n)) == 0) continue;
        last_saved = n;
        std::ifstream in(folder + "/" + PhotoFileName(n), std::ios::binary);
        const testing_support::JpegCheck check =
            testing_support::CheckJpeg(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
        ASSERT_TRUE(check.whole) << PhotoFileName(n);
        ASSERT_EQ(check.width, 16) << PhotoFileName(n);
        ASSERT_EQ(check.height, 12) << PhotoFileName(n);
    }
    EXPECT_EQ(form.Label2->Caption(), IntToStr(last_saved));
    // Every photo on the disk was synced before it took its name, and its
    // name after; the photos the full disk refused, never.
    const win::DiskSyncs syncs = session.Machine().Storage().Syncs();
    EXPECT_EQ(syncs.files, names.size());
    EXPECT_EQ(syncs.folders, names.size());
}

}  // namespace
