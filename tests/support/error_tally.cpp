/*
 * Counts every report the application shows and keeps only the latest keep_ messages.
 */
#include "support/error_tally.h"

#include "platform/vcl/Forms.h"

namespace testing_support {

void ErrorTally::Install() {
    Application->OnShowException = [this](const std::string& Message) { Record(Message); };
}

void ErrorTally::Record(const std::string& Message) {
    ++count_;
    latest_.push_back(Message);
    // With keep_ 8 the ninth report evicts the first while count_ reaches 9.
    if (latest_.size() > keep_) latest_.pop_front();
}

}  // namespace testing_support
