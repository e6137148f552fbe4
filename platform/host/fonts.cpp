/*
 * Opens screen faces for the emulated desktop and draws text with them as one-bit masks.
 * Font::open goes through one process-wide font_registry, which caches a freetype_font per
 * lower-cased family, clamped size, boldness and density. It tries the bundled classic file first
 * and asks fontconfig for the nearest face when that file is missing or unreadable. Each font
 * works out its line metrics once, then renders glyphs lazily into its own cache under a mutex,
 * applying synthetic bold and then bitmap magnification.
 */
#include "platform/host/fonts.h"

#include "platform/host/utf8.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <sys/stat.h>
#include <tuple>
#include <unordered_map>

namespace host {
namespace {

// Where Debian's fonts-wine package puts the classic faces.
constexpr const char* wine_font_dir = "/usr/share/wine/fonts/";

// One row of the lookup table: a lower-case family and a weight mapped to a file name under
// wine_font_dir.
struct known_face {
    const char* family;  // lower case
    bool bold;
    const char* file;
};

// A bold request for a face without a bold file is emboldened when drawn.
constexpr known_face known_faces[] = {
    {"tahoma", false, "tahoma.ttf"},
    {"tahoma", true, "tahomabd.ttf"},
    {"ms sans serif", false, "ms_sans_serif.ttf"},
    {"ms sans serif", true, "ms_sans_serif.ttf"},
    {"system", false, "system.ttf"},
    {"system", true, "system.ttf"},
};

// Folds only ASCII letters; other bytes, UTF-8 sequences included, pass through, so family keys
// compare case-insensitively only in ASCII.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where a face lives: its file, the face index inside that file, and whether it comes from a
// family other than the one asked.
struct face_file {
    std::string path;
    int index = 0;
    bool substitute = false;
};

// Returns the first entry whose family and weight match and whose file exists as a regular file;
// an empty string means the family is not bundled.
std::string known_path(const std::string& family, bool bold) {
    const std::string key = lower(family);
    for (const known_face& k : known_faces) {
        if (key == k.family && bold == k.bold) {
            const std::string path = std::string(wine_font_dir) + k.file;
            if (is_file(path)) return path;
        }
    }
    return {};
}

// fontconfig's best face for the family; it always answers with some face
// while any is installed.
face_file fontconfig_match(const std::string& family, bool bold) {
    if (!FcInit()) throw std::runtime_error("fonts: fontconfig cannot be initialised");
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // The configuration and default substitutions are applied to the pattern before FcFontMatch,
    // so the match sees a complete request.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    face_file out;
    if (match != nullptr) {
        FcChar8* file = nullptr;
        FcChar8* matched_family = nullptr;
        // The strings fontconfig returns belong to match, so the path is copied into out before
        // match is destroyed below; a missing index leaves 0, the file's first face.
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) out.path = reinterpret_cast<char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
        // Any answer from a family that differs from the one asked, ignoring ASCII case, is marked
        // as a substitute.
        const bool same_family = FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
                                 lower(reinterpret_cast<char*>(matched_family)) == lower(family);
        out.substitute = !same_family;
        FcPatternDestroy(match);
    }
    if (out.path.empty()) throw std::runtime_error("fonts: no face installed for \"" + family + "\" nor any other");
    return out;
}

// A rendered glyph in device pixels, after any emboldening and magnification; a glyph with no ink
// still carries its advance.
struct glyph {
    int advance = 0;
    int left = 0;  // ink offset from the pen
    int top = 0;   // rows of ink above the baseline
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> ink;  // width * rows, 0 or 1
};

// Fonts may outlive the registry (static objects elsewhere), so each keeps
// the library alive.
using shared_library = std::shared_ptr<FT_LibraryRec_>;

class freetype_font final : public Font {
public:
    // Throws std::runtime_error when FreeType cannot open the face, which the registry uses to
    // fall back to fontconfig.
    freetype_font(shared_library library, const face_file& source, int pixel_height, bool bold, int density)
        : library_(std::move(library)), file_(source.path), substitute_(source.substitute) {
        if (FT_New_Face(library_.get(), file_.c_str(), source.index, &face_) != 0)
            throw std::runtime_error("fonts: cannot read the face in " + file_);
        // Synthetic bold applies only when bold is asked and the face is not itself flagged bold,
        // so a real bold file is not thickened twice.
        embolden_ = bold && (face_->style_flags & FT_STYLE_FLAG_BOLD) == 0;
        double ppem = pixel_height;
        if (FT_IS_SCALABLE(face_)) {
            // A face's own bitmaps for this size, when it has them, are used
            // by FreeType in place of the outlines.
            FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixel_height));
        } else {
            // A face made of bitmaps was drawn for 96 dots per inch. A denser
            // screen has the same face drawn larger: the bitmaps for the
            // height asked at 96, magnified by the density.
            if (density != 96) magnify_ = density / 96.0;
            // E.g. density 144 gives magnify_ 1.5, and a request for 16 pixels picks the strike
            // nearest lround(16 / 1.5) = 11 pixels, whose metrics and glyphs are then scaled by
            // 1.5.
            const int strike = nearest_strike(static_cast<int>(std::lround(pixel_height / magnify_)));
            FT_Select_Size(face_, strike);
            // y_ppem is 26.6 fixed point, so dividing by 64 gives the strike's real pixels per em
            // for the metric scaling below.
            ppem = face_->available_sizes[strike].y_ppem / 64.0;
        }
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        // The OS/2 win ascent and descent, scaled from font units to pixels, give the line height;
        // e.g. at 11 pixels per em with 2048 units, 2000 and 500 units become lround(10.74) = 11
        // and lround(2.69) = 3.
        if (os2 != nullptr && face_->units_per_EM > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
            ascent_ = static_cast<int>(std::lround(os2->usWinAscent * ppem / face_->units_per_EM));
            descent_ = static_cast<int>(std::lround(os2->usWinDescent * ppem / face_->units_per_EM));
        } else {
            // FreeType's size metrics are 26.6 fixed point; adding 63 before the shift rounds up
            // to whole pixels.
            ascent_ = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
            descent_ = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
        }
        ascent_ = magnified(ascent_);
        descent_ = magnified(descent_);
    }
    ~freetype_font() override { FT_Done_Face(face_); }
    freetype_font(const freetype_font&) = delete;
    freetype_font& operator=(const freetype_font&) = delete;

    const std::string& file() const override { return file_; }
    bool is_substitute() const override { return substitute_; }
    int ascent() const override { return ascent_; }
    int descent() const override { return descent_; }

    // Locked because glyph_of fills the shared cache even from these const calls.
    int text_width(std::string_view utf8) const override {
        std::lock_guard lock(mutex_);
        int width = 0;
        for (char32_t c : decode_utf8(utf8)) width += glyph_of(c).advance;
        return width;
    }

    // First the summed advances set the mask width, then each glyph's ink is copied at the pen
    // with the baseline at row ascent_; ink above the ascent, below the descent, before the first
    // pen or past the last advance is clipped.
    TextMask render(std::string_view utf8) const override {
        std::lock_guard lock(mutex_);
        const std::u32string text = decode_utf8(utf8);
        TextMask mask;
        for (char32_t c : text) mask.width += glyph_of(c).advance;
        mask.height = ascent_ + descent_;
        mask.ascent = ascent_;
        mask.ink.assign(static_cast<std::size_t>(mask.width) * mask.height, 0);
        int pen = 0;
        for (char32_t c : text) {
            // The reference stays valid while later glyphs are inserted, since unordered_map
            // rehashing does not move elements.
            const glyph& g = glyph_of(c);
            for (int y = 0; y < g.rows; ++y) {
                // Glyph row y lies top - y pixels above the baseline; e.g. ascent 11 and top 8 put
                // its first row at mask row 3.
                const int my = ascent_ - g.top + y;
                if (my < 0 || my >= mask.height) continue;
                for (int x = 0; x < g.width; ++x) {
                    const int mx = pen + g.left + x;
                    if (mx < 0 || mx >= mask.width || !g.ink[static_cast<std::size_t>(y) * g.width + x]) continue;
                    mask.ink[static_cast<std::size_t>(my) * mask.width + mx] = 1;
                }
            }
            pen += g.advance;
        }
        return mask;
    }

private:
    // Picks the strike whose y_ppem is closest to pixel_height, comparing both in 64ths; a tie
    // keeps the earlier strike.
    int nearest_strike(int pixel_height) const {
        int best = 0;
        for (int i = 1; i < face_->num_fixed_sizes; ++i) {
            const auto distance = [&](int s) { return std::abs(face_->available_sizes[s].y_ppem - pixel_height * 64); };
            if (distance(i) < distance(best)) best = i;
        }
        return best;
    }

    // Callers must hold mutex_. A glyph that fails to load is cached empty with zero advance, so
    // it draws nothing and is not retried.
    const glyph& glyph_of(char32_t c) const {
        const auto cached = glyphs_.find(c);
        if (cached != glyphs_.end()) return cached->second;
        glyph g;
        // Hinted one-bit outlines come out as crisp as the classic screen
        // faces; unhinted ones lose strokes at these sizes.
        const FT_UInt index = FT_Get_Char_Index(face_, c);
        if (FT_Load_Glyph(face_, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            const FT_GlyphSlot slot = face_->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            // The advance is 26.6 fixed point; adding 32 before the shift rounds to the nearest
            // pixel.
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bitmap.width);
            g.rows = static_cast<int>(bitmap.rows);
            g.ink.assign(static_cast<std::size_t>(g.width) * g.rows, 0);
            for (int y = 0; y < g.rows; ++y) {
                const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
                for (int x = 0; x < g.width; ++x) {
                    // Mono bitmaps pack eight pixels per byte, most significant bit first; any
                    // other pixel mode counts as ink from half intensity up.
                    const bool on = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) != 0
                                                                            : row[x] >= 128;
                    g.ink[static_cast<std::size_t>(y) * g.width + x] = on ? 1 : 0;
                }
            }
            // Emboldening comes before magnifying, so the extra column is magnified too: an
            // advance of 7 becomes 8 and then 12 at 1.5.
            if (embolden_) embolden(g);
            if (magnify_ != 1.0) magnify(g);
        }
        return glyphs_.emplace(c, std::move(g)).first->second;
    }

    int magnified(int v) const { return static_cast<int>(std::lround(v * magnify_)); }

    // Each pixel of the bitmap as the block it covers at the magnified size.
    void magnify(glyph& g) const {
        // Nearest-neighbour scaling: destination x reads source x / magnify_, clamped to the last
        // column; a width of 5 at 1.5 becomes 8, and x = 7 reads column 4.
        const int width = magnified(g.width), rows = magnified(g.rows);
        std::vector<std::uint8_t> ink(static_cast<std::size_t>(width) * rows, 0);
        for (int y = 0; y < rows; ++y) {
            const int from_y = std::min(g.rows - 1, static_cast<int>(y / magnify_));
            for (int x = 0; x < width; ++x) {
                const int from_x = std::min(g.width - 1, static_cast<int>(x / magnify_));
                ink[static_cast<std::size_t>(y) * width + x] =
                    g.ink[static_cast<std::size_t>(from_y) * g.width + from_x];
            }
        }
        g.advance = magnified(g.advance);
        g.left = magnified(g.left);
        g.top = magnified(g.top);
        g.width = width;
        g.rows = rows;
        g.ink = std::move(ink);
    }

    // The desktop's synthetic bold: the ink once more one pixel to the
    // right, and the advance one wider.
    static void embolden(glyph& g) {
        if (g.advance > 0) ++g.advance;
        if (g.width == 0) return;
        // Each ink pixel sets itself and its right neighbour in a bitmap one column wider, so a
        // one-pixel stem becomes two.
        std::vector<std::uint8_t> wide(static_cast<std::size_t>(g.width + 1) * g.rows, 0);
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                if (!g.ink[static_cast<std::size_t>(y) * g.width + x]) continue;
                wide[static_cast<std::size_t>(y) * (g.width + 1) + x] = 1;
                wide[static_cast<std::size_t>(y) * (g.width + 1) + x + 1] = 1;
            }
        }
        ++g.width;
        g.ink = std::move(wide);
    }

    shared_library library_;
    std::string file_;
    bool substitute_ = false;
    bool embolden_ = false;
    FT_Face face_ = nullptr;
    double magnify_ = 1.0;
    int ascent_ = 0;
    int descent_ = 0;
    mutable std::mutex mutex_;
    mutable std::unordered_map<char32_t, glyph> glyphs_;
};

class font_registry {
public:
    // Every font gets a copy of this handle, so FT_Done_FreeType runs only once the registry and
    // all its fonts are gone.
    font_registry() {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("fonts: FreeType cannot be initialised");
        library_ = shared_library(library, FT_Done_FreeType);
    }

    // Arguments are clamped before the key is built, so out-of-range requests share the nearest
    // entry; holding the lock through construction gives concurrent opens of one key the same
    // object.
    std::shared_ptr<const Font> open(const std::string& family, int pixel_height, bool bold, int density) {
        pixel_height = std::clamp(pixel_height, 1, 1000);
        density = std::clamp(density, 24, 960);
        std::lock_guard lock(mutex_);
        auto key = std::make_tuple(lower(family), pixel_height, bold, density);
        const auto found = fonts_.find(key);
        if (found != fonts_.end()) return found->second;
        std::shared_ptr<const Font> font;
        face_file source;
        source.path = known_path(family, bold);
        if (!source.path.empty()) {
            try {
                font = std::make_shared<const freetype_font>(library_, source, pixel_height, bold, density);
            } catch (const std::runtime_error&) {
                // A damaged file: fall back as if it were missing.
            }
        }
        // Errors from fontconfig_match or from this constructor reach the caller with nothing
        // cached, so a later call tries again.
        if (font == nullptr)
            font = std::make_shared<const freetype_font>(library_, fontconfig_match(family, bold), pixel_height, bold,
                                                         density);
        fonts_.emplace(std::move(key), font);
        return font;
    }

private:
    shared_library library_;
    std::mutex mutex_;
    std::map<std::tuple<std::string, int, bool, int>, std::shared_ptr<const Font>> fonts_;
};

}  // namespace

std::shared_ptr<const Font> Font::open(const std::string& family, int pixel_height, bool bold, int density) {
    // Built on first use with thread-safe static initialisation and shared by every caller.
    static font_registry registry;
    return registry.open(family, pixel_height, bold, density);
}

}  // namespace host
