#pragma once
// An attentive operator for error boxes: reads each box as it opens and
// dismisses it with OK at once, the way the tests and the scripted session
// expect a person at the desk to.

#include "platform/vcl/Forms.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ErrorBoxSeen {
    std::string caption;
    std::string text;
};

class ErrorBoxOperator {
public:
    // Watches every box while it lives; `OnShown` runs first (to look at
    // the box while it is open) and may return false to leave it open for
    // the caller to dismiss.
    ErrorBoxOperator();
    ~ErrorBoxOperator();
    ErrorBoxOperator(const ErrorBoxOperator&) = delete;
    ErrorBoxOperator& operator=(const ErrorBoxOperator&) = delete;
    const std::vector<ErrorBoxSeen>& Seen() const { return seen_; }
    std::function<bool(TErrorBox& Box)> OnShown;

private:
    std::vector<ErrorBoxSeen> seen_;
};

// Presses OK in the open box, as the user's Enter key does.
void DismissErrorBox();

}  // namespace testing_support
