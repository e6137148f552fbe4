#include "platform/host/storm_camera.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace host {
namespace {

// Time is cut into slots; each slot holds at most one flash, starting early
// enough in the slot to end inside it. Any instant therefore depends on one
// slot only, which keeps the picture a pure function of the time.
constexpr std::int64_t slot_ms = 2000;
constexpr int flash_chance_per_mille = 450;  // one flash every ~4.4 s on average
constexpr int latest_start_ms = 1200;        // flashes last at most 640 ms
constexpr int full_intensity = 256;

constexpr std::uint64_t mix64(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

constexpr std::uint64_t hash2(std::uint64_t a, std::uint64_t b) { return mix64(mix64(a) ^ b); }

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() { return mix64(state_ += 0x632be59bd9b4e019ull); }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

inline std::uint8_t clamp8(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// One return stroke: full brightness for `plateau` ms, then a linear fade.
struct Stroke {
    int start = 0;
    int plateau = 0;
    int decay = 0;
    int peak = 0;
};

struct Flash {
    bool present = false;
    std::int64_t start_ms = 0;
    int stroke_count = 0;
    std::array<Stroke, 4> strokes{};
    std::uint64_t bolt_seed = 0;

    // 0 (dark) .. full_intensity.
    int intensity(std::int64_t now_ms) const {
        if (!present) return 0;
        const std::int64_t dt = now_ms - start_ms;
        int level = 0;
        for (int i = 0; i < stroke_count; ++i) {
            const Stroke& s = strokes[static_cast<std::size_t>(i)];
            const std::int64_t d = dt - s.start;
            if (d < 0) continue;
            if (d < s.plateau) {
                level = std::max(level, s.peak);
            } else if (d < s.plateau + s.decay) {
                level = std::max(level, static_cast<int>(s.peak * (s.plateau + s.decay - d) / s.decay));
            }
        }
        return level;
    }
};

Flash flash_in_slot(std::uint32_t seed, std::int64_t slot) {
    Rng rng(hash2(hash2(seed, 0x5107), static_cast<std::uint64_t>(slot)));
    Flash f;
    f.present = rng.below(1000) < flash_chance_per_mille;
    f.start_ms = slot * slot_ms + rng.below(latest_start_ms);
    f.stroke_count = 1 + rng.below(4);
    // The first stroke holds full brightness longer than a 24 fps frame
    // period, so a camera polled at that rate always sees the peak.
    f.strokes[0] = Stroke{0, 45 + rng.below(35), 60 + rng.below(80), full_intensity};
    for (int i = 1; i < f.stroke_count; ++i) {
        const Stroke& prev = f.strokes[static_cast<std::size_t>(i - 1)];
        f.strokes[static_cast<std::size_t>(i)] =
            Stroke{prev.start + 60 + rng.below(100), 10 + rng.below(30), 40 + rng.below(80), 110 + rng.below(147)};
    }
    f.bolt_seed = rng.next();
    return f;
}

// Smooth value noise: random values on a lattice, blended with a smoothstep.
class ValueNoise {
public:
    ValueNoise(std::uint64_t seed, double cell_x, double cell_y, int width, int height)
        : cell_x_(cell_x), cell_y_(cell_y) {
        columns_ = static_cast<int>(width / cell_x) + 3;
        rows_ = static_cast<int>(height / cell_y) + 3;
        Rng rng(seed);
        values_.resize(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_));
        for (float& v : values_) v = static_cast<float>(rng.unit());
    }

    float at(double x, double y) const {
        const double fx = x / cell_x_;
        const double fy = y / cell_y_;
        const int ix = static_cast<int>(fx);
        const int iy = static_cast<int>(fy);
        const double tx = smooth(fx - ix);
        const double ty = smooth(fy - iy);
        const double top = lerp(value(ix, iy), value(ix + 1, iy), tx);
        const double bottom = lerp(value(ix, iy + 1), value(ix + 1, iy + 1), tx);
        return static_cast<float>(lerp(top, bottom, ty));
    }

private:
    static double smooth(double t) { return t * t * (3.0 - 2.0 * t); }
    static double lerp(double a, double b, double t) { return a + (b - a) * t; }
    double value(int x, int y) const {
        return values_[static_cast<std::size_t>(std::min(y, rows_ - 1)) * static_cast<std::size_t>(columns_) +
                       static_cast<std::size_t>(std::min(x, columns_ - 1))];
    }

    double cell_x_;
    double cell_y_;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<float> values_;
};

struct Rgb {
    double b, g, r;
};

Rgb mix(const Rgb& a, const Rgb& c, double t) {
    return {a.b + (c.b - a.b) * t, a.g + (c.g - a.g) * t, a.r + (c.r - a.r) * t};
}

// Quiet night colours (lit from below by distant town lights) and the same
// scene during a flash, blue, green, red.
constexpr Rgb clear_top{26, 14, 9};
constexpr Rgb clear_horizon{40, 28, 24};
constexpr Rgb cloud_top{44, 38, 36};
constexpr Rgb cloud_horizon{58, 50, 50};
constexpr Rgb ground_quiet{9, 10, 7};
constexpr Rgb clear_lit{240, 215, 210};
constexpr Rgb cloud_lit{255, 252, 248};
constexpr Rgb ground_lit{110, 118, 122};

struct Segment {
    int x0, y0, x1, y1;
    int half_width;  // core half width in pixels
};

class StormCamera final : public Camera {
public:
    StormCamera(int width, int height, std::uint32_t seed) : width_(width), height_(height), seed_(seed) {
        build_scene();
    }

    bool grab(std::int64_t now_ms, Frame& out) override {
        const std::int64_t slot = floor_div(now_ms, slot_ms);
        const Flash flash = flash_in_slot(seed_, slot);
        const int level = flash.intensity(now_ms);

        out.shape(width_, height_);
        const std::uint64_t noise_seed = hash2(hash2(seed_, 0x4015e), static_cast<std::uint64_t>(now_ms));
        if (level == 0) {
            render_quiet(noise_seed, out);
        } else {
            prepare_bolt(slot, flash.bolt_seed);
            render_lit(noise_seed, level, out);
            draw_bolt(level, out);
        }
        return true;
    }

    std::string describe() const override {
        return "storm " + std::to_string(width_) + "x" + std::to_string(height_) + " seed " + std::to_string(seed_);
    }

private:
    std::size_t index(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 3;
    }

    // The cloud layer is the costly part, so it is made once per camera.
    void build_scene() {
        const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        base_.resize(pixels * 3);
        lit_.resize(pixels * 3);

        // The skyline: low hills along the bottom of the picture.
        const double span = std::max(width_, height_);
        const ValueNoise hills(hash2(seed_, 1), std::max(1.0, width_ / 5.0), 1.0, width_, 1);
        const ValueNoise bumps(hash2(seed_, 2), std::max(1.0, width_ / 40.0), 1.0, width_, 1);
        horizon_.resize(static_cast<std::size_t>(width_));
        for (int x = 0; x < width_; ++x) {
            const double level = 0.905 + 0.045 * (hills.at(x, 0) - 0.5) + 0.012 * (bumps.at(x, 0) - 0.5);
            horizon_[static_cast<std::size_t>(x)] = static_cast<int>(level * height_);
        }

        // Clouds: a few octaves of noise, stretched sideways like a storm deck.
        std::vector<ValueNoise> octaves;
        std::vector<double> weights;
        double cell = span / 2.5;
        double weight = 1.0;
        double total = 0.0;
        for (int o = 0; o < 5; ++o) {
            octaves.emplace_back(hash2(seed_, 10 + static_cast<std::uint64_t>(o)), std::max(1.0, cell * 1.6),
                                 std::max(1.0, cell), width_, height_);
            weights.push_back(weight);
            total += weight;
            cell /= 2.0;
            weight *= 0.5;
        }

        for (int y = 0; y < height_; ++y) {
            const double down = height_ > 1 ? static_cast<double>(y) / (height_ - 1) : 0.0;
            const Rgb clear = mix(clear_top, clear_horizon, down);
            const Rgb cloud = mix(cloud_top, cloud_horizon, down);
            for (int x = 0; x < width_; ++x) {
                Rgb quiet;
                Rgb lit;
                if (y >= horizon_[static_cast<std::size_t>(x)]) {
                    quiet = ground_quiet;
                    lit = ground_lit;
                } else {
                    double density = 0.0;
                    for (std::size_t o = 0; o < octaves.size(); ++o)
                        density += weights[o] * octaves[o].at(x + 0.5, y + 0.5);
                    density = density / total + 0.08 * (1.0 - down);
                    double cover = std::clamp((density - 0.40) / 0.22, 0.0, 1.0);
                    cover = cover * cover * (3.0 - 2.0 * cover);
                    quiet = mix(clear, cloud, cover);
                    lit = mix(clear_lit, cloud_lit, cover);
                }
                put(base_, x, y, quiet);
                put(lit_, x, y, lit);
            }
        }

        // A few stars where the sky is clear.
        Rng rng(hash2(seed_, 3));
        const std::size_t stars = pixels / 1500;
        for (std::size_t i = 0; i < stars; ++i) {
            const int x = rng.below(width_);
            const int y = rng.below(height_);
            const std::size_t at = index(x, y);
            if (y >= horizon_[static_cast<std::size_t>(x)] || base_[at + 2] > clear_horizon.r + 4) continue;
            const double shine = 90 + rng.below(110);
            put(base_, x, y, Rgb{shine, shine, shine * 0.92});
        }

        // A flash never darkens a pixel, however bright it was before.
        for (std::size_t i = 0; i < lit_.size(); ++i) lit_[i] = std::max(lit_[i], base_[i]);
    }

    void put(std::vector<std::uint8_t>& image, int x, int y, const Rgb& c) const {
        const std::size_t at = index(x, y);
        image[at] = clamp8(static_cast<int>(std::lround(c.b)));
        image[at + 1] = clamp8(static_cast<int>(std::lround(c.g)));
        image[at + 2] = clamp8(static_cast<int>(std::lround(c.r)));
    }

    // Sensor noise: independent small offsets per byte, zero-centred, from a
    // xorshift generator seeded per frame. Pixels are done in fixed-size
    // blocks so the compiler turns the inner loops into vector code.
    static constexpr std::size_t block = 64;

    // Four generators side by side, as their steps do not wait on each other.
    class NoiseStream {
    public:
        explicit NoiseStream(std::uint64_t seed) {
            for (std::uint64_t& s : state_) s = mix64(seed += 0x9e3779b97f4a7c15ull) | 1;
        }
        void fill(std::uint8_t (&bytes)[block]) {
            for (std::size_t i = 0; i < block; i += sizeof state_) {
                for (std::uint64_t& s : state_) {
                    s ^= s << 13;
                    s ^= s >> 7;
                    s ^= s << 17;
                }
                std::memcpy(bytes + i, state_, sizeof state_);
            }
        }

    private:
        std::uint64_t state_[4];
    };

    // Two 3-bit numbers summed: a triangular spread of -7..7.
    static int noise_of(std::uint8_t random) { return (random & 7) + ((random >> 3) & 7) - 7; }

    // The scene and the noise run through the picture block by block as if
    // its rows had no padding, so a frame is the same whatever its stride.
    // The blocks that lie in one row are written there by `kernel(at, n,
    // random, out)`; one that straddles two rows, and the last, go through
    // `spill`.
    template <typename Kernel>
    void render(std::uint64_t noise_seed, Frame& frame, Kernel kernel) const {
        const std::size_t size = base_.size();
        const std::size_t stride = frame.stride();
        // Rows without padding are written as one.
        const std::size_t row_bytes = stride == this->row_bytes() ? size : this->row_bytes();
        std::uint8_t* row = frame.bgr.data();
        std::size_t column = 0;  // where in `row` the next byte goes
        NoiseStream noise(noise_seed);
        std::uint8_t random[block];
        std::uint8_t spill[block];
        for (std::size_t at = 0; at < size;) {
            const std::size_t whole = std::min((row_bytes - column) / block, (size - at) / block);
            for (std::size_t b = 0; b < whole; ++b, at += block, column += block) {
                noise.fill(random);
                kernel(at, block, random, row + column);
            }
            if (at == size) break;
            std::size_t n = 0;
            if (column < row_bytes) {
                noise.fill(random);
                n = std::min(block, size - at);
                kernel(at, n, random, spill);
            }
            for (std::size_t done = 0;;) {
                const std::size_t part = std::min(n - done, row_bytes - column);
                std::memcpy(row + column, spill + done, part);
                done += part;
                column += part;
                if (column == row_bytes) {
                    column = 0;
                    row += stride;
                }
                if (done == n) break;
            }
            at += n;
        }
    }

    std::size_t row_bytes() const { return static_cast<std::size_t>(width_) * 3; }

    // One block of the quiet sky: `n` bytes, `block` but for the last. The
    // pointers are parameters so that the compiler knows they do not overlap
    // and turns the loop into vector code.
    static void quiet_block(const std::uint8_t* __restrict base, const std::uint8_t* __restrict random,
                            std::uint8_t* __restrict out, std::size_t n) {
        if (n == block) {
            for (std::size_t k = 0; k < block; ++k) out[k] = clamp8(base[k] + noise_of(random[k]));
        } else {
            for (std::size_t k = 0; k < n; ++k) out[k] = clamp8(base[k] + noise_of(random[k]));
        }
    }

    void render_quiet(std::uint64_t noise_seed, Frame& frame) const {
        render(noise_seed, frame, [this](std::size_t at, std::size_t n, const std::uint8_t* random, std::uint8_t* out) {
            quiet_block(base_.data() + at, random, out, n);
        });
    }

    // `level` 0..full_intensity blends the quiet sky into the lit one. The
    // arithmetic stays within 16 bits so it runs eight or sixteen bytes at a
    // time.
    static void lit_block(const std::uint8_t* __restrict base, const std::uint8_t* __restrict rise,
                          const std::uint8_t* __restrict random, std::uint16_t weight, std::uint8_t* __restrict out,
                          std::size_t n) {
        auto pixel = [weight](std::uint8_t b, std::uint8_t r, std::uint8_t noise) {
            // Both factors are at most 255, so the product fits 16 bits.
            const auto product = static_cast<std::uint16_t>(r * weight);
            const auto lifted = static_cast<std::uint16_t>(product >> 8);
            return clamp8(static_cast<std::int16_t>(b + lifted + noise_of(noise)));
        };
        if (n == block) {
            for (std::size_t k = 0; k < block; ++k) out[k] = pixel(base[k], rise[k], random[k]);
        } else {
            for (std::size_t k = 0; k < n; ++k) out[k] = pixel(base[k], rise[k], random[k]);
        }
    }

    void render_lit(std::uint64_t noise_seed, int level, Frame& frame) const {
        const auto weight = static_cast<std::uint16_t>(std::min(level, 255));
        render(noise_seed, frame,
               [this, weight](std::size_t at, std::size_t n, const std::uint8_t* random, std::uint8_t* out) {
                   lit_block(base_.data() + at, flash_rise_.data() + at, random, weight, out, n);
               });
    }

    // The bolt of the flash in `slot`: a jagged channel from the top of the
    // picture to the skyline, with a few side branches. Made once per flash.
    void prepare_bolt(std::int64_t slot, std::uint64_t bolt_seed) {
        if (bolt_ready_ && bolt_slot_ == slot) return;
        bolt_ready_ = true;
        bolt_slot_ = slot;
        segments_.clear();

        Rng rng(bolt_seed);
        const int core = width_ / 960;
        const double step = std::max(2.0, height_ / 64.0);
        auto ground_at = [&](double x) {
            return horizon_[static_cast<std::size_t>(std::clamp(static_cast<int>(x), 0, width_ - 1))];
        };
        auto clamp_x = [&](double x) { return std::clamp(x, 0.0, static_cast<double>(width_ - 1)); };

        std::vector<std::pair<double, double>> trunk;
        double x = width_ * (0.2 + 0.6 * rng.unit());
        double y = 0.0;
        double drift = (rng.unit() - 0.5) * 0.6;
        trunk.emplace_back(x, y);
        while (y < ground_at(x)) {
            y = std::min(y + step * (0.5 + rng.unit()), static_cast<double>(ground_at(x)));
            x = clamp_x(x + (rng.unit() - 0.5 + drift) * step * 2.2);
            trunk.emplace_back(x, y);
        }
        for (std::size_t i = 1; i < trunk.size(); ++i) add_segment(trunk[i - 1], trunk[i], core);

        const int branches = 2 + rng.below(4);
        for (int b = 0; b < branches && trunk.size() > 2; ++b) {
            const std::size_t from = static_cast<std::size_t>(rng.below(static_cast<int>(trunk.size() * 7 / 10) + 1));
            auto [bx, by] = trunk[std::min(from, trunk.size() - 1)];
            const double side = rng.below(2) == 0 ? -1.0 : 1.0;
            const int length = 8 + rng.below(18);
            for (int i = 0; i < length; ++i) {
                const double nx = clamp_x(bx + side * step * (0.3 + 0.8 * rng.unit()));
                const double ny = by + step * (0.3 + 0.5 * rng.unit());
                if (ny >= ground_at(nx)) break;
                add_segment({bx, by}, {nx, ny}, std::max(0, core - 1));
                bx = nx;
                by = ny;
            }
        }

        // The clouds nearest the channel light up most.
        std::vector<int> glow(static_cast<std::size_t>(width_));
        const double reach = std::max(1.0, width_ * 0.25);
        const double centre = trunk[trunk.size() / 2].first;
        for (int gx = 0; gx < width_; ++gx) {
            const double d = (gx - centre) / reach;
            glow[static_cast<std::size_t>(gx)] = static_cast<int>(std::lround(40.0 * std::exp(-d * d)));
        }
        flash_rise_.resize(lit_.size());
        std::size_t at = 0;
        for (int py = 0; py < height_; ++py)
            for (int px = 0; px < width_; ++px)
                for (int c = 0; c < 3; ++c, ++at)
                    flash_rise_[at] =
                        static_cast<std::uint8_t>(clamp8(lit_[at] + glow[static_cast<std::size_t>(px)]) - base_[at]);
    }

    void add_segment(std::pair<double, double> a, std::pair<double, double> b, int half_width) {
        segments_.push_back(Segment{static_cast<int>(std::lround(a.first)), static_cast<int>(std::lround(a.second)),
                                    static_cast<int>(std::lround(b.first)), static_cast<int>(std::lround(b.second)),
                                    half_width});
    }

    // The channel is white-hot whenever current flows; its halo follows the
    // stroke's brightness.
    void draw_bolt(int level, Frame& out) const {
        const std::size_t stride = out.stride();
        const int halo = 2 + width_ / 200;
        const int halo_peak = 20 + (level * 60 >> 8);
        for (const Segment& s : segments_) {
            const int dx = s.x1 - s.x0;
            const int dy = s.y1 - s.y0;
            const int steps = std::max({std::abs(dx), std::abs(dy), 1});
            const bool steep = std::abs(dy) >= std::abs(dx);
            const int reach = s.half_width + halo;
            for (int i = 0; i <= steps; ++i) {
                const int cx = s.x0 + (dx * i + (dx >= 0 ? steps / 2 : -steps / 2)) / steps;
                const int cy = s.y0 + (dy * i + (dy >= 0 ? steps / 2 : -steps / 2)) / steps;
                for (int o = -reach; o <= reach; ++o) {
                    const int px = steep ? cx + o : cx;
                    const int py = steep ? cy : cy + o;
                    if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
                    const int distance = std::abs(o) - s.half_width;
                    std::uint8_t* p = out.bgr.data() + static_cast<std::size_t>(py) * stride +
                                      static_cast<std::size_t>(px) * 3;
                    if (distance <= 0) {
                        p[0] = 255;
                        p[1] = std::max<std::uint8_t>(p[1], 252);
                        p[2] = std::max<std::uint8_t>(p[2], 246);
                    } else {
                        // The halo brightens what is behind it, fading outwards.
                        const int v = halo_peak * (halo + 1 - distance) / (halo + 1);
                        p[0] = clamp8(p[0] + v);
                        p[1] = clamp8(p[1] + v * 215 / 255);
                        p[2] = clamp8(p[2] + v * 205 / 255);
                    }
                }
            }
        }
    }

    int width_;
    int height_;
    std::uint32_t seed_;
    std::vector<std::uint8_t> base_;
    std::vector<std::uint8_t> lit_;
    std::vector<int> horizon_;  // first ground row per column

    bool bolt_ready_ = false;
    std::int64_t bolt_slot_ = 0;
    std::vector<Segment> segments_;
    std::vector<std::uint8_t> flash_rise_;  // how much a full flash adds, glow around this bolt included
};

}  // namespace

std::unique_ptr<Camera> open_storm_camera(int width, int height, std::uint32_t seed) {
    return std::make_unique<StormCamera>(width, height, seed);
}

}  // namespace host
