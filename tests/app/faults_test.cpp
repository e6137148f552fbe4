// What the program's surroundings can do to it while it runs: the disk,
// the folders, the clipboard, the camera, the timers and the registry fail
// or change under it. Each fault is reported with a clear message while it
// lasts, detection goes on, and no photo already on the disk is lost or
// damaged; when the fault is over, photos are saved again.

#include "archive/photo_writer.h"
#include "platform/host/camera.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/registry_calls.h"
#include "support/frames.h"
#include "support/jpeg_check.h"
#include "support/program_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramSession;
using Bytes = std::vector<std::uint8_t>;
using Disk = std::map<std::string, Bytes>;  // host path -> contents

constexpr int kFrameWidth = 32;
constexpr int kFrameHeight = 24;

// A camera that can be unplugged: while away it delivers nothing.
class UnpluggableCamera : public host::Camera {
public:
    explicit UnpluggableCamera(const bool& plugged) : plugged_(plugged) {}
    bool grab(std::int64_t now_ms, host::Frame& out) override {
        if (!plugged_) return false;
        out = testing_support::Pattern(kFrameWidth, kFrameHeight, static_cast<int>(now_ms / 41));
        return true;
    }
    std::string describe() const override { return "unpluggable"; }

private:
    const bool& plugged_;
};

class Surroundings {
public:
    Surroundings() : session([this] { return std::make_unique<UnpluggableCamera>(plugged); }), form(session.Form()) {}

    bool plugged = true;
    ProgramSession session;
    TForm26& form;

    win::Disk Storage() { return session.Machine().Storage(); }
    win::RegistryEditor Regedit() { return session.Machine().Regedit(); }
    win::OtherProgram AnotherProgram() { return session.Machine().AnotherProgram(); }
    std::string Desktop() const { return session.HostPath(ProgramSession::Desktop); }
    std::string PhotoFolder() const { return Desktop() + "/Fulgrenix"; }
    static std::string PhotoFolderPath() { return std::string(ProgramSession::Desktop) + "\\Fulgrenix"; }
    void SetDesktopValue() {
        Regedit().SetString(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", ProgramSession::Desktop);
    }
    // Every file on drive C.
    Disk Snapshot() const {
        Disk files;
        for (const auto& entry : fs::recursive_directory_iterator(session.DriveCFolder())) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }
};

struct Fault {
    const char* name;
    std::function<void(Surroundings&)> begin;
    std::function<void(Surroundings&)> end;
    // What every tick that fails reports: its start and its end, as paths
    // and numbers lie between. Nothing fails when both are empty.
    std::string report_starts;
    std::string report_ends;
    bool frames_count;  // the ticks still get their frames
    bool photos_saved;  // and save them
};

void Nothing(Surroundings&) {}

const std::string kCreateError = "Impossible de créer le fichier \"C:\\Users\\test\\Desktop\\Fulgrenix\\";
const std::string kWriteError = "Impossible d'écrire le fichier \"C:\\Users\\test\\Desktop\\Fulgrenix\\";

const Fault kFaults[] = {
    {"DiskFillsInTheMiddleOfAPhoto", [](Surroundings& s) { s.Storage().SetFreeSpace(300); },
     [](Surroundings& s) { s.Storage().SetFreeSpace(std::nullopt); }, kWriteError,
     "\". Espace insuffisant sur le disque", true, false},
    {"PhotoFolderBecomesReadOnly", [](Surroundings& s) { s.Storage().SetFolderReadOnly(s.PhotoFolderPath(), true); },
     [](Surroundings& s) { s.Storage().SetFolderReadOnly(s.PhotoFolderPath(), false); }, kCreateError,
     "\". Accès refusé", true, false},
    {"PhotoFolderIsDeleted", [](Surroundings& s) { fs::remove_all(s.PhotoFolder()); }, Nothing, "", "", true, true},
    {"DesktopFolderDisappears", [](Surroundings& s) { fs::remove_all(s.Desktop()); },
     [](Surroundings& s) { fs::create_directories(s.Desktop()); }, kCreateError,
     "\". Le chemin d'accès spécifié est introuvable", true, false},
    {"FileNamedFulgrenixAppears",
     [](Surroundings& s) {
         fs::remove_all(s.PhotoFolder());
         std::ofstream(s.PhotoFolder()) << "not a folder";
     },
     [](Surroundings& s) { fs::remove(s.PhotoFolder()); }, kCreateError,
     "\". Le chemin d'accès spécifié est introuvable", true, false},
    {"AnotherProgramMakesTheNextPhotoFile",
     [](Surroundings& s) {
         std::ofstream(s.PhotoFolder() + "/" + PhotoFileName(s.form.PhotoCount + 1)) << "made elsewhere";
     },
     Nothing, "", "", true, true},
    {"ClipboardHeldOpenByAnotherProgram", [](Surroundings& s) { s.AnotherProgram().HoldClipboardOpen(true); },
     [](Surroundings& s) { s.AnotherProgram().HoldClipboardOpen(false); }, "Impossible d'ouvrir le Presse-papiers", "",
     false, false},
    // With a camera the next frame replaces it.
    {"ClipboardHoldsText", [](Surroundings& s) { s.AnotherProgram().CopyTextToClipboard("du texte"); }, Nothing, "", "",
     true, true},
    {"CameraDisappearsAndComesBack", [](Surroundings& s) { s.plugged = false; },
     [](Surroundings& s) { s.plugged = true; }, "Format de Presse-papiers non supporté", "", false, false},
    // Detection's own timer runs; the alert's cannot be had again.
    {"NoTimerCanBeHad",
     [](Surroundings& s) {
         const std::size_t alert = s.form.Timer2->Enabled() ? 1 : 0;
         s.session.Machine().LimitTimers(s.session.Machine().TimerCount() - alert);
     },
     [](Surroundings& s) { s.session.Machine().LimitTimers(win::SystemOptions{}.timer_limit); },
     "Pas assez de timers disponibles", "", true, false},
    {"RegistryValueChangesType",
     [](Surroundings& s) {
         s.Regedit().SetValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop", REG_DWORD, {1, 0, 0, 0});
     },
     [](Surroundings& s) { s.SetDesktopValue(); }, "Type de données incorrect pour 'Desktop'", "", true, false},
    // Photos then go to the folder Fulgrenix at the root of the drive.
    {"RegistryValueDisappears",
     [](Surroundings& s) { s.Regedit().RemoveValue(HKEY_CURRENT_USER, REGSTR_PATH_SPECIAL_FOLDERS, "Desktop"); },
     [](Surroundings& s) { s.SetDesktopValue(); }, "", "", true, true},
};

bool IsJpeg(const Bytes& file) { return file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8; }

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class Faults : public ::testing::TestWithParam<Fault> {
protected:
    // Ticks at 41 ms from the press: a span of n ticks holds exactly n.
    void RunTicks(int ticks) { s.session.RunFor(41 * ticks); }

    // Nothing that was on the disk then is gone or changed now.
    void ExpectKept(const Disk& then) const {
        const Disk now = s.Snapshot();
        for (const auto& [path, contents] : then) {
            const auto found = now.find(path);
            if (found == now.end())
                ADD_FAILURE() << path << " was lost";
            else
                EXPECT_EQ(found->second, contents) << path << " was changed";
        }
    }
    // Every photo file is a whole picture of the frame's size; another
    // program's files are not the program's to check.
    void ExpectPhotosWhole() const {
        for (const auto& [path, contents] : s.Snapshot()) {
            if (!EndsWith(path, ".jpeg") || !IsJpeg(contents)) continue;
            const testing_support::JpegCheck check = testing_support::CheckJpeg(contents);
            EXPECT_TRUE(check.whole) << path;
            EXPECT_EQ(check.width, kFrameWidth) << path;
            EXPECT_EQ(check.height, kFrameHeight) << path;
        }
    }
    std::vector<std::string> ReportsSince(std::size_t count) const {
        const auto& all = s.session.ErrorReports();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(count), all.end());
    }

    Surroundings s;
};

TEST_P(Faults, AreReportedClearlyWhileDetectionGoesOnAndNothingSavedIsLost) {
    const Fault& fault = GetParam();
    s.form.TrackBar1->SetPosition(100);  // threshold 0: every frame is a photo
    s.session.Click(s.form.Button1);
    RunTicks(3);
    ASSERT_EQ(s.form.PhotoCount, 3);
    ASSERT_TRUE(s.session.ErrorReports().empty()) << s.session.ErrorReports().front();

    fault.begin(s);
    const Disk faulted = s.Snapshot();
    const int frames = s.form.FrameCount;
    const std::string label = s.form.Label2->Caption();
    std::size_t reports = s.session.ErrorReports().size();
    RunTicks(5);

    const std::vector<std::string> during = ReportsSince(reports);
    if (fault.report_starts.empty()) {
        EXPECT_TRUE(during.empty()) << during.front();
    } else {
        EXPECT_EQ(during.size(), 5u) << "every tick reports the fault";
        for (const std::string& report : during) {
            EXPECT_EQ(report.rfind(fault.report_starts, 0), 0u) << report;
            EXPECT_TRUE(EndsWith(report, fault.report_ends)) << report;
        }
    }
    EXPECT_TRUE(s.form.Timer1->Enabled());
    EXPECT_EQ(s.form.Button1->Caption(), "Stop");
    EXPECT_EQ(s.form.FrameCount, frames + (fault.frames_count ? 5 : 0));
    if (fault.photos_saved)
        EXPECT_EQ(s.form.Label2->Caption(), IntToStr(s.form.PhotoCount));
    else
        EXPECT_EQ(s.form.Label2->Caption(), label) << "no photo counts as saved";
    ExpectKept(faulted);

    fault.end(s);
    const Disk mended = s.Snapshot();
    reports = s.session.ErrorReports().size();
    const int photos = s.form.PhotoCount;
    RunTicks(5);
    EXPECT_TRUE(ReportsSince(reports).empty()) << ReportsSince(reports).front();
    EXPECT_EQ(s.form.PhotoCount, photos + 5);
    EXPECT_EQ(s.form.Label2->Caption(), IntToStr(s.form.PhotoCount));
    EXPECT_TRUE(fs::is_regular_file(
        s.session.HostPath(Surroundings::PhotoFolderPath() + "\\" + PhotoFileName(s.form.PhotoCount))));
    ExpectKept(mended);
    ExpectPhotosWhole();
}

INSTANTIATE_TEST_SUITE_P(Cases, Faults, ::testing::ValuesIn(kFaults),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
