#include "tools/scan/scan_video.h"

#include "platform/host/video_decoder.h"
#include "platform/host/terminal.h"
#include "platform/vcl/SysUtils.h"
#include "tools/scan/brightness.h"
#include "tools/scan/contact_sheet.h"
#include "tools/scan/events.h"
#include "tools/scan/exif.h"
#include "tools/scan/frame_photos.h"
#include "tools/scan/jump_threshold.h"
#include "tools/scan/level_trace.h"
#include "tools/scan/levels_plot.h"
#include "tools/scan/moment_name.h"
#include "tools/scan/recent_sky.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace scan {
namespace {

// One frame's measurement, kept on disk until the threshold is final.
struct Row {
    std::int64_t frame = 0;
    std::int64_t time_us = 0;
    double level = 0, sky = 0, jump = 0, rise = 0;
};

// A frame's level is measured on every fourth row of its stored picture,
// each row whole. The plane of brightness comes back from memory rather
// than cache, and reading all of it was about half of the processor time
// the scan added to the decode; a flash lights a wide part of the sky, so
// a row in four finds it, even one in a corner, as surely as every row.
// Whole rows, since skipping samples within a row saves no memory traffic.
constexpr int measured_row_step = 4;

std::string stem_of(const std::string& video) { return fs::path(video).stem().string(); }

// The folder, made when missing, and proven writable.
void prepare_folder(const std::string& folder, const std::string& stem) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder))
        throw ScanError("cannot make the folder " + folder + (error ? ": " + error.message() : ""));
    const std::string probe = folder + "/.fulgrenix-scan-probe";
    if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
        std::fclose(f);
        std::remove(probe.c_str());
    } else {
        throw ScanError("cannot write into the folder " + folder + ": " + std::strerror(errno));
    }
    // A new scan replaces the frames an earlier scan of the same video saved
    // there (another threshold finds other frames); nothing else is touched.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (entry.is_regular_file() && is_frame_file_name(stem, entry.path().filename().string()))
            fs::remove(entry.path(), error);
}

class ProgressLine {
public:
    ProgressLine(bool shown, std::string name, std::optional<std::int64_t> duration_us)
        : shown_(shown), name_(std::move(name)), duration_us_(duration_us) {}
    void update(std::int64_t time_us, int flashes) {
        if (!shown_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - last_ < std::chrono::milliseconds(200)) return;
        last_ = now;
        std::fprintf(stderr, "\r%s: %.1f s", name_.c_str(), static_cast<double>(time_us) / 1e6);
        if (duration_us_ && *duration_us_ > 0)
            std::fprintf(stderr, " of %.1f s (%.0f %%)", static_cast<double>(*duration_us_) / 1e6,
                         std::min(100.0, 100.0 * static_cast<double>(time_us) / static_cast<double>(*duration_us_)));
        std::fprintf(stderr, ", %d frame%s saved\033[K", flashes, flashes == 1 ? "" : "s");
        std::fflush(stderr);
    }
    ~ProgressLine() {
        if (shown_) std::fprintf(stderr, "\r\033[K"), std::fflush(stderr);
    }

private:
    bool shown_;
    std::string name_;
    std::optional<std::int64_t> duration_us_;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace

std::string default_folder(const std::string& video) {
    const fs::path path(video);
    return (path.parent_path() / (path.stem().string() + "-lightning")).string();
}

ScanSummary scan_video(const ScanSettings& settings) {
    ScanSummary summary;
    summary.video = settings.video;
    summary.folder = settings.folder;
    summary.automatic = !settings.threshold;
    const std::string stem = stem_of(settings.video);

    std::unique_ptr<host::VideoDecoder> decoder;
    try {
        decoder = std::make_unique<host::VideoDecoder>(settings.video);
    } catch (const host::CameraError& e) {
        throw ScanError(e.what());
    }
    const int turns = decoder->clockwise_turns();
    summary.describe = decoder->describe() + (turns ? ", turned " + std::to_string(turns * 90) + " degrees" : "");

    // The upright size, and the measured rectangle in stored pixels.
    host::Frame picture;
    const std::optional<host::VideoDecoder::LumaPlane> first_plane = decoder->luma();
    int stored_w, stored_h;
    if (first_plane) {
        stored_w = first_plane->width, stored_h = first_plane->height;
    } else {
        decoder->convert(picture);
        stored_w = turns % 2 ? picture.height : picture.width;
        stored_h = turns % 2 ? picture.width : picture.height;
    }
    const int upright_w = turns % 2 ? stored_h : stored_w, upright_h = turns % 2 ? stored_w : stored_h;
    const Region whole{0, 0, upright_w, upright_h};
    const Region region = settings.region.value_or(whole);
    if (region.x + static_cast<long long>(region.width) > upright_w ||
        region.y + static_cast<long long>(region.height) > upright_h)
        throw ScanError("the region " + std::to_string(region.x) + "," + std::to_string(region.y) + "," +
                        std::to_string(region.width) + "," + std::to_string(region.height) + " lies outside the " +
                        std::to_string(upright_w) + "x" + std::to_string(upright_h) + " picture");
    const Region stored = stored_region(region, turns, stored_w, stored_h);
    // The rows the file stores (a turned video's upright columns) that are
    // measured, each whole, and what share of the frame's pixels they make.
    const double frame_pixels = static_cast<double>(upright_w) * upright_h;
    const double share = 100.0 * region.width * region.height / frame_pixels;
    const double measured = 100.0 * stored.width * lines_taken(stored.height, measured_row_step) / frame_pixels;
    const std::string lines = std::string("one ") + (turns % 2 ? "column" : "row") + " in " +
                              std::to_string(measured_row_step);
    char coverage[200];
    if (settings.region)
        std::snprintf(coverage, sizeof coverage,
                      "region %d,%d,%d,%d (%.4g %% of the frame), %s of it (%.4g %% of "
                      "the frame's pixels)",
                      region.x, region.y, region.width, region.height, share, lines.c_str(), measured);
    else
        std::snprintf(coverage, sizeof coverage, "whole frame, %s (%.4g %% of its pixels)", lines.c_str(), measured);
    summary.coverage = coverage;

    prepare_folder(settings.folder, stem);
    const std::string rows_path = settings.folder + "/.report.part";
    std::FILE* rows = std::fopen(rows_path.c_str(), "w+b");
    if (rows == nullptr)
        throw ScanError("cannot write into the folder " + settings.folder + ": " + std::strerror(errno));
    struct Closer {
        std::FILE* f;
        std::string path;
        ~Closer() {
            std::fclose(f);
            std::remove(path.c_str());
        }
    } closer{rows, rows_path};

    const std::optional<FilmedTime> filmed = decoder->creation_time() ? parse_filmed_time(*decoder->creation_time())
                                                                      : std::nullopt;
    const std::optional<std::int64_t> duration = decoder->duration_us();

    RecentSky sky;
    JumpStatistics statistics;
    LevelTrace trace;
    std::map<std::int64_t, std::string> saved;  // frame -> photo, those that may be lightning
    FramePhotos photos(settings.folder, filmed);
    ProgressLine progress(settings.progress, fs::path(settings.video).filename().string(), duration);
    std::int64_t frame = 0, last_time = 0;
    double early_guess = least_threshold;
    for (;; ++frame) {
        const std::int64_t time = decoder->time_us();
        last_time = time;
        const std::optional<host::VideoDecoder::LumaPlane> plane = decoder->luma();
        bool converted = false;
        double level;
        if (plane && plane->width == stored_w && plane->height == stored_h) {
            level = luma_level(*plane, stored, measured_row_step);
        } else {
            // The picture's buffer went with the last photo: one written
            // since serves rather than a new one, whose pages all fault on
            // first touch.
            if (picture.bgr.capacity() == 0) picture = photos.spare();
            decoder->convert(picture);
            converted = true;
            level =
                picture.width == upright_w && picture.height == upright_h
                    ? bgr_level(picture, region, turns % 2 ? 1 : measured_row_step, turns % 2 ? measured_row_step : 1)
                    : 0;
        }
        const double expected = sky.expect_then_add(time, level), jump = level - expected;
        statistics.add(jump);
        trace.add(time, level, expected, jump);
        // Until the video's own jumps are all known, frames are kept from a
        // cautious guess of the threshold; those below the final one go.
        // The guess is brought up to date every few frames: reading the
        // histogram costs more than a frame's measurement.
        if (!settings.threshold && frame % 16 == 0) early_guess = statistics.threshold(spreads_above / 2);
        const double keep_from = settings.threshold ? *settings.threshold : early_guess;
        if (jump >= keep_from) {
            const std::string name = frame_file_name(stem, time, frame);
            // Converted already to be measured, or converted on the photos'
            // thread from the decoded picture while decoding goes on.
            if (converted)
                picture = photos.save(std::move(picture), time, name);
            else
                photos.save(decoder->hold(), time, name);
            saved[frame] = name;
        }
        const Row row{frame, time, level, expected, jump, sky.rise()};
        if (std::fwrite(&row, sizeof row, 1, rows) != 1)
            throw ScanError("cannot write into the folder " + settings.folder);
        progress.update(time, static_cast<int>(saved.size()));
        if (settings.stop != nullptr && *settings.stop) {
            summary.interrupted = true;
            ++frame;
            break;
        }
        if (!decoder->next_time_us()) {
            ++frame;
            break;
        }
        decoder->advance();
    }
    // Every photo on disk before the report decides which stay.
    photos.finish();
    summary.frames = frame;
    summary.duration_us = last_time;
    summary.threshold = settings.threshold ? *settings.threshold : statistics.threshold();
    summary.jump_median = statistics.median();
    summary.jump_spread = statistics.spread();

    if (!summary.interrupted) {
        const std::int64_t step = frame > 1 ? last_time / (frame - 1) : 0;
        if (decoder->broke() || (duration && *duration > last_time + 3 * std::max<std::int64_t>(step, 40000)))
            summary.stopped = "the video breaks after " + seconds_text(last_time) + " s" +
                              (duration ? " of its " + seconds_text(*duration) + " s" : "") +
                              "; the frames before are scanned";
    }

    // The report, now that the threshold is final.
    const std::string report_path = settings.folder + "/report.csv";
    std::FILE* report = std::fopen(report_path.c_str(), "w");
    if (report == nullptr) throw ScanError("cannot write " + report_path + ": " + std::strerror(errno));
    std::fprintf(report, "frame,time,level,sky,jump,event,peak,saved\n");
    EventGrouper grouper;
    std::rewind(rows);
    std::vector<Row> block(4096);
    std::vector<std::pair<Row, int>> above;  // the frames above the threshold and their groups
    // Light that lasted is no lightning, however far above the sky.
    const std::vector<LastingChange>& lasting = sky.lasting_changes();
    std::size_t next_lasting = 0;
    while (const std::size_t n = std::fread(block.data(), sizeof(Row), block.size(), rows)) {
        for (std::size_t i = 0; i < n; ++i) {
            const Row& r = block[i];
            while (next_lasting < lasting.size() && lasting[next_lasting].last_us < r.time_us) ++next_lasting;
            const bool lasted = next_lasting < lasting.size() && lasting[next_lasting].first_us <= r.time_us;
            const int group = lasted ? 0 : grouper.add(r.frame, r.time_us, r.level, r.jump, summary.threshold, r.rise);
            if (group != 0) above.push_back({r, group});
        }
    }
    // Each group is judged whole: its frames are an event's, or none.
    const std::vector<Event> events = grouper.events();
    const std::vector<int> number_of_group = grouper.numbers();
    for (auto& [r, group] : above) group = number_of_group[static_cast<std::size_t>(group - 1)];
    std::erase_if(above, [](const std::pair<Row, int>& a) { return a.second == 0; });
    std::size_t next_above = 0;
    for (auto photo = saved.begin(); photo != saved.end();) {
        while (next_above < above.size() && above[next_above].first.frame < photo->first) ++next_above;
        if (next_above < above.size() && above[next_above].first.frame == photo->first) {
            ++photo;
        } else {
            std::remove((settings.folder + "/" + photo->second).c_str());
            photo = saved.erase(photo);
        }
    }
    std::rewind(rows);
    next_above = 0;
    while (const std::size_t n = std::fread(block.data(), sizeof(Row), block.size(), rows)) {
        for (std::size_t i = 0; i < n; ++i) {
            const Row& r = block[i];
            int event = 0;
            if (next_above < above.size() && above[next_above].first.frame == r.frame)
                event = above[next_above++].second;
            const bool peak = event != 0 && events[static_cast<std::size_t>(event - 1)].peak_frame == r.frame;
            const auto photo = saved.find(r.frame);
            std::fprintf(report, "%" PRId64 ",%s,%.3f,%.3f,%.3f,%s,%s,%s\n", r.frame, seconds_text(r.time_us).c_str(),
                         r.level, r.sky, r.jump, event ? std::to_string(event).c_str() : "", peak ? "1" : "",
                         photo != saved.end() ? photo->second.c_str() : "");
        }
    }
    if (std::fclose(report) != 0) throw ScanError("cannot write " + report_path);

    summary.events = static_cast<int>(events.size());
    summary.saved = static_cast<int>(saved.size());
    summary.unsaved = static_cast<int>(above.size()) - summary.saved;

    const std::string title = fs::path(settings.video).filename().string();
    try {
        levels_plot(trace, events, {title, summary.threshold, last_time}).save_png(settings.folder + "/levels.png");
        std::vector<SheetEntry> sheet;
        for (const Event& e : events) {
            const auto photo = saved.find(e.peak_frame);
            if (photo != saved.end()) sheet.push_back({e, settings.folder + "/" + photo->second});
        }
        contact_sheet(sheet, title + "   the brightest frame of each event").save_png(settings.folder + "/contact.png");
    } catch (const std::runtime_error& e) {
        throw ScanError(e.what());
    }
    return summary;
}

std::string summary_text(const ScanSummary& s) {
    std::ostringstream out;
    char line[256];
    out << s.video << ": " << s.describe << '\n';
    std::snprintf(line, sizeof line, "  frames: %" PRId64 " over %.3f s%s\n", s.frames,
                  static_cast<double>(s.duration_us) / 1e6, s.interrupted ? " (stopped by Ctrl-C)" : "");
    out << line;
    if (!s.stopped.empty()) out << "  stopped: " << s.stopped << '\n';
    out << "  measured: " << s.coverage << '\n';
    if (s.automatic)
        std::snprintf(line, sizeof line, "  threshold: jump of %.2f %% (auto: jumps' median %.2f %%, spread %.2f %%)\n",
                      s.threshold, s.jump_median, s.jump_spread);
    else
        std::snprintf(line, sizeof line, "  threshold: jump of %.2f %%\n", s.threshold);
    out << line;
    out << "  events: " << s.events << '\n' << "  saved frames: " << s.saved << '\n';
    if (s.unsaved > 0)
        out << "  not saved: " << s.unsaved << " frames above the threshold (scan again with --threshold "
            << s.threshold << " to save them)\n";
    out << "  folder: " << s.folder << '\n';
    return out.str();
}

}  // namespace scan
