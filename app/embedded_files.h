#pragma once
// Files of app/res compiled into the program (the build generates their
// definitions from the files themselves).

#include <cstdint>
#include <span>

struct EmbeddedFile {
    const char* name;  // the file's name in app/res
    std::span<const std::uint8_t> bytes;
};

// The program icon's PNG pictures, one per size.
std::span<const EmbeddedFile> MainIconFiles();
