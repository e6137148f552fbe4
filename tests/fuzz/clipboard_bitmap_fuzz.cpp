// Another program's bitmap on the clipboard, with any header: any depth,
// size, row stride and palette, and however many pixel bytes. The tick's
// transfer takes it into the live picture at 24 bits and measures it, or
// refuses it as a bitmap whose layout cannot be trusted; the conversion to
// any depth does the same.

#include "capture/frame_transfer.h"
#include "detection/brightness.h"
#include "fuzz/expect.h"
#include "fuzz/fuzz_input.h"
#include "platform/vcl/SysUtils.h"
#include "platform/win/gdi.h"
#include "support/program_fixture.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

constexpr int kDepths[] = {1, 4, 8, 15, 16, 24, 32};
// Enough pixel bytes for a large bitmap, not so many that one input is slow.
constexpr long long kMostPaddedBytes = 64 << 10;

testing_support::ProgramSession& Session() {
    static testing_support::ProgramSession session;
    return session;
}

win::Dib BitmapOf(fuzzing::FuzzInput& in) {
    win::Dib dib;
    const std::uint8_t shape = in.Take<std::uint8_t>();
    dib.width = in.Take<std::int16_t>();
    dib.height = in.Take<std::int16_t>();
    // Mostly a depth there is, sometimes any number at all.
    dib.bits_per_pixel = (shape & 1) ? static_cast<int>(in.Take<std::int8_t>()) : in.Pick(kDepths);
    const bool known_depth = (shape & 1) == 0 && dib.width >= 0 && dib.width <= host::max_frame_side;
    // Mostly the stride the width needs, sometimes any number at all.
    const std::int32_t stride = in.Take<std::int32_t>();
    dib.stride = (shape & 2) || !known_depth ? stride : win::Dib::StrideFor(dib.width, dib.bits_per_pixel);
    dib.palette.resize(in.Take<std::uint16_t>() % 300);
    for (std::uint32_t& entry : dib.palette) entry = in.Take<std::uint32_t>() & 0x00FFFFFF;
    dib.bits = in.Rest();
    // Sometimes exactly as many bytes as the rows need, the input repeated.
    const long long needed = static_cast<long long>(dib.stride) * dib.height;
    if ((shape & 4) && !dib.bits.empty() && needed > 0 && needed <= kMostPaddedBytes) {
        const std::size_t given = dib.bits.size();
        dib.bits.resize(static_cast<std::size_t>(needed));
        for (std::size_t i = given; i < dib.bits.size(); ++i) dib.bits[i] = dib.bits[i % given];
    }
    return dib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::FuzzInput in(data, size);
    const int target_depth = in.Pick(kDepths);
    const win::Dib dib = BitmapOf(in);
    const bool trusted = win::DibLayoutProblem(dib).empty();

    try {
        const win::Dib converted = win::ConvertDib(dib, target_depth);
        fuzzing::Expect(trusted, "only a trusted layout is converted");
        fuzzing::Expect(win::DibLayoutProblem(converted).empty(), "a conversion gives a trusted layout");
        fuzzing::Expect(converted.width == dib.width && converted.height == dib.height, "a conversion keeps the size");
    } catch (const std::invalid_argument&) {
        fuzzing::Expect(!trusted, "a trusted layout converts");
    }

    TForm26& form = Session().Form();
    Session().Machine().AnotherProgram().CopyToClipboard(dib);
    try {
        FetchFrame(form.Image1);
        fuzzing::Expect(trusted, "only a trusted layout reaches the live picture");
        const TBitmap* frame = form.Image1->Picture()->Graphic();
        fuzzing::Expect(frame != nullptr && frame->PixelFormat() == pf24bit && frame->Width() == dib.width &&
                            frame->Height() == dib.height,
                        "the live picture is the bitmap at 24 bits");
        const int sum = MeasureBrightness(form.Image1, form.Label4);
        fuzzing::Expect(sum >= 0 && sum <= SampleCount * 255, "the brightness is a sum of red components");
    } catch (const EInvalidGraphic& e) {
        fuzzing::Expect(!trusted, "a trusted layout is fetched");
        fuzzing::Expect(e.Message().rfind("Image bitmap non valide : ", 0) == 0, "the refusal says what it is");
    }
    return 0;
}
