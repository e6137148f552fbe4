// contact.png: a tile for every event in rows of five, each the event's own
// photo read back, in the events' order, a missing photo said in its tile.

#include "tools/scan/contact_sheet.h"

#include "tools/scan/frame_photos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(ContactSheet, ShowsEachEventsOwnPhotoInRowsOfFive) {
    const fs::path folder = fs::temp_directory_path() / ("fulgrenix-sheet-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder);
    // Twelve events over three rows, each photo a grey of its own; the
    // ninth photo (second row) is missing.
    constexpr int count = 12, missing = 8;
    std::vector<scan::SheetEntry> entries;
    {
        scan::FramePhotos photos(folder.string(), std::nullopt);
        for (int i = 0; i < count; ++i) {
            const std::string name = "event-" + std::to_string(i) + ".jpeg";
            const auto grey = static_cast<std::uint8_t>(40 + 16 * i);
            if (i != missing)
                photos.save(host::Frame{640, 360, std::vector<std::uint8_t>(640 * 360 * 3, grey)}, 0, name);
            scan::Event e;
            e.number = i + 1;
            e.peak_frame = 30 * i;
            e.peak_time_us = 1000000 * i;
            entries.push_back({e, (folder / name).string()});
        }
        photos.finish();
        for (auto& [name, file] : photos.take_written()) ASSERT_EQ(file.commit(), host::file_error::none) << name;
    }
    const scan::Picture sheet = scan::contact_sheet(entries, "storm.mp4");
    fs::remove_all(folder);

    // Tiles of 256 x 144 (the photos' proportions) with 12 between them,
    // under a heading of 30; a caption of 20 under each.
    constexpr int tile_w = 256, tile_h = 144, margin = 12, heading = 30, caption = 20;
    EXPECT_EQ(sheet.width(), margin + 5 * (tile_w + margin));
    EXPECT_EQ(sheet.height(), heading + margin + 3 * (tile_h + caption + margin));
    for (int i = 0; i < count; ++i) {
        const int x = margin + (i % 5) * (tile_w + margin),
                  y = heading + margin + (i / 5) * (tile_h + caption + margin);
        // Inside the tile away from the corner where a missing photo's words are.
        const scan::Colour c = sheet.at(x + tile_w / 2, y + tile_h - 10);
        if (i == missing) {
            EXPECT_EQ(c.r, 16) << "tile " << i;
            EXPECT_EQ(c.b, 36) << "tile " << i;
            continue;
        }
        const int grey = 40 + 16 * i;
        EXPECT_LE(std::abs(c.r - grey), 4) << "tile " << i;
        EXPECT_LE(std::abs(c.g - grey), 4) << "tile " << i;
        EXPECT_LE(std::abs(c.b - grey), 4) << "tile " << i;
    }
}

TEST(ContactSheet, ShowsTheStrongestEventsInTheirOrderWhenThereAreTooMany) {
    // A blinking light in a long film: far more events than a sheet holds,
    // of jumps that rise and fall so the strongest are spread over it.
    const std::size_t count = scan::sheet_events_at_most * 3 + 7;
    std::vector<scan::SheetEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        scan::Event e;
        e.number = static_cast<int>(i) + 1;
        e.peak_frame = static_cast<std::int64_t>(i) * 10;
        e.peak_jump = static_cast<double>((i * 37) % count);
        entries.push_back({e, "/nonexistent/" + std::to_string(i) + ".jpeg"});
    }
    const std::vector<scan::SheetEntry> chosen = scan::sheet_choice(entries);
    ASSERT_EQ(chosen.size(), scan::sheet_events_at_most);
    // Every one shown is at least as strong as every one left out.
    double weakest_shown = 1e9;
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        weakest_shown = std::min(weakest_shown, chosen[i].event.peak_jump);
        if (i > 0) {
            EXPECT_LT(chosen[i - 1].event.number, chosen[i].event.number) << "in the events' order";
        }
    }
    std::size_t stronger_left_out = 0;
    for (const scan::SheetEntry& e : entries) {
        const bool shown = std::any_of(chosen.begin(), chosen.end(),
                                       [&](const scan::SheetEntry& c) { return c.event.number == e.event.number; });
        if (!shown && e.event.peak_jump > weakest_shown) ++stronger_left_out;
    }
    EXPECT_EQ(stronger_left_out, 0u);
    // The sheet's size follows from the events shown, not from all of them.
    const scan::Picture sheet = scan::contact_sheet(entries, "blinking.mp4");
    const int rows = static_cast<int>((scan::sheet_events_at_most + 4) / 5);
    EXPECT_EQ(sheet.height(), 30 + 12 + rows * (144 + 20 + 12));
    // A few are shown whole.
    entries.resize(7);
    EXPECT_EQ(scan::sheet_choice(entries).size(), 7u);
}

}  // namespace
