/*
 * Draws the contact sheet. sheet_choice cuts the events down to at most sheet_events_at_most by
 * peak jump and keeps the rest in their order. contact_sheet lays those out in a grid of up to
 * five columns under one title line. The first photo's thumbnail sets the height of every tile,
 * and each photo is read only when its tile is drawn, so one thumbnail is held at a time. A photo
 * that cannot be read leaves a labelled empty tile and does not stop the sheet.
 */
#include "tools/scan/contact_sheet.h"

#include "tools/scan/moment_name.h"
#include "tools/scan/photo_thumbnail.h"

#include <algorithm>
#include <cstdio>

namespace scan {
namespace {

constexpr Colour background{16, 20, 36}, ink{220, 224, 236}, faint_ink{150, 156, 180}, frame_colour{255, 214, 64};
// Pixel sizes: `caption` is the strip under each tile for its text, and `heading` is the strip
// above the grid for the title.
constexpr int tile_width = 256, margin = 12, columns_at_most = 5, caption = 20, heading = 30;

}  // namespace

std::vector<SheetEntry> sheet_choice(const std::vector<SheetEntry>& entries) {
    // At or under the limit nothing is dropped, and the entries come back as they were given.
    if (entries.size() <= sheet_events_at_most) return entries;
    std::vector<std::size_t> order(entries.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The strongest first; of equal ones, the earlier.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return entries[a].event.peak_jump > entries[b].event.peak_jump;
    });
    // Keeps the greatest jumps, then sorts the indices so the chosen entries return to the events'
    // order: 150 events become the 100 strongest, in film order.
    order.resize(sheet_events_at_most);
    std::sort(order.begin(), order.end());
    std::vector<SheetEntry> chosen;
    chosen.reserve(order.size());
    for (const std::size_t i : order) chosen.push_back(entries[i]);
    return chosen;
}

Picture contact_sheet(const std::vector<SheetEntry>& all, const std::string& video) {
    const std::vector<SheetEntry> entries = sheet_choice(all);
    const std::string title = video +
                              (entries.size() == all.size()
                                   ? "   the brightest frame of each event"
                                   : "   the brightest frame of the " + std::to_string(entries.size()) +
                                         " strongest of " + std::to_string(all.size()) + " events (all in report.csv)");
    // With no entries the sheet is a fixed 480 x 80 picture with only the title and a note.
    if (entries.empty()) {
        Picture p(480, 80, background);
        p.text(margin, margin, title, ink);
        p.text(margin, margin + heading, "no lightning found", faint_ink);
        return p;
    }
    // Every tile keeps the first photo's proportions; a turned video's are tall.
    // Each photo is read once, small, and dropped once drawn.
    int tile_height = tile_width * 9 / 16;
    // The first photo is read here for its proportions and is reused as tile 0's picture, so the
    // loop reads again only from the second entry.
    std::optional<host::Frame> photo = read_photo_thumbnail(entries.front().photo, tile_width);
    // A 256 x 144 thumbnail gives 256 * 144 / 256 = 144. max(1, …) keeps a zero width from
    // dividing, and the clamp keeps heights between 32 and 512.
    if (photo) tile_height = std::clamp(tile_width * photo->height / std::max(1, photo->width), 32, 2 * tile_width);
    const int columns = std::min<int>(columns_at_most, static_cast<int>(entries.size()));
    // Rounds up: 7 entries give 5 columns and (7 + 4) / 5 = 2 rows.
    const int rows = (static_cast<int>(entries.size()) + columns - 1) / columns;
    const int cell_w = tile_width + margin, cell_h = tile_height + caption + margin;
    Picture p(margin + columns * cell_w, heading + margin + rows * cell_h, background);
    p.text(margin, margin, title, ink);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int x = margin + static_cast<int>(i % columns) * cell_w;
        const int y = heading + margin + static_cast<int>(i / columns) * cell_h;
        // The frame colour is filled one pixel beyond the tile on each side, so a one-pixel border
        // stays visible around the photo.
        p.fill(x - 1, y - 1, tile_width + 2, tile_height + 2, frame_colour);
        if (i > 0) photo = read_photo_thumbnail(entries[i].photo, tile_width);
        if (photo) {
            p.paste_scaled(*photo, x, y, tile_width, tile_height);
        } else {
            p.fill(x, y, tile_width, tile_height, background);
            p.text(x + 6, y + 6, "photo unreadable", faint_ink);
        }
        const Event& e = entries[i].event;
        char frame[32];
        // Zero-pads the peak frame to six digits, e.g. frame 123 becomes "f000123".
        std::snprintf(frame, sizeof frame, "f%06lld", static_cast<long long>(e.peak_frame));
        const std::string text = "#" + std::to_string(e.number) + "  " + moment_text(e.peak_time_us) + "  " + frame;
        p.text(x, y + tile_height + 4, text, ink);
    }
    return p;
}

}  // namespace scan
