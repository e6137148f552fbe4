#pragma once
// contact.png: the brightest frame of every event side by side, each with
// its number, moment and frame, read back from the saved photos.

#include "tools/scan/events.h"
#include "tools/scan/picture.h"

#include <string>
#include <vector>

namespace scan {

struct SheetEntry {
    Event event;
    std::string photo;  // the saved peak frame's file
};

// `title` heads the sheet; with no entries it says that nothing was found.
Picture contact_sheet(const std::vector<SheetEntry>& entries, const std::string& title);

}  // namespace scan
