#pragma once
// The readers under test read files, so each input is written to one file
// in a folder of its own, removed when the run ends.

#include "platform/host/files.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fuzzing {

inline const std::string& ScratchFolder() {
    static const std::string folder = [] {
        std::string made = host::make_temp_folder("fulgrenix-fuzz-");
        static std::string removed_at_exit = made;
        std::atexit([] { host::remove_tree(removed_at_exit); });
        return made;
    }();
    return folder;
}

// The path of the file that now holds exactly `data`.
inline std::string WriteScratchFile(const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchFolder() + "/input";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace fuzzing
