/*
 * Makes JPEG files with libjpeg directly. EncodeJpeg compresses packed rows into a memory buffer
 * that libjpeg allocates and JpegBuffer frees. RgbRowsOf repacks a TBitmap's rows as red, green,
 * blue. ReferenceJpeg chains the two at quality 80 with the chosen transform and copies the bytes
 * into a vector.
 */
#include "support/reference_jpeg.h"

#include "platform/vcl/Graphics.h"

#include <cstdio>

#include <jpeglib.h>

namespace testing_support {

JpegBuffer EncodeJpeg(const std::uint8_t* Pixels, int Width, int Height, const JpegSettings& Settings) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself because out starts null; out and size hold the finished
    // file only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(Width);
    info.image_height = static_cast<JDIMENSION>(Height);
    info.input_components = Settings.components;
    info.in_color_space = Settings.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set before it; the DCT
    // method set after it replaces the default it picks.
    jpeg_set_defaults(&info);
    // TRUE limits the quantisation tables to baseline values.
    jpeg_set_quality(&info, Settings.quality, TRUE);
    info.dct_method = Settings.transform == JpegTransform::FloatingPoint ? JDCT_FLOAT : JDCT_ISLOW;
    jpeg_start_compress(&info, TRUE);
    const std::size_t row_bytes = static_cast<std::size_t>(Width) * Settings.components;
    while (info.next_scanline < info.image_height) {
        // libjpeg only reads the rows it is handed.
        auto row = const_cast<JSAMPROW>(Pixels + info.next_scanline * row_bytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    JpegBuffer result;
    result.data.reset(out);
    result.size = size;
    return result;
}

std::vector<std::uint8_t> RgbRowsOf(const TBitmap& Frame) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(Frame.Width()) * Frame.Height() * 3);
    for (int y = 0; y < Frame.Height(); ++y)
        for (int x = 0; x < Frame.Width(); ++x) {
            // Each bitmap pixel is read as three bytes, and bytes 2, 1, 0 become red, green, blue.
            // ScanLine(y) is taken for every row, so any padding at a row's end is skipped.
            const std::uint8_t* p = Frame.ScanLine(y) + 3 * x;
            std::uint8_t* q = rgb.data() + (static_cast<std::size_t>(y) * Frame.Width() + x) * 3;
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    return rgb;
}

std::vector<std::uint8_t> ReferenceJpeg(const TBitmap& Frame, JpegTransform Transform) {
    const std::vector<std::uint8_t> rgb = RgbRowsOf(Frame);
    const JpegBuffer file = EncodeJpeg(rgb.data(), Frame.Width(), Frame.Height(), {3, 80, Transform});
    return std::vector<std::uint8_t>(file.data.get(), file.data.get() + file.size);
}

}  // namespace testing_support
