// Any bytes as a Y4M recording: refused with a CameraError when opened, or
// played: every grab, early, late or long after the end, gives a whole
// frame of the recording's size or nothing.

#include "fuzz/expect.h"
#include "fuzz/scratch_file.h"
#include "platform/host/y4m_camera.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzing::WriteScratchFile(data, size);
    std::unique_ptr<host::Camera> camera;
    try {
        camera = host::open_y4m_camera(path);
    } catch (const host::CameraError&) {
        return 0;
    }
    host::Frame frame;
    int width = 0, height = 0;
    for (const std::int64_t now : {std::int64_t{5}, std::int64_t{46}, std::int64_t{1000}, std::int64_t{1000},
                                   std::int64_t{86400000}, std::int64_t{9000000000000000000}}) {
        if (!camera->grab(now, frame)) continue;
        fuzzing::Expect(frame.width >= 1 && frame.height >= 1 && frame.width <= host::max_frame_side &&
                            frame.height <= host::max_frame_side,
                        "the frame has a size cameras give");
        fuzzing::Expect(frame.bgr.size() == static_cast<std::size_t>(frame.width) * frame.height * 3,
                        "the pixels fill the frame exactly");
        if (width == 0) {
            width = frame.width;
            height = frame.height;
        }
        fuzzing::Expect(frame.width == width && frame.height == height, "every frame has the recording's size");
    }
    return 0;
}
