#pragma once
// A comma-separated file as rows of cells, as the scanner writes its
// report: a line ending in a comma has an empty last cell.

#include <string>
#include <vector>

namespace testing_support {

std::vector<std::vector<std::string>> ReadCsv(const std::string& path);

}  // namespace testing_support
