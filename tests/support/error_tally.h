#pragma once
// A bounded record of the errors the program reports, for runs so long
// that keeping every report would itself grow without end: how many came,
// and the latest few.

#include <cstddef>
#include <deque>
#include <string>

namespace testing_support {

class ErrorTally {
public:
    explicit ErrorTally(std::size_t Keep = 8) : keep_(Keep) {}
    // From now on the program's reports come here instead of to the
    // application's own record.
    void Install();
    void Record(const std::string& Message);

    std::size_t Count() const { return count_; }
    const std::deque<std::string>& Latest() const { return latest_; }

private:
    std::size_t keep_;
    std::size_t count_ = 0;
    std::deque<std::string> latest_;
};

}  // namespace testing_support
