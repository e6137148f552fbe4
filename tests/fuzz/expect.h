#pragma once
// What a fuzz target holds true of every input: a broken promise stops the
// run like a crash, so libFuzzer keeps the input that broke it.

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

inline void Expect(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

}  // namespace fuzzing
