#pragma once
// A video that cannot be scanned, or a folder that cannot be written; the
// message says which and why.

#include <stdexcept>

namespace scan {

class ScanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace scan
