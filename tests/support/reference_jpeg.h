#pragma once
// JPEG files made by libjpeg alone, apart from the program's own encoder:
// what its photos are compared with, and pictures for the readers to read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class TBitmap;

namespace testing_support {

// The file as libjpeg's memory destination left it, freed the way it was
// allocated.
struct JpegBuffer {
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> data;
    std::size_t size = 0;
};

// libjpeg's forward transforms; its own default is the accurate integer one.
enum class JpegTransform { FloatingPoint, Integer };

struct JpegSettings {
    int components = 3;  // 3: red, green, blue; 1: grey
    int quality = 80;
    JpegTransform transform = JpegTransform::FloatingPoint;
};

// A baseline file of `Pixels`: rows top first, `components` bytes a pixel,
// no padding between rows.
JpegBuffer EncodeJpeg(const std::uint8_t* Pixels, int Width, int Height, const JpegSettings& Settings = {});

// The frame's pixels as the red-green-blue rows libjpeg takes.
std::vector<std::uint8_t> RgbRowsOf(const TBitmap& Frame);

// The frame with the photo writer's settings: quality 80, baseline, and
// unless told otherwise the floating-point transform.
std::vector<std::uint8_t> ReferenceJpeg(const TBitmap& Frame, JpegTransform Transform = JpegTransform::FloatingPoint);

}  // namespace testing_support
