#pragma once
// The attentive operator's side of error boxes: each box that opens is read
// and dismissed with OK at once, as a person at the desk would, so that a
// scripted run or a test goes on.

#include "platform/vcl/ErrorBox.h"

#include <functional>
#include <string>
#include <vector>

struct ErrorBoxSeen {
    std::string caption;
    std::string text;
};

class ErrorBoxOperator {
public:
    // Watches every box while it lives.
    ErrorBoxOperator();
    ~ErrorBoxOperator();
    ErrorBoxOperator(const ErrorBoxOperator&) = delete;
    ErrorBoxOperator& operator=(const ErrorBoxOperator&) = delete;

    // Every box that opened, in order.
    const std::vector<ErrorBoxSeen>& Seen() const { return seen_; }
    // Their texts without repeats, in the order they first showed.
    std::vector<std::string> DistinctTexts() const;

    // Runs first, while the box is open, to look at it; returning false
    // leaves the box open for the caller to dismiss.
    std::function<bool(TErrorBox& Box)> OnShown;

private:
    std::vector<ErrorBoxSeen> seen_;
};
