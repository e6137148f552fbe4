#include "support/jpeg_check.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace testing_support {
namespace {

struct Failure {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer leads back here
    std::jmp_buf jump;
};

void JumpBack(j_common_ptr Info) { std::longjmp(reinterpret_cast<Failure*>(Info->err)->jump, 1); }

void FailOnWarning(j_common_ptr Info, int Level) {
    if (Level < 0) JumpBack(Info);
}

// Only plain values live here, so jumping back skips no destructor.
bool Decode(jpeg_decompress_struct& Info, const std::vector<std::uint8_t>& File, JSAMPROW Row, JpegCheck& Out) {
    if (setjmp(reinterpret_cast<Failure*>(Info.err)->jump) != 0) return false;
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, File.data(), static_cast<unsigned long>(File.size()));
    jpeg_read_header(&Info, TRUE);
    // Grey keeps one row of any picture small enough for the row buffer.
    Info.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&Info);
    Out.width = static_cast<int>(Info.output_width);
    Out.height = static_cast<int>(Info.output_height);
    while (Info.output_scanline < Info.output_height) jpeg_read_scanlines(&Info, &Row, 1);
    jpeg_finish_decompress(&Info);
    return true;
}

}  // namespace

JpegCheck CheckJpeg(const std::vector<std::uint8_t>& File) {
    JpegCheck out;
    if (File.empty()) return out;
    jpeg_decompress_struct info{};
    Failure failure{};
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = JumpBack;
    failure.manager.emit_message = FailOnWarning;
    std::vector<JSAMPLE> row(JPEG_MAX_DIMENSION);
    out.whole = Decode(info, File, row.data(), out);
    jpeg_destroy_decompress(&info);
    return out;
}

}  // namespace testing_support
