#pragma once
// Shared by the cameras that read files and devices: an open C file that
// closes itself, and the one way they refuse what they cannot use.

#include "platform/host/camera.h"

#include <cstdio>
#include <memory>
#include <string>

namespace host {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

[[noreturn]] inline void fail(const std::string& why) { throw CameraError(why); }

}  // namespace host
