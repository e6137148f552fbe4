/*
 * Reads a comma-separated file into rows of cells by splitting each line at every comma, with no
 * quoting.
 */
#include "support/csv_file.h"

#include <fstream>
#include <sstream>

namespace testing_support {

std::vector<std::vector<std::string>> ReadCsv(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, ',');) cells.push_back(cell);
        // getline drops a trailing empty field, so "a,b," would give two cells; this adds the
        // empty third. An empty line stays a row of no cells.
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

}  // namespace testing_support
