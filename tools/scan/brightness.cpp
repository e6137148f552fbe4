/*
 * Measures how bright a region of a picture is, as a percentage between a black and a white level.
 * luma_level sums a decoder's 8- or 16-bit luma plane, while bgr_level weights BGR pixels into
 * luma. Both can step over rows, and bgr_level over columns too; they divide by the count that
 * lines_taken gives for those steps. 8-bit rows are summed by whichever byte summer is picked once
 * at run time. stored_region maps a region given in turned coordinates onto the plane as it is
 * stored.
 */
#include "tools/scan/brightness.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scan {
namespace {

// The sum of `n` bytes by sums of absolute differences from zero, sixteen
// bytes at a time with SSE2, thirty-two with AVX2 where the processor has
// it. A 4K frame's plane mostly comes from memory rather than cache; the
// wider loads still take a sixth off its time.
#if defined(__x86_64__)
__attribute__((target("avx2"))) std::uint64_t sum_bytes_avx2(const std::uint8_t* p, int n) {
    // Two accumulators take 64 bytes per step as two independent loads; summing absolute
    // differences against zero leaves each 8-byte group's sum in a 64-bit lane.
    __m256i a = _mm256_setzero_si256(), b = _mm256_setzero_si256();
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    // Stops when fewer than 64 bytes remain; the loop at the end adds the last 0 to 63 bytes one
    // at a time.
    for (; i + 64 <= n; i += 64) {
        a = _mm256_add_epi64(a, _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), zero));
        b = _mm256_add_epi64(b,
                             _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)), zero));
    }
    a = _mm256_add_epi64(a, b);
    // Folds the upper 128 bits onto the lower, then adds the two remaining 64-bit lanes.
    const __m128i lanes = _mm_add_epi64(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
    std::uint64_t total = static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes)) +
                          static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
    for (; i < n; ++i) total += p[i];
    return total;
}
#endif

// Without SSE2 the vector block is left out, and the final loop adds every byte.
std::uint64_t sum_bytes_sse2(const std::uint8_t* p, int n) {
    std::uint64_t total = 0;
    int i = 0;
#if defined(__SSE2__)
    __m128i lanes = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    // Takes 16 bytes per step; 0 to 15 bytes are left for the final loop.
    for (; i + 16 <= n; i += 16)
        lanes = _mm_add_epi64(lanes, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), zero));
    total = static_cast<std::uint64_t>(_mm_cvtsi128_si64(lanes)) +
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(lanes, lanes)));
#endif
    for (; i < n; ++i) total += p[i];
    return total;
}

using SumBytes = std::uint64_t (*)(const std::uint8_t*, int);

SumBytes best_sum_bytes() {
#if defined(__x86_64__)
    // Checked on the running processor; the target attribute lets the AVX2 function be compiled
    // without AVX2 being enabled for the whole file.
    if (__builtin_cpu_supports("avx2")) return sum_bytes_avx2;
#endif
    return sum_bytes_sse2;
}

template <typename Sample>
std::uint64_t sum_rows(const host::VideoDecoder::LumaPlane& plane, const Region& r, int row_step) {
    // Chosen once, on the first call of each Sample instantiation.
    static const SumBytes sum_bytes = best_sum_bytes();
    std::uint64_t total = 0;
    const std::size_t row_bytes = static_cast<std::size_t>(r.width) * sizeof(Sample);
    for (int y = r.y; y < r.y + r.height; y += row_step) {
        // stride is a byte offset per row, applied from plane.data.
        const std::uint8_t* row = plane.data + plane.stride * y;
        // Rows apart defeat the processor's own prefetching, which starts
        // over on each; the next row taken is asked for while this one is
        // summed.
        if (row_step > 1 && y + row_step < r.y + r.height) {
            // Prefetches the next row taken, starting at r.x, one 64-byte line at a time; 1920
            // 8-bit samples make 30 prefetches.
            const std::uint8_t* next = row + plane.stride * row_step + r.x * sizeof(Sample);
            for (std::size_t at = 0; at < row_bytes; at += 64) __builtin_prefetch(next + at);
        }
        // A row's sum fits 32 bits (8192 samples of 16 bits at most), which
        // lets the compiler keep wide lanes.
        std::uint32_t row_total = 0;
        // 8-bit rows go straight into total, which leaves row_total at 0.
        if constexpr (sizeof(Sample) == 1) {
            total += sum_bytes(row + r.x, r.width);
        } else {
            for (int x = r.x; x < r.x + r.width; ++x) {
                Sample s;
                // memcpy reads the two bytes whatever their alignment, in host byte order.
                std::memcpy(&s, row + 2 * x, 2);
                row_total += s;
            }
        }
        total += row_total;
    }
    return total;
}

// Clamped to 0 to 100; with black 16 and white 235, a mean of 125.5 gives 50 %.
double percent(double mean, double black, double white) {
    return std::clamp(100.0 * (mean - black) / (white - black), 0.0, 100.0);
}

}  // namespace

// Quarter turns; with two turns on a 1920 by 1080 store, x 0, y 0, 100 by 50 becomes x 1820, y
// 1030.
Region stored_region(const Region& r, int turns, int stored_width, int stored_height) {
    switch (turns) {
        case 1: return {r.y, stored_height - r.x - r.width, r.height, r.width};
        case 2: return {stored_width - r.x - r.width, stored_height - r.y - r.height, r.width, r.height};
        case 3: return {stored_width - r.y - r.height, r.x, r.height, r.width};
        default: return r;
    }
}

// Counts the positions 0, step, 2*step and so on below length: 1080 with step 4 gives 1079/4+1 =
// 270. A step below 1 counts as 1.
int lines_taken(int length, int step) { return length <= 0 ? 0 : (length - 1) / std::max(step, 1) + 1; }

double luma_level(const host::VideoDecoder::LumaPlane& plane, const Region& r, int row_step) {
    // An empty region returns 0 before any division.
    if (r.width <= 0 || r.height <= 0) return 0;
    row_step = std::max(row_step, 1);
    const std::uint64_t total = plane.bytes_per_sample == 1 ? sum_rows<std::uint8_t>(plane, r, row_step)
                                                            : sum_rows<std::uint16_t>(plane, r, row_step);
    // Every column of a taken row is summed, so only rows are thinned.
    const double mean = static_cast<double>(total) / (static_cast<double>(r.width) * lines_taken(r.height, row_step));
    return percent(mean, plane.black, plane.white);
}

double bgr_level(const host::Frame& frame, const Region& r, int row_step, int column_step) {
    if (r.width <= 0 || r.height <= 0) return 0;
    row_step = std::max(row_step, 1), column_step = std::max(column_step, 1);
    std::uint64_t total = 0;
    for (int y = r.y; y < r.y + r.height; y += row_step) {
        // Rows are frame.width pixels of 3 bytes with no padding, and each starts at r.x.
        const std::uint8_t* row = frame.bgr.data() + (static_cast<std::size_t>(y) * frame.width + r.x) * 3;
        for (int x = 0; x < r.width; x += column_step) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 3;
            // The weights add up to 256, so white, 255 in each channel, gives 65280, and dividing
            // by 256 below gives 255.
            total += 29u * p[0] + 150u * p[1] + 77u * p[2];
        }
    }
    // Counts columns and rows the same way the loops step over them.
    const double samples = static_cast<double>(lines_taken(r.width, column_step)) * lines_taken(r.height, row_step);
    const double mean = static_cast<double>(total) / 256.0 / samples;
    return percent(mean, 0, 255);
}

}  // namespace scan
