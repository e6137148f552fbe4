#pragma once
// contact.png: the brightest frame of every event side by side, each with
// its number, moment and frame, read back from the saved photos.

#include "tools/scan/events.h"
#include "tools/scan/picture.h"

#include <cstddef>
#include <string>
#include <vector>

namespace scan {

struct SheetEntry {
    Event event;
    std::string photo;  // the saved peak frame's file
};

// A sheet shows this many events at most, so that a long film of a
// blinking light cannot take the memory of thousands of tiles: about 15 MB.
inline constexpr std::size_t sheet_events_at_most = 100;

// The entries a sheet shows: all of them, or the strongest (greatest peak
// jump) when there are too many, in the events' order.
std::vector<SheetEntry> sheet_choice(const std::vector<SheetEntry>& entries);

// `title` (the video's name) heads the sheet, with what it shows: each
// event, or how many of how many; with no entries it says that nothing
// was found. Shows sheet_choice(entries).
Picture contact_sheet(const std::vector<SheetEntry>& entries, const std::string& title);

}  // namespace scan
