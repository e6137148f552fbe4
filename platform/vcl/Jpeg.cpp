#include "platform/vcl/Jpeg.h"

#include "platform/vcl/SysUtils.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

// libjpeg-turbo takes the frame's blue-green-red rows as they are, with
// the file the same as from red-green-blue ones.
#if !defined(JCS_EXTENSIONS)
#error "libjpeg-turbo's extended colour spaces are needed (JCS_EXT_BGR)"
#endif

namespace {

constexpr std::size_t OutputBufferSize = 4096;

struct ErrorManager {
    jpeg_error_mgr Manager;  // first, so libjpeg's pointer leads back here
    std::jmp_buf Jump;
};

struct MemoryDestination {
    jpeg_destination_mgr Manager;  // first, for the same reason
    JOCTET Buffer[OutputBufferSize];
    std::vector<std::uint8_t>* Output = nullptr;
};

// libjpeg's error exit must not unwind through its C frames: it jumps back
// to the frame that called libjpeg, which raises there.
void ErrorExit(j_common_ptr Info) {
    auto* Errors = reinterpret_cast<ErrorManager*>(Info->err);
    std::longjmp(Errors->Jump, 1);
}

// Warnings and trace messages are dropped.
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

// Appends bytes to the photo. Running out of memory becomes libjpeg's own
// error, raised after this frame's C++ work is over.
void Append(j_compress_ptr Info, const JOCTET* Bytes, std::size_t Count) {
    auto* Destination = reinterpret_cast<MemoryDestination*>(Info->dest);
    bool Failed = false;
    try {
        Destination->Output->insert(Destination->Output->end(), Bytes, Bytes + Count);
    } catch (...) {
        Failed = true;
    }
    if (Failed) {
        Info->err->msg_code = JERR_OUT_OF_MEMORY;
        Info->err->error_exit(reinterpret_cast<j_common_ptr>(Info));
    }
}

void InitDestination(j_compress_ptr Info) {
    auto* Destination = reinterpret_cast<MemoryDestination*>(Info->dest);
    Destination->Manager.next_output_byte = Destination->Buffer;
    Destination->Manager.free_in_buffer = OutputBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr Info) {
    auto* Destination = reinterpret_cast<MemoryDestination*>(Info->dest);
    // libjpeg asks for the whole buffer to be taken, whatever free_in_buffer says.
    Append(Info, Destination->Buffer, OutputBufferSize);
    Destination->Manager.next_output_byte = Destination->Buffer;
    Destination->Manager.free_in_buffer = OutputBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr Info) {
    auto* Destination = reinterpret_cast<MemoryDestination*>(Info->dest);
    Append(Info, Destination->Buffer, OutputBufferSize - Destination->Manager.free_in_buffer);
}

}  // namespace

struct TJPEGImage::Codec {
    jpeg_compress_struct Info;
    ErrorManager Errors;
    MemoryDestination Destination;
    bool Created = false;

    Codec() {
        std::memset(&Info, 0, sizeof Info);
        std::memset(&Errors, 0, sizeof Errors);
        Info.err = jpeg_std_error(&Errors.Manager);
        Errors.Manager.error_exit = ErrorExit;
        Errors.Manager.emit_message = EmitMessage;
        Errors.Manager.output_message = OutputMessage;
        Destination.Manager.init_destination = InitDestination;
        Destination.Manager.empty_output_buffer = EmptyOutputBuffer;
        Destination.Manager.term_destination = TermDestination;
    }
    ~Codec() {
        if (Created) jpeg_destroy_compress(&Info);
    }

    // Every libjpeg call of one photo. Holds nothing that needs destroying,
    // so the error exit's jump back skips no C++ object. Returns 0, or
    // libjpeg's message code when it failed.
    int Compress(const win::Dib& Frame, int Quality, JSAMPROW* Rows) {
        if (Created) jpeg_destroy_compress(&Info);
        Created = false;
        if (setjmp(Errors.Jump) != 0) return Errors.Manager.msg_code;
        // Marked first: destroying is safe on an object whose creation
        // failed part of the way.
        Created = true;
        jpeg_create_compress(&Info);
        Info.dest = &Destination.Manager;
        Info.image_width = static_cast<JDIMENSION>(Frame.width);
        Info.image_height = static_cast<JDIMENSION>(Frame.height);
        Info.input_components = 3;
        Info.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&Info);
        jpeg_set_quality(&Info, Quality, TRUE);
        Info.dct_method = JDCT_FLOAT;
        jpeg_start_compress(&Info, TRUE);
        while (Info.next_scanline < Info.image_height)
            jpeg_write_scanlines(&Info, Rows + Info.next_scanline, Info.image_height - Info.next_scanline);
        jpeg_finish_compress(&Info);
        return 0;
    }
};

TJPEGImage::TJPEGImage() : FCodec(std::make_unique<Codec>()) {}
TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::Assign(const TBitmap& Source) {
    FData.clear();
    const win::Dib& Frame = Source.Dib();
    if (Frame.bits_per_pixel != 24) {
        Assign(TBitmap(win::ConvertDib(Frame, 24)));
        return;
    }

    std::vector<std::uint8_t> Photo;
    // About a byte for every four pixels at this quality; growing past that
    // costs a copy or two.
    Photo.reserve(static_cast<std::size_t>(Frame.width) * static_cast<std::size_t>(Frame.height) / 4 +
                  OutputBufferSize);
    FCodec->Destination.Output = &Photo;

    // The bitmap's own rows, top first; libjpeg only reads them.
    std::vector<JSAMPROW> Rows(static_cast<std::size_t>(std::max(Frame.height, 0)));
    for (int y = 0; y < Frame.height; ++y) Rows[y] = const_cast<JSAMPROW>(Frame.Row(y));

    const int Code = FCodec->Compress(Frame, FQuality, Rows.data());
    FCodec->Destination.Output = nullptr;
    if (Code != 0) throw EJPEG(Format("Erreur JPEG #%d", {Code}));
    FData = std::move(Photo);
}
