#include "support/resident_memory.h"

#include <fstream>
#include <string>

namespace testing_support {
namespace {

// A "VmRSS:    1234 kB" line of /proc/self/status, in bytes; -1 if missing.
std::int64_t StatusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == name + ":") {
            std::int64_t kilobytes = -1;
            status >> kilobytes;
            return kilobytes < 0 ? -1 : kilobytes * 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

}  // namespace

std::int64_t ResidentBytes() { return StatusField("VmRSS"); }

std::int64_t PeakResidentBytes() { return StatusField("VmHWM"); }

bool ResetResidentPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";  // resets the peak, leaving the pages alone
    clear.flush();
    return static_cast<bool>(clear) && PeakResidentBytes() >= 0;
}

}  // namespace testing_support
