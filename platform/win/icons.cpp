/*
 * Keeps the session's icons under lower-cased names, with one handle per name fixed when the name
 * is first registered. The PNG bytes are decoded into 32-bit Dibs only on the first Load and
 * sorted by area. Images answers by handle, and only once a Load has decoded at least one picture.
 */
#include "platform/win/icons.h"

#include "platform/host/png_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace win {
namespace {

// Folds only ASCII letters; every other byte is compared as it is.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Icon handles count up from here, one per registered icon.
constexpr std::uintptr_t kFirstIconHandle = 0x70000;

Dib ToDib(const host::bgra_image& image) {
    Dib dib = Dib::Make(image.width, image.height, 32);
    // The source rows are packed at width * 4 bytes each, so each row is copied through Row(y).
    for (int y = 0; y < image.height; ++y)
        std::memcpy(dib.Row(y), image.bgra.data() + static_cast<std::size_t>(y) * image.width * 4,
                    static_cast<std::size_t>(image.width) * 4);
    return dib;
}

}  // namespace

void IconTable::Register(const std::string& name, std::vector<std::span<const std::uint8_t>> pngs) {
    const std::string key = Lower(name);
    for (Icon& icon : icons_) {
        // Registering a name again keeps its handle. Clearing the images makes the next Load
        // decode the new pictures.
        if (icon.name == key) {
            icon.pngs = std::move(pngs);
            icon.images.clear();
            return;
        }
    }
    Icon icon;
    icon.name = key;
    icon.pngs = std::move(pngs);
    // The handle comes from the position in the table: the first icon gets 0x70000 and the third
    // 0x70008. Icons are never removed, so a handle is never reused.
    icon.handle = reinterpret_cast<HICON>(kFirstIconHandle + icons_.size() * 4);
    icons_.push_back(std::move(icon));
}

HICON IconTable::Load(const std::string& name) {
    const std::string key = Lower(name);
    for (Icon& icon : icons_) {
        if (icon.name != key) continue;
        // The images stay empty when every picture fails to decode, so each later Load tries
        // again.
        if (icon.images.empty()) {
            // A picture that does not decode is left out, as a damaged
            // resource entry would be.
            for (const auto& png : icon.pngs) {
                try {
                    icon.images.push_back(ToDib(host::decode_png_bgra(png.data(), png.size())));
                } catch (const std::runtime_error&) {
                }
            }
            // The sort is stable, so pictures of equal area keep their registration order.
            std::stable_sort(icon.images.begin(), icon.images.end(),
                             [](const Dib& a, const Dib& b) { return a.width * a.height < b.width * b.height; });
        }
        return icon.images.empty() ? nullptr : icon.handle;
    }
    return nullptr;
}

const std::vector<Dib>* IconTable::Images(HICON handle) const {
    for (const Icon& icon : icons_)
        if (icon.handle == handle && handle != nullptr) return icon.images.empty() ? nullptr : &icon.images;
    return nullptr;
}

}  // namespace win
