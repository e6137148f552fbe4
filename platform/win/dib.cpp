/*
 * Reads and writes single pixels of each Dib layout, checks layouts where bitmaps enter, and
 * converts between depths. ConvertDib checks its source once, then reads every pixel as a COLORREF
 * through GetDibPixel. It writes that pixel straight into 24-bit bytes, or into palette indices
 * through a cache of nearest-colour searches, or through SetDibPixel for the other depths. The
 * pixel functions check only bounds, so they rely on a bitmap having passed CheckDibLayout or come
 * from Make.
 */
#include "platform/win/dib.h"

#include "platform/host/camera.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace win {
namespace {

// Widening repeats a channel's top bits in its low ones, so full scale stays full: 31 gives 248 |
// 7 = 255, and 63 gives 252 | 3 = 255, while 0 stays 0.
inline std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }
inline std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v << 2) | (v >> 4)); }

// COLORREF keeps red in the low byte and blue in the third.
inline COLORREF Rgb(unsigned r, unsigned g, unsigned b) { return r | (g << 8) | (b << 16); }

// Palette entries are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
inline COLORREF FromPaletteEntry(std::uint32_t e) { return Rgb((e >> 16) & 0xFF, (e >> 8) & 0xFF, e & 0xFF); }

// Squared distance over every entry; ties keep the lower index, and an empty palette yields 0.
int NearestPaletteIndex(const std::vector<std::uint32_t>& palette, COLORREF c) {
    const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    int best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const COLORREF p = FromPaletteEntry(palette[i]);
        const int dr = r - static_cast<int>(p & 0xFF);
        const int dg = g - static_cast<int>((p >> 8) & 0xFF);
        const int db = b - static_cast<int>((p >> 16) & 0xFF);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The nearest palette index of each colour met so far, for a whole
// picture going into a palette: searching the palette again for every
// pixel took seconds at 8 bits, though a picture of a palette or 16-bit
// source holds few colours.
class NearestIndexCache {
public:
    explicit NearestIndexCache(const std::vector<std::uint32_t>& palette) : palette_(palette) {}
    // The top 12 bits of the hashed product pick one of 4096 slots. A colour that lands on an
    // occupied slot replaces it, which costs only a repeat search later.
    unsigned operator()(COLORREF c) {
        // COLORREF has 24 bits: c + 1 is never 0, the empty slot's tag.
        Slot& slot = slots_[(c * 2654435761u) >> (32 - kSlotBits)];
        if (slot.tag != c + 1) {
            slot.tag = c + 1;
            slot.index = static_cast<unsigned>(NearestPaletteIndex(palette_, c));
        }
        return slot.index;
    }

private:
    static constexpr int kSlotBits = 12;
    struct Slot {
        COLORREF tag = 0;
        unsigned index = 0;
    };
    // A reference: the palette must outlive the cache, as target.palette does in ConvertDib.
    const std::vector<std::uint32_t>& palette_;
    std::vector<Slot> slots_ = std::vector<Slot>(std::size_t{1} << kSlotBits);
};

// Stores a palette index, as SetDibPixel does once it has found it.
void SetDibIndex(Dib& dib, int x, int y, unsigned index) {
    std::uint8_t* row = dib.Row(y);
    switch (dib.bits_per_pixel) {
        case 1: {
            // Bit 7 of a byte is the leftmost pixel, so x = 10 lands in byte 1 under mask 0x80 >>
            // 2 = 0x20.
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (x & 7));
            row[x >> 3] = static_cast<std::uint8_t>((index & 1) ? (row[x >> 3] | mask) : (row[x >> 3] & ~mask));
            break;
        }
        case 4: {
            std::uint8_t& byte = row[x >> 1];
            index &= 0x0F;
            // Even x takes the high nibble and odd x the low one; the other nibble is kept.
            byte = static_cast<std::uint8_t>((x & 1) ? ((byte & 0xF0) | index) : ((byte & 0x0F) | (index << 4)));
            break;
        }
        case 8: row[x] = static_cast<std::uint8_t>(index); break;
        // Depths above 8 bits hold no indices and are left untouched.
        default: break;
    }
}

bool KnownDepth(int bits_per_pixel) {
    switch (bits_per_pixel) {
        case 1:
        case 4:
        case 8:
        case 15:
        case 16:
        case 24:
        case 32: return true;
        default: return false;
    }
}

// What a header alone can get wrong: the depth and the size.
std::string HeaderProblem(int width, int height, int bits_per_pixel) {
    // The first problem found is returned, depth before size; an empty string means both pass.
    if (!KnownDepth(bits_per_pixel)) return std::to_string(bits_per_pixel) + " bits par pixel";
    if (width < 0 || height < 0 || width > host::max_frame_side || height > host::max_frame_side)
        return "taille de " + std::to_string(width) + " x " + std::to_string(height) + " pixels (de 0 à " +
               std::to_string(host::max_frame_side) + " de côté)";
    return "";
}

[[noreturn]] void Refuse(const std::string& problem) {
    throw std::invalid_argument("Image bitmap non valide : " + problem);
}

}  // namespace

std::string DibLayoutProblem(const Dib& dib) {
    std::string problem = HeaderProblem(dib.width, dib.height, dib.bits_per_pixel);
    if (!problem.empty()) return problem;
    // Depth 15 is stored in 16-bit words. The shortest row is rounded up to whole bytes: 3 pixels
    // at 1 bit need 1 byte, and 10 pixels at 24 bits need (240 + 7) / 8 = 30.
    const int storage_bits = dib.bits_per_pixel == 15 ? 16 : dib.bits_per_pixel;
    const long long row_bytes = (static_cast<long long>(dib.width) * storage_bits + 7) / 8;
    // A bitmap with no rows is not held to any stride.
    if (dib.height > 0 && dib.stride < row_bytes)
        return "lignes de " + std::to_string(dib.stride) + " octets pour " + std::to_string(dib.width) + " pixels de " +
               std::to_string(dib.bits_per_pixel) + " bits (" + std::to_string(row_bytes) + " au moins)";
    // Computed in 64 bits so stride times height does not overflow int; bytes beyond the last row
    // are allowed.
    const long long bytes = static_cast<long long>(dib.stride) * dib.height;
    if (static_cast<long long>(dib.bits.size()) < bytes)
        return std::to_string(dib.bits.size()) + " octets de pixels pour " + std::to_string(dib.height) +
               " lignes de " + std::to_string(dib.stride) + " octets (" + std::to_string(bytes) + " au moins)";
    // A palette shorter than the depth allows passes; GetDibPixel reads an index past its end as
    // black.
    if (dib.bits_per_pixel <= 8 && dib.palette.size() > (std::size_t{1} << dib.bits_per_pixel))
        return "palette de " + std::to_string(dib.palette.size()) + " couleurs pour " +
               std::to_string(dib.bits_per_pixel) + " bits par pixel (" + std::to_string(1 << dib.bits_per_pixel) +
               " au plus)";
    return "";
}

void CheckDibLayout(const Dib& dib) {
    const std::string problem = DibLayoutProblem(dib);
    if (!problem.empty()) Refuse(problem);
}

int Dib::StrideFor(int width, int bits_per_pixel) {
    const int storage_bits = bits_per_pixel == 15 ? 16 : bits_per_pixel;
    // Rows are rounded up to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 = 3
    // words, or 12 bytes.
    return ((width * storage_bits + 31) / 32) * 4;
}

Dib Dib::Make(int width, int height, int bits_per_pixel) {
    Dib dib;
    // Negative sides are clamped before the check, so only sides that are too long are refused.
    dib.width = width < 0 ? 0 : width;
    dib.height = height < 0 ? 0 : height;
    if (const std::string problem = HeaderProblem(dib.width, dib.height, bits_per_pixel); !problem.empty())
        Refuse(problem);
    dib.bits_per_pixel = bits_per_pixel;
    dib.stride = StrideFor(dib.width, bits_per_pixel);
    dib.bits.assign(static_cast<std::size_t>(dib.stride) * dib.height, 0);
    if (bits_per_pixel <= 8) {
        const int entries = 1 << bits_per_pixel;
        dib.palette.resize(entries);
        for (int i = 0; i < entries; ++i) {
            // A ramp from black to white. At 4 bits, entry i is i * 255 / 15, so entry 1 is 17 and
            // entry 15 is 255; at 1 bit the entries are 0 and 255.
            const std::uint32_t level = static_cast<std::uint32_t>(i * 255 / (entries - 1));
            dib.palette[i] = (level << 16) | (level << 8) | level;
        }
    }
    return dib;
}

COLORREF GetDibPixel(const Dib& dib, int x, int y) {
    // Bounds are the only check here; depth and buffer size are taken as already checked.
    if (!dib.Contains(x, y)) return CLR_INVALID;
    const std::uint8_t* row = dib.Row(y);
    switch (dib.bits_per_pixel) {
        case 1: {
            const unsigned index = (row[x >> 3] >> (7 - (x & 7))) & 1;
            // An index past the end of a short palette reads as black (0) instead of reading out
            // of range.
            return index < dib.palette.size() ? FromPaletteEntry(dib.palette[index]) : 0;
        }
        case 4: {
            const unsigned index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
            return index < dib.palette.size() ? FromPaletteEntry(dib.palette[index]) : 0;
        }
        case 8: {
            const unsigned index = row[x];
            return index < dib.palette.size() ? FromPaletteEntry(dib.palette[index]) : 0;
        }
        case 15: {
            // Words are little-endian, low byte first.
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            // In 5-5-5, red is bits 10-14, green 5-9 and blue 0-4; bit 15 is ignored.
            return Rgb(Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
        }
        case 16: {
            const unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            // In 5-6-5, red is bits 11-15, green bits 5-10 with six bits, and blue bits 0-4.
            return Rgb(Expand5((v >> 11) & 31), Expand6((v >> 5) & 63), Expand5(v & 31));
        }
        case 24: {
            const std::uint8_t* p = row + 3 * x;
            // Bytes are stored blue, green, red, so they are reversed into 0x00BBGGRR.
            return Rgb(p[2], p[1], p[0]);
        }
        case 32: {
            const std::uint8_t* p = row + 4 * x;
            return Rgb(p[2], p[1], p[0]);
        }
        default: return CLR_INVALID;
    }
}

void SetDibPixel(Dib& dib, int x, int y, COLORREF color) {
    if (!dib.Contains(x, y)) return;
    const unsigned r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    std::uint8_t* row = dib.Row(y);
    switch (dib.bits_per_pixel) {
        case 1:
        case 4:
        // Each write searches the whole palette; ConvertDib uses the cache instead for whole
        // pictures.
        case 8: SetDibIndex(dib, x, y, static_cast<unsigned>(NearestPaletteIndex(dib.palette, color))); break;
        case 15: {
            // Channels are truncated to their top bits, not rounded: 255 becomes 31, and 7 becomes
            // 0.
            const unsigned v = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
            row[2 * x] = static_cast<std::uint8_t>(v & 0xFF);
            row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
        case 16: {
            const unsigned v = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
            row[2 * x] = static_cast<std::uint8_t>(v & 0xFF);
            row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            break;
        }
        case 24: {
            std::uint8_t* p = row + 3 * x;
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
            break;
        }
        case 32: {
            std::uint8_t* p = row + 4 * x;
            p[0] = static_cast<std::uint8_t>(b);
            p[1] = static_cast<std::uint8_t>(g);
            p[2] = static_cast<std::uint8_t>(r);
            // The unused fourth byte is cleared on every write.
            p[3] = 0;
            break;
        }
        default: break;
    }
}

Dib ConvertDib(const Dib& source, int bits_per_pixel) {
    CheckDibLayout(source);
    // At the same depth the result is a copy of the source, palette included, with no pixel work.
    if (source.bits_per_pixel == bits_per_pixel) return source;
    Dib target = Dib::Make(source.width, source.height, bits_per_pixel);
    // Between palette depths, a source palette that fits overwrites the start of the grey ramp, so
    // the nearest search finds its colours exactly. A larger palette leaves the ramp, and colours
    // are matched against it.
    if (bits_per_pixel <= 8 && source.bits_per_pixel <= 8 && source.palette.size() <= target.palette.size()) {
        std::copy(source.palette.begin(), source.palette.end(), target.palette.begin());
    }
    if (bits_per_pixel == 24) {
        // The hot path: every camera frame that is not already 24 bits.
        for (int y = 0; y < source.height; ++y) {
            std::uint8_t* out = target.Row(y);
            for (int x = 0; x < source.width; ++x, out += 3) {
                const COLORREF c = GetDibPixel(source, x, y);
                // c is 0x00BBGGRR, so shifting by 16 puts blue into byte 0 as the 24-bit layout
                // wants.
                out[0] = static_cast<std::uint8_t>(c >> 16);
                out[1] = static_cast<std::uint8_t>(c >> 8);
                out[2] = static_cast<std::uint8_t>(c);
            }
        }
        return target;
    }
    if (bits_per_pixel <= 8) {
        // One cache serves the whole picture and is keyed on the target's palette.
        NearestIndexCache nearest(target.palette);
        for (int y = 0; y < source.height; ++y)
            for (int x = 0; x < source.width; ++x) SetDibIndex(target, x, y, nearest(GetDibPixel(source, x, y)));
        return target;
    }
    // The 15-, 16- and 32-bit targets go pixel by pixel through SetDibPixel; Make has already
    // refused any unknown depth.
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) SetDibPixel(target, x, y, GetDibPixel(source, x, y));
    return target;
}

}  // namespace win
