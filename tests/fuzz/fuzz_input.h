#pragma once
// The fuzzer's bytes read as the values a target needs, front to back.
// Past the end every value is 0, so any input means something.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace fuzzing {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T>
    T Take() {
        T value{};
        const std::size_t n = sizeof(T) < size_ ? sizeof(T) : size_;
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }
    // One of `choices`, picked by the next byte.
    template <class T, std::size_t N>
    T Pick(const T (&choices)[N]) {
        return choices[Take<std::uint8_t>() % N];
    }
    std::vector<std::uint8_t> Bytes(std::size_t count) {
        const std::size_t n = count < size_ ? count : size_;
        std::vector<std::uint8_t> out(data_, data_ + n);
        data_ += n;
        size_ -= n;
        return out;
    }
    std::vector<std::uint8_t> Rest() { return Bytes(size_); }
    std::size_t Left() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace fuzzing
