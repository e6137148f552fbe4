// Frames of odd sizes through the photo writer: from 1 x 1 to 65535 on a
// side, odd widths, any pixels. A component bitmap holds up to 8192 on a
// side and refuses larger frames; the JPEG of every bitmap, and the saved
// photo, then decode at the frame's size (JPEG's own limit, 65500, is
// beyond any bitmap).

#include "archive/photo_writer.h"
#include "fuzz/expect.h"
#include "fuzz/fuzz_input.h"
#include "platform/host/camera.h"
#include "platform/vcl/Jpeg.h"
#include "platform/vcl/SysUtils.h"
#include "support/jpeg_check.h"
#include "support/program_fixture.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// A frame this large already shows what size does; larger only slows.
constexpr std::size_t kMostPixels = 1 << 16;

testing_support::ProgramSession& Session() {
    static testing_support::ProgramSession session;
    return session;
}

// A 24-bit frame of any size up to 65535 a side, its pixels the input's
// bytes over and over.
win::Dib FrameOf(fuzzing::FuzzInput& in) {
    win::Dib dib;
    dib.width = in.Take<std::uint16_t>();
    dib.height = in.Take<std::uint16_t>();
    if (dib.width == 0) dib.width = 1;
    if (dib.height == 0) dib.height = 1;
    if (static_cast<std::size_t>(dib.width) * dib.height > kMostPixels)
        dib.height = static_cast<int>(kMostPixels / dib.width);
    dib.stride = win::Dib::StrideFor(dib.width, 24);
    std::vector<std::uint8_t> pattern = in.Rest();
    if (pattern.empty()) pattern.push_back(0x80);
    dib.bits.resize(static_cast<std::size_t>(dib.stride) * dib.height);
    for (std::size_t i = 0; i < dib.bits.size(); ++i) dib.bits[i] = pattern[i % pattern.size()];
    return dib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::FuzzInput in(data, size);
    const win::Dib frame = FrameOf(in);

    TForm26& form = Session().Form();
    const bool bitmap_fits = frame.width <= host::max_frame_side && frame.height <= host::max_frame_side;
    try {
        form.Image1->Picture()->SetBitmap(std::make_unique<TBitmap>(frame));
    } catch (const EInvalidGraphic&) {
        fuzzing::Expect(!bitmap_fits, "a bitmap of a camera's size is made");
        return 0;
    }
    fuzzing::Expect(bitmap_fits, "no bitmap is larger than cameras give");

    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(80);
    jpeg.Assign(*form.Image1->Picture()->Graphic());
    const testing_support::JpegCheck encoded = testing_support::CheckJpeg(jpeg.Data());
    fuzzing::Expect(encoded.whole, "the photo decodes");
    fuzzing::Expect(encoded.width == frame.width && encoded.height == frame.height, "the photo has the frame's size");

    SavePhoto(form.Image1, form.Image2, form.Label2, form.PhotoCount);
    fuzzing::Expect(form.Label2->Caption() == IntToStr(form.PhotoCount), "the saved photo is counted");
    const std::string path = Session().HostPath(std::string(testing_support::ProgramSession::Desktop) +
                                                "\\Fulgrenix\\" + PhotoFileName(form.PhotoCount));
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> photo{std::istreambuf_iterator<char>(file), {}};
    const testing_support::JpegCheck check = testing_support::CheckJpeg(photo);
    fuzzing::Expect(check.whole, "the saved photo decodes");
    fuzzing::Expect(check.width == frame.width && check.height == frame.height, "the saved photo has the frame's size");
    std::filesystem::remove(path);  // the disk stays as it was
    return 0;
}
