#include "tools/scan/scan_video.h"

#include "platform/host/files.h"
#include "platform/host/terminal.h"
#include "platform/host/video_decoder.h"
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

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// The folder, made when missing, cleared of what scans killed while they
// wrote left there.
void prepare_folder(const std::string& folder) {
    // A link at the folder's name is followed only when it is the user's
    // own (or the system's): one another user planted in a shared folder
    // would send the results, and the removal of the photos they replace,
    // wherever that user likes.
    struct stat link {};
    if (::lstat(folder.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != ::geteuid() && link.st_uid != 0)
        throw ScanError("the folder " + folder + " is a link another user made; it is not followed");
    std::error_code error;
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder))
        throw ScanError("cannot make the folder " + folder + (error ? ": " + error.message() : ""));
    host::remove_abandoned_staging_files(folder);
}

[[noreturn]] void cannot_write(const std::string& what, host::file_error error) {
    throw ScanError("cannot write " + what + ": " + host::file_error_text(error));
}

// The measurements, in a file of the folder with no name (so private to
// this scan, and out of reach of links), a block at a time.
class RowStore {
public:
    explicit RowStore(const std::string& folder) : folder_(folder) {
        if (const host::file_error error = host::file::create_unnamed(folder, file_); error != host::file_error::none)
            cannot_write("into the folder " + folder, error);
        block_.reserve(block_rows);
    }
    void add(const Row& row) {
        block_.push_back(row);
        if (block_.size() == block_rows) flush();
    }
    void flush() {
        if (block_.empty()) return;
        std::size_t written = 0;
        if (const host::file_error error = file_.write_all(block_.data(), block_.size() * sizeof(Row), written);
            error != host::file_error::none)
            cannot_write("into the folder " + folder_, error);
        stored_ += block_.size();
        block_.clear();
    }
    // Every row in order, a block at a time.
    template <typename Each>
    void for_each(Each each) {
        flush();
        std::vector<Row> rows(block_rows);
        for (std::uint64_t at = 0; at < stored_;) {
            std::size_t got = 0;
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block_rows, stored_ - at));
            const host::file_error error = file_.read_at(at * sizeof(Row), rows.data(), want * sizeof(Row), got);
            if (error != host::file_error::none || got != want * sizeof(Row))
                throw ScanError("cannot read back the measurements in " + folder_);
            for (std::size_t i = 0; i < want; ++i) each(rows[i]);
            at += want;
        }
    }

private:
    static constexpr std::size_t block_rows = 4096;
    std::string folder_;
    host::file file_;
    std::vector<Row> block_;
    std::uint64_t stored_ = 0;
};

// report.csv written into its staging file, through a buffer.
class ReportText {
public:
    explicit ReportText(const std::string& path) {
        if (const host::file_error error = host::new_file::create_replacing(path, file_);
            error != host::file_error::none)
            cannot_write(path, error);
    }
    void add(const char* text, std::size_t size) {
        buffer_.append(text, size);
        if (buffer_.size() >= 1 << 16) flush();
    }
    void add(const std::string& text) { add(text.data(), text.size()); }
    host::new_file& finish() {
        flush();
        if (const host::file_error error = file_.seal(); error != host::file_error::none)
            cannot_write(file_.path(), error);
        return file_;
    }

private:
    void flush() {
        std::size_t written = 0;
        if (const host::file_error error = file_.write_all(buffer_.data(), buffer_.size(), written);
            error != host::file_error::none)
            cannot_write(file_.path(), error);
        buffer_.clear();
    }
    host::new_file file_;
    std::string buffer_;
};

// The photos an earlier report in the folder names: the results this scan
// replaces. Only names a scan gives its photos, so that a report someone
// else wrote there cannot have other files removed.
std::vector<std::string> photos_reported(const std::string& report_path) {
    std::vector<std::string> names;
    std::error_code error;
    if (fs::symlink_status(report_path, error).type() != fs::file_type::regular) return names;
    std::ifstream in(report_path);
    std::string line;
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        const auto comma = line.find_last_of(',');
        if (comma == std::string::npos || comma + 1 == line.size()) continue;
        const std::string name = line.substr(comma + 1);
        // STEM-MOMENT-fNNNNNN.jpeg: the stem is what comes before the moment.
        const auto frame_part = name.rfind("-f");
        if (frame_part == std::string::npos || frame_part == 0) continue;
        const auto moment_part = name.rfind('-', frame_part - 1);
        if (moment_part == std::string::npos || moment_part == 0) continue;
        if (name.find('/') == std::string::npos && is_frame_file_name(name.substr(0, moment_part), name))
            names.push_back(name);
    }
    return names;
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

std::vector<std::string> default_folders(const std::vector<std::string>& videos) {
    std::vector<std::string> folders;
    const auto same_file = [](const std::string& a, const std::string& b) {
        std::error_code error;
        return fs::equivalent(a, b, error) ||
               fs::absolute(a, error).lexically_normal() == fs::absolute(b, error).lexically_normal();
    };
    for (const std::string& video : videos) {
        const std::string folder = default_folder(video);
        bool shared = false;
        for (const std::string& other : videos)
            if (default_folder(other) == folder && !same_file(other, video)) shared = true;
        // storm.mp4 and storm.mkv: each its own folder, named after all of its name.
        const fs::path path(video);
        folders.push_back(shared ? (path.parent_path() / (path.filename().string() + "-lightning")).string() : folder);
    }
    return folders;
}

ScanSummary scan_video(const ScanSettings& settings) {
    ScanSummary summary;
    summary.video = settings.video;
    summary.folder = settings.folder;
    summary.automatic = !settings.threshold;
    const std::string stem = stem_of(settings.video);
    // The results of another video in the folder are the user's: they are
    // neither swept nor left under this video's report.
    for (const std::string& photo : photos_reported(settings.folder + "/report.csv"))
        if (!is_frame_file_name(stem, photo))
            throw ScanError("the folder " + settings.folder + " holds the results of another video (" + photo +
                            "); choose another with --output");

    std::unique_ptr<host::VideoDecoder> decoder;
    try {
        decoder = std::make_unique<host::VideoDecoder>(settings.video, settings.stop);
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

    prepare_folder(settings.folder);
    RowStore rows(settings.folder);

    const std::optional<FilmedTime> filmed = decoder->creation_time() ? parse_filmed_time(*decoder->creation_time())
                                                                      : std::nullopt;
    const std::optional<std::int64_t> duration = decoder->duration_us();

    RecentSky sky;
    JumpStatistics statistics;
    LevelTrace trace;
    std::map<std::int64_t, std::string> saved;  // frame -> photo, those that may be lightning
    FramePhotos photos(settings.folder, filmed);
    ProgressLine progress(settings.progress, fs::path(settings.video).filename().string(), duration);
    std::int64_t frame = 0, latest_time = 0;
    double early_guess = least_threshold;
    // A picture whose size changes within the video is measured on the
    // same part of it, scaled to its new size.
    const auto region_for = [&](int w, int h) {
        if (w == upright_w && h == upright_h) return region;
        const auto scale = [](int v, int to, int from) {
            return static_cast<int>(static_cast<long long>(v) * to / std::max(1, from));
        };
        Region r{scale(region.x, w, upright_w), scale(region.y, h, upright_h), scale(region.width, w, upright_w),
                 scale(region.height, h, upright_h)};
        r.width = std::max(1, std::min(r.width, w - r.x));
        r.height = std::max(1, std::min(r.height, h - r.y));
        return r;
    };
    for (;; ++frame) {
        const std::int64_t time = decoder->time_us();
        latest_time = std::max(latest_time, time);
        const std::optional<host::VideoDecoder::LumaPlane> plane = decoder->luma();
        bool converted = false;
        double level;
        if (plane && plane->width == stored_w && plane->height == stored_h) {
            level = luma_level(*plane, stored, measured_row_step);
        } else if (plane && plane->width > 0 && plane->height > 0) {
            const int w = turns % 2 ? plane->height : plane->width, h = turns % 2 ? plane->width : plane->height;
            level = luma_level(*plane, stored_region(region_for(w, h), turns, plane->width, plane->height),
                               measured_row_step);
        } else {
            // The picture's buffer went with the last photo: one written
            // since serves rather than a new one, whose pages all fault on
            // first touch.
            if (picture.bgr.capacity() == 0) picture = photos.spare();
            decoder->convert(picture);
            converted = true;
            level = picture.width > 0 && picture.height > 0
                        ? bgr_level(picture, region_for(picture.width, picture.height),
                                    turns % 2 ? 1 : measured_row_step, turns % 2 ? measured_row_step : 1)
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
        rows.add(Row{frame, time, level, expected, jump, sky.rise()});
        progress.update(time, static_cast<int>(saved.size()));
        if (settings.stop && settings.stop()) {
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
    // A stop heard while the decoder waited for bytes ends the video there.
    if (settings.stop && settings.stop()) summary.interrupted = true;
    // Every photo on disk before the report decides which stay.
    photos.finish();
    std::map<std::string, host::new_file> written = photos.take_written();
    summary.frames = frame;
    summary.duration_us = latest_time;
    summary.threshold = settings.threshold ? *settings.threshold : statistics.threshold();
    summary.jump_median = statistics.median();
    summary.jump_spread = statistics.spread();

    if (!summary.interrupted) {
        const std::int64_t step = frame > 1 ? latest_time / (frame - 1) : 0;
        if (decoder->broke() || (duration && *duration > latest_time + 3 * std::max<std::int64_t>(step, 40000)))
            summary.stopped = "the video breaks after " + seconds_text(latest_time) + " s" +
                              (duration ? " of its " + seconds_text(*duration) + " s" : "") +
                              "; the frames before are scanned";
    }

    // The report, now that the threshold is final; the photos of frames
    // below it are never named.
    const std::string report_path = settings.folder + "/report.csv";
    ReportText report(report_path);
    report.add(std::string("frame,time,level,sky,jump,event,peak,saved\n"));
    EventGrouper grouper;
    std::vector<std::pair<Row, int>> above;  // the frames above the threshold and their groups
    // Light that lasted is no lightning, however far above the sky.
    const std::vector<LastingChange>& lasting = sky.lasting_changes();
    std::size_t next_lasting = 0;
    rows.for_each([&](const Row& r) {
        while (next_lasting < lasting.size() && lasting[next_lasting].last_us < r.time_us) ++next_lasting;
        const bool lasted = next_lasting < lasting.size() && lasting[next_lasting].first_us <= r.time_us;
        const int group = lasted ? 0 : grouper.add(r.frame, r.time_us, r.level, r.jump, summary.threshold, r.rise);
        if (group != 0) above.push_back({r, group});
    });
    // Each group is judged whole: its frames are an event's, or none.
    const std::vector<Event> events = grouper.events();
    const std::vector<int> number_of_group = grouper.numbers();
    for (auto& [r, group] : above) group = number_of_group[static_cast<std::size_t>(group - 1)];
    std::erase_if(above, [](const std::pair<Row, int>& a) { return a.second == 0; });
    std::size_t next_above = 0;
    // The photos of frames in no event are never named.
    for (auto photo = saved.begin(); photo != saved.end();) {
        while (next_above < above.size() && above[next_above].first.frame < photo->first) ++next_above;
        if (next_above < above.size() && above[next_above].first.frame == photo->first) {
            ++photo;
        } else {
            written.erase(photo->second);
            photo = saved.erase(photo);
        }
    }
    next_above = 0;
    rows.for_each([&](const Row& r) {
        int event = 0;
        if (next_above < above.size() && above[next_above].first.frame == r.frame) event = above[next_above++].second;
        const bool peak = event != 0 && events[static_cast<std::size_t>(event - 1)].peak_frame == r.frame;
        const auto photo = saved.find(r.frame);
        char line[512];
        const int n = std::snprintf(line, sizeof line, "%" PRId64 ",%s,%.3f,%.3f,%.3f,%s,%s,%s\n", r.frame,
                                    seconds_text(r.time_us).c_str(), r.level, r.sky, r.jump,
                                    event ? std::to_string(event).c_str() : "", peak ? "1" : "",
                                    photo != saved.end() ? photo->second.c_str() : "");
        report.add(line, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
    });
    host::new_file& report_file = report.finish();

    summary.events = static_cast<int>(events.size());
    summary.saved = static_cast<int>(saved.size());
    summary.unsaved = static_cast<int>(above.size()) - summary.saved;

    const std::string title = fs::path(settings.video).filename().string();
    host::new_file plot, sheet_file;
    try {
        const auto staged = [](const std::string& path, host::new_file& out) {
            if (const host::file_error error = host::new_file::create_replacing(path, out);
                error != host::file_error::none)
                cannot_write(path, error);
        };
        const auto seal = [](host::new_file& out) {
            if (const host::file_error error = out.seal(); error != host::file_error::none)
                cannot_write(out.path(), error);
        };
        staged(settings.folder + "/levels.png", plot);
        levels_plot(trace, events, {title, summary.threshold, latest_time}).save_png(plot);
        seal(plot);
        std::vector<SheetEntry> sheet;
        for (const Event& e : events) {
            const auto photo = saved.find(e.peak_frame);
            if (photo == saved.end()) continue;
            const auto file = written.find(photo->second);
            if (file != written.end()) sheet.push_back({e, file->second.staging_path()});
        }
        summary.sheet_events = static_cast<int>(sheet.size());
        summary.sheet_shown = static_cast<int>(std::min(sheet.size(), sheet_events_at_most));
        staged(settings.folder + "/contact.png", sheet_file);
        contact_sheet(sheet, title).save_png(sheet_file);
        seal(sheet_file);
    } catch (const std::runtime_error& e) {
        throw ScanError(e.what());
    }

    // Everything is whole: the new results take their names, the report
    // last since it names the photos, and only then do the photos of the
    // results replaced go.
    const std::vector<std::string> replaced = photos_reported(report_path);
    const auto name = [](host::new_file& file) {
        if (const host::file_error error = file.commit(host::real_disk_waits(), false); error != host::file_error::none)
            cannot_write(file.path(), error);
    };
    for (auto& [photo, file] : written) name(file);
    name(plot);
    name(sheet_file);
    name(report_file);
    if (const host::file_error error = host::sync_folder(settings.folder); error != host::file_error::none)
        cannot_write("into the folder " + settings.folder, error);
    for (const std::string& old : replaced)
        if (written.find(old) == written.end()) host::remove_file(settings.folder + "/" + old);
    return summary;
}

std::string summary_text(const ScanSummary& s) {
    std::ostringstream out;
    char line[256];
    out << s.video << ": " << s.describe << '\n';
    std::snprintf(line, sizeof line, "  frames: %" PRId64 " over %.3f s%s\n", s.frames,
                  static_cast<double>(s.duration_us) / 1e6,
                  s.interrupted ? (" (stopped by " + s.stopped_by + ")").c_str() : "");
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
    if (s.sheet_shown < s.sheet_events)
        out << "  contact sheet: the " << s.sheet_shown << " strongest of " << s.sheet_events << " events\n";
    out << "  folder: " << s.folder << '\n';
    return out.str();
}

}  // namespace scan
