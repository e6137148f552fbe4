#pragma once
// The photo encoder: one frame into a baseline JFIF JPEG in memory, by
// libjpeg. Made for one photo and released with it.

#include "platform/win/gdi.h"

#include <cstdint>
#include <memory>
#include <vector>

class TPhotoEncoder {
public:
    TPhotoEncoder();
    ~TPhotoEncoder();
    TPhotoEncoder(const TPhotoEncoder&) = delete;
    TPhotoEncoder& operator=(const TPhotoEncoder&) = delete;

    int CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(int Value) { FQuality = Value; }

    // The whole frame, top row first, at its own size: libjpeg's defaults
    // (YCbCr, 2x2 / 1x1 / 1x1 sampling, standard Huffman tables, one
    // sequential scan), the quality forced to baseline tables and the
    // floating-point DCT. libjpeg reads the frame's blue-green-red rows in
    // place; the file is the one their red-green-blue form gives. Raises
    // EJPEG "Erreur JPEG #%d" with libjpeg's message code when libjpeg
    // fails.
    std::vector<std::uint8_t> Encode(const win::Dib& Frame);

private:
    struct Codec;
    std::unique_ptr<Codec> FCodec;
    int FQuality = 90;
};
