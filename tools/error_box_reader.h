#pragma once
// The attentive operator's side of error boxes: each box that opens is read
// and dismissed with OK at once, so a scripted run goes on as a person at
// the desk would let it.

#include <string>
#include <vector>

class ErrorBoxReader {
public:
    // Watches every error box while it lives.
    ErrorBoxReader();
    ~ErrorBoxReader();
    ErrorBoxReader(const ErrorBoxReader&) = delete;
    ErrorBoxReader& operator=(const ErrorBoxReader&) = delete;

    // How many boxes opened, and their texts without repeats, in the order
    // they first showed.
    int Count() const { return count_; }
    const std::vector<std::string>& DistinctTexts() const { return texts_; }

private:
    int count_ = 0;
    std::vector<std::string> texts_;
};
