#pragma once
// JPEG pictures: a bitmap compressed into a baseline JFIF file in memory,
// by libjpeg.

#include "platform/vcl/Graphics.h"

#include <cstdint>
#include <memory>
#include <vector>

class TJPEGImage {
public:
    TJPEGImage();
    ~TJPEGImage();
    TJPEGImage(const TJPEGImage&) = delete;
    TJPEGImage& operator=(const TJPEGImage&) = delete;

    int CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(int Value) { FQuality = Value; }

    // Compresses the whole bitmap, top row first, at its own size and at
    // the quality set now; the bitmap is not kept. libjpeg's defaults
    // (YCbCr, 2x2 / 1x1 / 1x1 sampling, standard Huffman tables, one
    // sequential scan), the quality forced to baseline tables and the
    // floating-point DCT. libjpeg reads a 24-bit bitmap's blue-green-red
    // rows in place; the file is the one their red-green-blue form gives.
    // Raises EJPEG "Erreur JPEG #%d" with libjpeg's message code when
    // libjpeg fails (an empty bitmap, a side JPEG cannot hold); the data is
    // empty then.
    void Assign(const TBitmap& Source);

    // The file as SaveToFile would write it.
    const std::vector<std::uint8_t>& Data() const { return FData; }
    bool Empty() const { return FData.empty(); }

private:
    struct Codec;
    std::unique_ptr<Codec> FCodec;
    int FQuality = 90;
    std::vector<std::uint8_t> FData;
};
