// Any bytes as a still picture file (PPM, PNG or JPEG, told apart by their
// first bytes): refused with a CameraError, or read into a frame whose
// size is one cameras give and whose pixels fill it exactly.

#include "fuzz/expect.h"
#include "fuzz/scratch_file.h"
#include "platform/host/image_files.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzing::WriteScratchFile(data, size);
    try {
        const host::Frame frame = host::read_image_file(path);
        fuzzing::Expect(frame.width >= 1 && frame.height >= 1 && frame.width <= host::max_frame_side &&
                            frame.height <= host::max_frame_side,
                        "the frame has a size cameras give");
        fuzzing::Expect(frame.bgr.size() == static_cast<std::size_t>(frame.width) * frame.height * 3,
                        "the pixels fill the frame exactly");
    } catch (const host::CameraError&) {
    }
    return 0;
}
