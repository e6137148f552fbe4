#pragma once
// Whether a file is a whole JPEG picture: it decodes to its last row with
// no warning (libjpeg pads a cut or damaged file with grey and only warns).

#include <cstdint>
#include <vector>

namespace testing_support {

struct JpegCheck {
    bool whole = false;
    int width = 0;
    int height = 0;
};

JpegCheck CheckJpeg(const std::vector<std::uint8_t>& File);

}  // namespace testing_support
