/*
 * Draws a scan's plot as a Picture. time_marks and label_rows lay out the time axis and the event
 * numbers. levels_plot first sizes the picture by how many rows the numbers need. It then draws,
 * in order, the heading, the two gridded panels, the event markers, the sky, level and jump curves
 * with the threshold, and the time axis, so each later drawing lies over the earlier ones.
 */
#include "tools/scan/levels_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace scan {
namespace {

constexpr Colour background{16, 20, 36}, panel{26, 32, 54}, grid{54, 62, 92}, ink{220, 224, 236},
    faint_ink{150, 156, 180}, level_colour{120, 190, 255}, sky_colour{240, 240, 240}, jump_colour{255, 214, 64},
    threshold_colour{255, 80, 80}, event_colour{255, 110, 90};

// Layout in pixels: the panels span from `left` to width minus `right`, and `top` is base_top
// pushed down by any extra rows of event numbers.
constexpr int width = 1280, left = 64, right = 24, base_top = 60, panel_height = 170, gap = 44, bottom = 40;

std::string number_text(double v) {
    char text[32];
    if (std::fabs(v) < 1e-9) v = 0;  // no "-0"
    // Values under 10 that are not whole keep one decimal: 2.5 prints as 2.5, 25.4 as 25, and 3 as
    // 3.
    std::snprintf(text, sizeof text, std::fabs(v) < 10 && v != std::floor(v) ? "%.1f" : "%.0f", v);
    return text;
}

// A step of 1, 2 or 5 times a power of ten giving about `marks` marks.
double nice_step(double span, int marks) {
    // A span of 37 over 4 marks gives raw 9.25 and power 1. Steps of 1, 2 and 5 are too small, so
    // the step is 10.
    const double raw = span / marks, power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0})
        if (raw <= f * power) return f * power;
    return 10 * power;
}

std::string time_label(double seconds, double step, bool hours) {
    char text[32];
    // The small addition keeps a mark such as 2.9999999 from flooring to 2.
    const long long whole = static_cast<long long>(std::floor(seconds + 1e-6));
    if (hours)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else if (step < 1)
        std::snprintf(text, sizeof text, "%lld:%04.1f", whole / 60, seconds - 60.0 * static_cast<double>(whole / 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

struct Axis {
    double low, high;
    int y_top, height;
    // Maps `low` to the panel's bottom row and `high` to its top row. With y_top 60, height 170,
    // low 0 and high 10, the value 5 lands at 60 + 169 - 85 = 144.
    int y(double v) const {
        return y_top + height - 1 - static_cast<int>(std::lround((v - low) / (high - low) * (height - 1)));
    }
};

void draw_panel(Picture& p, const Axis& a, const std::string& name) {
    p.fill(left, a.y_top, width - left - right, a.height, panel);
    const double step = nice_step(a.high - a.low, 4);
    // The small allowance lets a grid line fall on `high` despite rounding in the repeated
    // additions; each line's label goes left of the panel.
    for (double v = std::ceil(a.low / step) * step; v <= a.high + 1e-9; v += step) {
        const int y = a.y(v);
        p.fill(left, y, width - left - right, 1, grid);
        const std::string label = number_text(v) + " %";
        p.text(left - 6 - p.text_width(label), y - p.text_height() / 2, label, faint_ink);
    }
    p.text(left + 6, a.y_top + 3, name, ink);
}

}  // namespace

std::vector<double> time_marks(double seconds) {
    // Clamping to a millisecond keeps an empty video from giving a zero span, whose logarithm
    // nice_step could not take.
    seconds = std::max(seconds, 1e-3);
    const double raw = seconds / 10;
    double step;
    if (raw < 1) {
        step = nice_step(seconds, 10);
    } else {
        step = 0;
        // Takes the first step that is at least a tenth of the length: 95 s gives raw 9.5 and a 10
        // s step, with marks 0 to 90. Past 18000 s the step is whole hours.
        for (double s : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0})
            if (step == 0 && s >= raw) step = s;
        if (step == 0) step = 3600 * std::ceil(raw / 3600);
    }
    std::vector<double> marks;
    for (long long i = 0; i * step <= seconds + 1e-9; ++i) marks.push_back(static_cast<double>(i) * step);
    return marks;
}

// Each label goes into the first row whose last label ends more than `gap` pixels before this one
// starts, or else into a new row. Labels 20 wide at 100 and 108 with gap 4: the second starts at
// 98, within 110 + 4, so it goes to row 1.
std::vector<int> label_rows(const std::vector<int>& centres, const std::vector<int>& widths, int gap) {
    std::vector<int> rows(centres.size()), row_ends;  // where each row's last label ends
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const int start = centres[i] - widths[i] / 2;
        std::size_t row = 0;
        while (row < row_ends.size() && start <= row_ends[row] + gap) ++row;
        if (row == row_ends.size()) row_ends.push_back(0);
        row_ends[row] = start + widths[i];
        rows[i] = static_cast<int>(row);
    }
    return rows;
}

Picture levels_plot(const LevelTrace& trace, const std::vector<Event>& events, const PlotTexts& texts) {
    const std::vector<TraceBin> bins = trace.bins();
    const int plot_width = width - left - right;
    // The span is the longer of the stated duration and the bins' own coverage, so frames past a
    // short or zero duration still fit.
    const double seconds = std::max<double>(texts.duration_us, static_cast<double>(bins.size()) * trace.bin_us()) / 1e6;
    auto x_of = [&](double t_seconds) {
        return left + static_cast<int>(t_seconds / std::max(seconds, 1e-3) * (plot_width - 1));
    };
    // Every event's number, those that would overlap on rows above: the
    // contact sheet's numbers are all found on the plot.
    const Picture measure(1, 1, background);
    std::vector<int> centres, widths;
    for (const Event& e : events) {
        centres.push_back(x_of(static_cast<double>(e.peak_time_us) / 1e6));
        widths.push_back(measure.text_width(std::to_string(e.number)));
    }
    const std::vector<int> rows = label_rows(centres, widths, 4);
    // With no events one row is still kept, so `top` is base_top.
    const int row_count = rows.empty() ? 1 : *std::max_element(rows.begin(), rows.end()) + 1;
    const int row_height = measure.text_height() + 1;
    // Each extra row of numbers pushes both panels down by one row.
    const int top = base_top + (row_count - 1) * row_height;
    const int height = top + 2 * panel_height + gap + bottom;
    Picture p(width, height, background);

    // The jump axis reaches at least 1.5 times the threshold, so the red line always sits inside
    // the panel. The level axis reaches at least 1 %.
    double level_high = 1, jump_low = 0, jump_high = texts.threshold * 1.5;
    for (const TraceBin& b : bins)
        if (b.frames > 0) {
            level_high = std::max(level_high, b.level_high);
            jump_low = std::min(jump_low, b.jump_low);
            jump_high = std::max(jump_high, b.jump_high);
        }
    const Axis levels{0, std::min(100.0, std::ceil(level_high * 1.1)), top, panel_height};
    // The jump axis goes below zero as far as the lowest jump, but no further than the mirror of
    // the highest jump or -100. With jumps from -50 to 10 it starts at -10, and deeper values are
    // cut off at the axis when drawn.
    const Axis jumps{std::max(-100.0, std::floor(std::max(jump_low, -jump_high))), std::ceil(jump_high * 1.1),
                     top + panel_height + gap, panel_height};

    char heading[256];
    std::snprintf(heading, sizeof heading, "%s   %zu event%s   threshold: jump of %.2f %%", texts.title.c_str(),
                  events.size(), events.size() == 1 ? "" : "s", texts.threshold);
    p.text(left, 8, heading, ink);
    draw_panel(p, levels, "level (blue) and sky (white)");
    draw_panel(p, jumps, "jump over the sky (yellow), threshold (red)");

    // Events first, so that the curves stay visible over them: a marker
    // with the number above the levels, a dotted line down both panels.
    for (std::size_t i = 0; i < events.size(); ++i) {
        const int x = centres[i];
        // A triangle 8 rows tall, one pixel wide at its apex and 8 wide at its base, resting on
        // the top of the levels panel.
        for (int y = top - 8; y < top; ++y) p.fill(x - (y - top + 8) / 2, y, (y - top + 8) + 1, 1, event_colour);
        // Each label row lifts the number one row height higher.
        const int label_y = top - 8 - p.text_height() - rows[i] * row_height;
        // A number raised above others keeps a thread down to its marker.
        if (rows[i] > 0)
            for (int y = label_y + p.text_height(); y < top - 8; y += 2) p.fill(x, y, 1, 1, event_colour);
        p.text(x - widths[i] / 2, label_y, std::to_string(events[i].number), event_colour);
        for (const Axis* a : {&levels, &jumps})
            for (int y = a->y_top; y < a->y_top + a->height; y += 3) p.fill(x, y, 1, 2, event_colour);
    }

    // Bins gathered into the plot's columns; each column shows the lowest to
    // the highest value of its frames, joined to the column before, so a
    // single frame's flash is a line of its own.
    std::vector<TraceBin> columns(static_cast<std::size_t>(plot_width));
    for (std::size_t i = 0; i < bins.size(); ++i) {
        // Each bin lands in the column of its start time, and several bins in one column merge.
        // Columns that get no bin stay empty and are skipped below.
        const int c = std::clamp(x_of(static_cast<double>(i) * trace.bin_us() / 1e6) - left, 0, plot_width - 1);
        columns[static_cast<std::size_t>(c)].merge(bins[i]);
    }
    const int zero = jumps.y(0);
    p.fill(left, zero, plot_width, 1, faint_ink);
    // Two dashed rows make the threshold line two pixels thick.
    for (int dy : {0, 1}) p.dashed_horizontal(left, width - right - 1, jumps.y(texts.threshold) + dy, threshold_colour);
    // The sky under the levels, which mostly follow it.
    int sky_x = -1, sky_y = 0;
    for (int c = 0; c < plot_width; ++c) {
        const TraceBin& b = columns[static_cast<std::size_t>(c)];
        if (b.frames == 0) continue;
        // The sky is the mean over the column's frames, kept within the axis.
        const int y = levels.y(std::clamp(b.sky_sum / b.frames, levels.low, levels.high));
        if (sky_x >= 0)
            p.line(sky_x, sky_y - 1, left + c, y - 1, sky_colour), p.line(sky_x, sky_y, left + c, y, sky_colour);
        sky_x = left + c, sky_y = y;
    }
    const TraceBin* before = nullptr;
    for (int c = 0; c < plot_width; ++c) {
        const TraceBin& b = columns[static_cast<std::size_t>(c)];
        if (b.frames == 0) continue;
        const int x = left + c;
        // Each column is stretched to meet the previous column's range. If the previous column ran
        // 10 to 20 and this one runs 5 to 8, this one is drawn from 5 to 10.
        const double from_level = before ? std::min(b.level_low, before->level_high) : b.level_low;
        const double to_level = before ? std::max(b.level_high, before->level_low) : b.level_high;
        const double from_jump = before ? std::min(b.jump_low, before->jump_high) : b.jump_low;
        const double to_jump = before ? std::max(b.jump_high, before->jump_low) : b.jump_high;
        for (int dx : {0, 1}) {
            p.line(x + dx, levels.y(from_level), x + dx, levels.y(to_level), level_colour);
            // A jump below the axis's low is drawn from the low.
            p.line(x + dx, jumps.y(std::max(jumps.low, from_jump)), x + dx, jumps.y(to_jump), jump_colour);
        }
        before = &b;
    }

    char threshold_label[48];
    std::snprintf(threshold_label, sizeof threshold_label, "threshold %.2f %%", texts.threshold);
    p.text(width - right - 6 - p.text_width(threshold_label), jumps.y(texts.threshold) - p.text_height() - 2,
           threshold_label, threshold_colour);

    // The time axis under the jumps.
    const std::vector<double> marks = time_marks(seconds);
    // The step tells time_label whether tenths of a second are needed.
    const double step = marks.size() > 1 ? marks[1] : seconds;
    const bool hours = seconds >= 3600;
    const int axis_y = jumps.y_top + jumps.height + 4;
    for (double t : marks) {
        const int x = x_of(t);
        p.fill(x, axis_y - 4, 1, 4, faint_ink);
        const std::string label = time_label(t, step, hours);
        // Labels near either edge are shifted to stay inside the picture.
        p.text(std::clamp(x - p.text_width(label) / 2, 0, width - p.text_width(label)), axis_y + 2, label, faint_ink);
    }
    const std::string caption = hours ? "time (h:min:s)" : "time (min:s)";
    p.text(width - right - p.text_width(caption), height - p.text_height() - 2, caption, faint_ink);
    return p;
}

}  // namespace scan
