#pragma once
// The test process's resident memory as Linux counts it, for tests that
// check what a piece of work costs in memory rather than how long it takes.

#include <cstdint>

namespace testing_support {

// Bytes resident now.
std::int64_t ResidentBytes();
// The most that was resident at once since the last ResetResidentPeak (or
// since the process started).
std::int64_t PeakResidentBytes();
// Starts a new peak from what is resident now; false where the system
// keeps no resettable peak.
bool ResetResidentPeak();

}  // namespace testing_support
