// fulgrenix-whole-files FILE...: whether each file is whole, as a power cut
// must leave every file that has its name: a JPEG or PNG that decodes to its
// last row, a CSV whose every row ends and has the header's fields. Prints
// one line for each file that is not; exit 0 when all are, 1 when not.

#include "platform/host/png_image.h"
#include "support/jpeg_check.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "" when whole, else why not.
std::string Problem(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return "0 bytes";
    if (EndsWith(path, ".jpeg") || EndsWith(path, ".jpg")) {
        const testing_support::JpegCheck check = testing_support::CheckJpeg(bytes);
        return check.whole ? "" : "a cut JPEG (" + std::to_string(bytes.size()) + " bytes)";
    }
    if (EndsWith(path, ".png")) {
        try {
            host::decode_png_bgra(bytes.data(), bytes.size());
            return "";
        } catch (const std::runtime_error& e) {
            return "a cut PNG (" + std::to_string(bytes.size()) + " bytes): " + e.what();
        }
    }
    if (EndsWith(path, ".csv")) {
        if (bytes.back() != '\n') return "its last row is cut (" + std::to_string(bytes.size()) + " bytes)";
        const std::string text(bytes.begin(), bytes.end());
        std::size_t start = 0, line = 0;
        long fields = -1;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const long commas =
                std::count(text.begin() + static_cast<long>(start), text.begin() + static_cast<long>(end), ',');
            ++line;
            if (fields < 0) fields = commas;
            if (commas != fields)
                return "row " + std::to_string(line) + " has " + std::to_string(commas + 1) + " fields, the header " +
                       std::to_string(fields + 1);
            start = end + 1;
        }
        return "";
    }
    return "";  // any other file: not empty is all that can be said
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: fulgrenix-whole-files FILE...\n";
        return 2;
    }
    bool all_whole = true;
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cout << argv[i] << ": missing\n";
            all_whole = false;
            continue;
        }
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        const std::string problem = Problem(argv[i], bytes);
        if (!problem.empty()) {
            std::cout << argv[i] << ": " << problem << "\n";
            all_whole = false;
        }
    }
    return all_whole ? 0 : 1;
}
