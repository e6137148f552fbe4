// contact.png: a tile for every event in rows of five, each the event's own
// photo read back, in the events' order, a missing photo said in its tile.

#include "tools/scan/contact_sheet.h"

#include "tools/scan/frame_photos.h"

#include <gtest/gtest.h>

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

}  // namespace
