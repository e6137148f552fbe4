#pragma once
// Camera pictures whose pixels tell where they came from, for tests of the
// paths a camera's frame takes.

#include "platform/host/camera.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace testing_support {

// Every pixel different, so that swapped channels, flipped rows or a wrong
// row stride show. `seed` makes pictures of different moments differ.
host::Frame Pattern(int Width, int Height, int Seed);

// The frame's pixel at (X, Y) as a colour value: 0x00BBGGRR.
std::uint32_t PixelOf(const host::Frame& Frame, int X, int Y);

// Where `Frame` is not the picture `Packed` (rows without padding) laid out
// in rows of `Stride` bytes, each padded with zeros: its size, the length
// of its storage, the first pixel byte or padding byte that differs; ""
// when it is that picture.
std::string LayoutMismatch(const host::Frame& Frame, const host::Frame& Packed, std::size_t Stride);

}  // namespace testing_support
