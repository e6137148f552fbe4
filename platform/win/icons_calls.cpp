/*
 * The icon calls work on the session's table. Program resources are registered into it, and the
 * lookups pick an image for a requested size. DrawIcon samples that image at the size and
 * alpha-blends it onto a Dib. LoadIconA turns a name or an integer id into a table key.
 */
#include "platform/win/icons_calls.h"

#include "platform/win/error_codes.h"
#include "platform/win/last_error.h"
#include "platform/win/session.h"
#include "platform/win/icons.h"

#include <algorithm>
#include <string>

namespace win {
namespace {

// The pixel at (x, y) of `image` shown at `size` x `size`: the image's own
// pixel, or the alpha-weighted average of the pixels it covers.
void Sample(const Dib& image, int size, int x, int y, unsigned out[4]) {
    if (image.width == size && image.height == size) {
        const std::uint8_t* p = image.Row(y) + 4 * x;
        for (int c = 0; c < 4; ++c) out[c] = p[c];
        return;
    }
    // Box of source pixels under the target pixel. For an image 32 wide at size 16, x = 3 covers
    // columns 6 to 7. When enlarging, the max keeps at least one pixel: an image 16 wide at size
    // 32, x = 3, gives columns 1 to 1.
    const int x0 = x * image.width / size, x1 = std::max(x0 + 1, (x + 1) * image.width / size);
    const int y0 = y * image.height / size, y1 = std::max(y0 + 1, (y + 1) * image.height / size);
    unsigned long sum[4] = {};
    for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
            const std::uint8_t* p = image.Row(sy) + 4 * sx;
            // Colours are weighted by alpha, so transparent pixels add nothing to the hue.
            for (int c = 0; c < 3; ++c) sum[c] += static_cast<unsigned long>(p[c]) * p[3];
            sum[3] += p[3];
        }
    }
    const unsigned long count = static_cast<unsigned long>(x1 - x0) * (y1 - y0);
    // The colour is the alpha-weighted mean, rounded, and 0 when the whole box is transparent.
    // Alpha is the plain mean over the box.
    for (int c = 0; c < 3; ++c) out[c] = sum[3] == 0 ? 0 : static_cast<unsigned>((sum[c] + sum[3] / 2) / sum[3]);
    out[3] = static_cast<unsigned>((sum[3] + count / 2) / count);
}

inline unsigned Blend(unsigned over, unsigned under, unsigned alpha) {
    // Rounds to nearest: alpha 255 gives `over` exactly, and alpha 0 gives `under`.
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

}  // namespace

void MapProgramResources(const std::vector<IconResource>& icons) {
    IconTable& table = CurrentSession().icons;
    for (const IconResource& icon : icons) table.Register(icon.name, icon.pngs);
}

const std::vector<Dib>* GetIconImages(HICON icon) { return CurrentSession().icons.Images(icon); }

const Dib* GetIconImage(HICON icon, int size) {
    const std::vector<Dib>* images = GetIconImages(icon);
    if (images == nullptr) return nullptr;
    for (const Dib& image : *images)
        if (image.width == size && image.height == size) return &image;
    for (const Dib& image : *images)
        if (image.width >= size && image.height >= size) return &image;
    // No image is large enough; the last one is the largest by area, since Load sorted them.
    return &images->back();
}

void DrawIcon(Dib& target, int x, int y, HICON icon, int size, const RECT* clip) {
    const Dib* image = GetIconImage(icon, size);
    if (image == nullptr || size <= 0) return;
    // Only 24- and 32-bit targets are written directly; any other depth goes through the pixel
    // calls.
    const int bytes = target.bits_per_pixel == 24 ? 3 : target.bits_per_pixel == 32 ? 4 : 0;
    for (int iy = 0; iy < size; ++iy) {
        for (int ix = 0; ix < size; ++ix) {
            const int tx = x + ix, ty = y + iy;
            if (!target.Contains(tx, ty)) continue;
            if (clip != nullptr && (tx < clip->left || ty < clip->top || tx >= clip->right || ty >= clip->bottom))
                continue;
            unsigned px[4];
            Sample(*image, size, ix, iy, px);
            // Fully transparent samples leave the target untouched.
            if (px[3] == 0) continue;
            if (bytes != 0) {
                std::uint8_t* t = target.Row(ty) + bytes * tx;
                // Blends the first three bytes in the same order as the icon's, so the fourth byte
                // of a 32-bit target is never written.
                for (int c = 0; c < 3; ++c) t[c] = static_cast<std::uint8_t>(Blend(px[c], t[c], px[3]));
            } else {
                // Palette and 16-bit targets take the nearest colour they hold.
                const COLORREF under = GetDibPixel(target, tx, ty);
                // COLORREF keeps red in its low byte, while the icon's bytes run blue, green, red,
                // so px[2] pairs with the low byte.
                const unsigned r = Blend(px[2], under & 0xFF, px[3]);
                const unsigned g = Blend(px[1], (under >> 8) & 0xFF, px[3]);
                const unsigned b = Blend(px[0], (under >> 16) & 0xFF, px[3]);
                SetDibPixel(target, tx, ty, r | (g << 8) | (b << 16));
            }
        }
    }
}

}  // namespace win

// The instance is ignored: every registered icon belongs to the one program.
HICON LoadIconA(HINSTANCE, LPCSTR name) {
    win::Session& sys = win::CurrentSession();
    if (name == nullptr) {
        sys.last_error.Set(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    // Values below 0x10000 are integer ids: MAKEINTRESOURCE(101) is looked up as "#101".
    const std::string key = value < 0x10000 ? "#" + std::to_string(value) : std::string(name);
    const HICON icon = sys.icons.Load(key);
    // The last error is set only on failure; success leaves it as it was.
    if (icon == nullptr) sys.last_error.Set(ERROR_RESOURCE_NAME_NOT_FOUND);
    return icon;
}
