#include "platform/host/video_decoder.h"

#include "platform/host/file_handle.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace host {
namespace {

constexpr AVRational microseconds{1, 1000000};
// The container's durations: AV_TIME_BASE_Q, spelt out, since that macro is
// a C compound literal.
constexpr AVRational container_time_base{1, AV_TIME_BASE};

// A decoder that keeps refusing pictures without taking more input would
// otherwise spin; this many refusals in a row end the stream.
constexpr int most_refusals_in_a_row = 64;

std::string error_text(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// FFmpeg reports every damaged packet on standard error, a line a picture;
// what the user needs to know reaches them as a CameraError instead.
void quiet_libraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

const std::int32_t* display_matrix(const AVStream* stream) {
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    const AVPacketSideData* side = av_packet_side_data_get(
        stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    if (side == nullptr || side->size < 9 * sizeof(std::int32_t)) return nullptr;
    return reinterpret_cast<const std::int32_t*>(side->data);
#else
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data == nullptr || size < 9 * sizeof(std::int32_t)) return nullptr;
    return reinterpret_cast<const std::int32_t*>(data);
#endif
}

// Clockwise quarter turns that bring the stored picture upright. Phones
// store the sensor's picture and say how to turn it: in a display matrix,
// or in older files a "rotate" tag in clockwise degrees.
int quarter_turns(const AVStream* stream) {
    double clockwise = 0;
    if (const std::int32_t* matrix = display_matrix(stream)) {
        clockwise = -av_display_rotation_get(matrix);  // the matrix turns counter-clockwise
    } else if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
        char* end = nullptr;
        const double degrees = std::strtod(tag->value, &end);
        if (end != tag->value && *end == '\0') clockwise = degrees;
    }
    if (!std::isfinite(clockwise)) return 0;
    const long turns = std::lround(std::fmod(clockwise, 360.0) / 90.0) % 4;
    return static_cast<int>(turns < 0 ? turns + 4 : turns);
}

// The JPEG-range formats are the plain ones at full range.
AVPixelFormat without_jpeg_range(AVPixelFormat format, bool& full_range) {
    switch (format) {
        case AV_PIX_FMT_YUVJ420P: full_range = true; return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P: full_range = true; return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P: full_range = true; return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P: full_range = true; return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P: full_range = true; return AV_PIX_FMT_YUV411P;
        default: return format;
    }
}

// Writes `source` (rows of `stride` bytes) into `out` turned clockwise by
// `turns` quarter turns (1 to 3).
void turn(const std::uint8_t* source, int width, int height, std::ptrdiff_t stride, int turns, Frame& out) {
    const bool sideways = turns % 2 == 1;
    out.shape(sideways ? height : width, sideways ? width : height);
    // Where the stored pixel that lands top left lies, and how far the
    // source moves for one step right and one step down in the result.
    const std::ptrdiff_t last_row = stride * (height - 1), last_column = 3 * static_cast<std::ptrdiff_t>(width - 1);
    struct Walk {
        std::ptrdiff_t origin, right, down;
    };
    const Walk walk = turns == 1   ? Walk{last_row, -stride, 3}
                      : turns == 2 ? Walk{last_row + last_column, -3, -stride}
                                   : Walk{last_column, stride, -3};
    for (int y = 0; y < out.height; ++y) {
        std::uint8_t* dest = out.row(y);
        const std::uint8_t* from = source + walk.origin + walk.down * y;
        for (int x = 0; x < out.width; ++x, dest += 3, from += walk.right) std::memcpy(dest, from, 3);
    }
}

// Bytes in memory read as a file, seeking included.
struct MemorySource {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;

    static int read(void* opaque, std::uint8_t* buffer, int wanted) {
        auto& m = *static_cast<MemorySource*>(opaque);
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(wanted, 0)), m.size - m.at);
        if (n == 0) return AVERROR_EOF;
        std::memcpy(buffer, m.data + m.at, n);
        m.at += n;
        return static_cast<int>(n);
    }
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
        auto& m = *static_cast<MemorySource*>(opaque);
        const auto size = static_cast<std::int64_t>(m.size);
        if (whence & AVSEEK_SIZE) return size;
        std::int64_t base = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case SEEK_SET: base = 0; break;
            case SEEK_CUR: base = static_cast<std::int64_t>(m.at); break;
            case SEEK_END: base = size; break;
            default: return AVERROR(EINVAL);
        }
        std::int64_t to = 0;
        if (__builtin_add_overflow(base, offset, &to) || to < 0 || to > size) return AVERROR(EINVAL);
        m.at = static_cast<std::size_t>(to);
        return to;
    }
};

constexpr int memory_buffer_size = 32 * 1024;

// How far a picture's time may fall behind the one before it and still be
// that picture's own (pictures out of order by a step or two).
constexpr std::int64_t time_restart_us = 1000000;

// Whether the file begins as MP4 and MOV files do: a box whose type is
// one of those that come first.
bool is_mp4_start(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char head[8] = {};
    const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
    std::fclose(f);
    if (!read) return false;
    for (const char* type : {"ftyp", "mdat", "wide", "free", "skip", "moov"})
        if (std::memcmp(head + 4, type, 4) == 0) return true;
    return false;
}

// A damaged file can carry any byte where the libraries keep these enums:
// read as the integers they are and anything unknown taken as unsaid, since
// loading a value an enum does not have is undefined.
int raw_enum(const void* field) {
    int value = 0;
    std::memcpy(&value, field, sizeof value);
    return value;
}
bool jpeg_range(const AVFrame& f) { return raw_enum(&f.color_range) == AVCOL_RANGE_JPEG; }
int colour_space_of(const AVFrame& f) {
    const int value = raw_enum(&f.colorspace);
    return value >= 0 && value < AVCOL_SPC_NB ? value : AVCOL_SPC_UNSPECIFIED;
}

// Decoded pictures made upright BGR, with a scaler of its own kept from one
// picture to the next.
struct Converter {
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() { sws_freeContext(scaler); }

    void convert(const AVFrame& f, int turns, Frame& out) {
        static_assert(sizeof(f.colorspace) == sizeof(int) && sizeof(f.color_range) == sizeof(int));
        bool full_range = jpeg_range(f);
        const AVPixelFormat pixels = without_jpeg_range(static_cast<AVPixelFormat>(f.format), full_range);
        const int colour_space = colour_space_of(f);
        scaler = sws_getCachedContext(scaler, f.width, f.height, pixels, f.width, f.height, AV_PIX_FMT_BGR24,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler != nullptr) {
            const ScalerSetting wanted{f.width, f.height, pixels, full_range, colour_space};
            if (!(wanted == scaler_set)) {
                sws_setColorspaceDetails(scaler, sws_getCoefficients(colour_space), full_range ? 1 : 0,
                                         sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
                scaler_set = wanted;
            }
        }
        const std::size_t row = static_cast<std::size_t>(f.width) * 3;
        const std::size_t out_stride = out.stride_for(f.width);
        const std::size_t size = out_stride * static_cast<std::size_t>(f.height);
        // An upright picture whose rows are as swscale's vector code likes
        // them (sixteen-byte multiples) is converted straight into the
        // frame, with room behind its last row for the code's last stores;
        // the frame's buffer is kept from one picture to the next.
        if (turns == 0 && scaler != nullptr && out_stride % 16 == 0) {
            // A buffer too small is replaced rather than grown: growing would
            // copy the old picture first.
            if (out.bgr.capacity() < size + 64) out.bgr = std::vector<std::uint8_t>();
            out.bgr.resize(size + 64);
            if (reinterpret_cast<std::uintptr_t>(out.bgr.data()) % 16 == 0) {
                std::uint8_t* dest[4] = {out.bgr.data(), nullptr, nullptr, nullptr};
                const int dest_stride[4] = {static_cast<int>(out_stride), 0, 0, 0};
                sws_scale(scaler, f.data, f.linesize, 0, f.height, dest, dest_stride);
                out.bgr.resize(size);
                out.width = f.width;
                out.height = f.height;
                // The vector code may store past a row's end.
                out.clear_padding();
                return;
            }
        }
        // Otherwise into rows padded and aligned for it, then copied or turned.
        const int stride = (f.width * 3 + 63) / 64 * 64;
        scratch.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(f.height) + 64);
        if (scaler == nullptr) {
            std::fill(scratch.begin(), scratch.end(), std::uint8_t{0});
        } else {
            std::uint8_t* dest[4] = {scratch.data(), nullptr, nullptr, nullptr};
            const int dest_stride[4] = {stride, 0, 0, 0};
            sws_scale(scaler, f.data, f.linesize, 0, f.height, dest, dest_stride);
        }
        if (turns != 0) {
            turn(scratch.data(), f.width, f.height, stride, turns, out);
            return;
        }
        out.shape(f.width, f.height);
        for (int y = 0; y < f.height; ++y)
            std::memcpy(out.row(y), scratch.data() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y),
                        row);
    }

    SwsContext* scaler = nullptr;
    // What the scaler's colour details were last set for.
    struct ScalerSetting {
        int width = 0;
        int height = 0;
        AVPixelFormat format = AV_PIX_FMT_NONE;
        bool full_range = false;
        int colour_space = -1;
        bool operator==(const ScalerSetting&) const = default;
    } scaler_set;
    std::vector<std::uint8_t> scratch;
};

}  // namespace

struct VideoDecoder::Impl {
    ~Impl() {
        av_frame_free(&next);
        av_frame_free(&current);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io != nullptr) av_freep(&io->buffer);
        avio_context_free(&io);
        if (pipe >= 0) ::close(pipe);
    }

    static int interrupted(void* self) {
        const auto* d = static_cast<const Impl*>(self);
        return d->stop && d->stop() ? 1 : 0;
    }

    // Opens the stream and decodes the first two pictures; `format` may
    // come with its reader set already.
    void open(const std::string& url, const char* protocols, int threads);

    // Decodes the next picture in presentation order into `into`. False at
    // the end of the stream or where it broke; the stream is over then.
    bool decode(AVFrame* into, std::int64_t& time) {
        int refusals = 0;
        while (!over) {
            const int got = avcodec_receive_frame(codec, into);
            if (got == AVERROR_EOF) avcodec_eof = true;
            if (got == 0) {
                if (!usable(*into)) break;
                time = stamp(*into);
                return true;
            }
            if (got == AVERROR_EOF || (got != AVERROR(EAGAIN) && ++refusals > most_refusals_in_a_row)) break;
            if (got == AVERROR(EAGAIN) && !feed()) break;
        }
        if (!over && !avcodec_eof) broke = true;
        over = true;
        av_frame_unref(into);
        return false;
    }

    // Sends the stream's next packet to the decoder, or the end when the
    // file has no more (or cannot be read further). False when even that
    // was sent already.
    bool feed() {
        if (draining) return false;
        for (;;) {
            if (const int read = av_read_frame(format, packet); read < 0) {
                if (read != AVERROR_EOF) broke = true;
                draining = true;
                avcodec_send_packet(codec, nullptr);
                return true;
            }
            if (packet->stream_index != stream_index) {
                av_packet_unref(packet);
                continue;
            }
            const int sent = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            // A damaged packet is dropped; the codec hides the hole.
            if (sent == 0 || sent == AVERROR(EAGAIN)) return true;
        }
    }

    bool usable(const AVFrame& f) const {
        return f.width >= 1 && f.height >= 1 && f.width <= max_side && f.height <= max_side && f.format >= 0 &&
               sws_isSupportedInput(static_cast<AVPixelFormat>(f.format)) > 0;
    }

    // Presentation time from the first picture on. A picture without a time
    // comes one picture's length after the one before; none goes back.
    std::int64_t stamp(const AVFrame& f) {
        std::optional<std::int64_t> raw;
        if (f.best_effort_timestamp != AV_NOPTS_VALUE) {
            const std::int64_t us = av_rescale_q(f.best_effort_timestamp, stream->time_base, microseconds);
            if (us != std::numeric_limits<std::int64_t>::min()) raw = us;
        }
        if (!stamped_any) {
            stamped_any = true;
            origin = raw;
            return last_time = 0;
        }
        const std::int64_t guess = saturating_add(last_time, step_us);
        if (raw && !origin) origin = saturating_sub(*raw, guess);
        const std::int64_t time = raw ? saturating_sub(*raw, *origin) : guess;
        // Times that go back far (recordings joined one after the other, a
        // clock set back) start again from here, a picture's step on;
        // holding them at the last time would pile the rest of the video
        // onto one moment.
        if (raw && time < saturating_sub(last_time, time_restart_us)) {
            origin = saturating_sub(*raw, guess);
            return last_time = guess;
        }
        return last_time = std::max(time, last_time);
    }

    void convert(Frame& out) { converter.convert(*current, turns, out); }

    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;  // the reader of bytes in memory, if any
    int pipe = -1;              // a named pipe's descriptor, read by the libraries
    std::function<bool()> stop;
    MemorySource memory;
    int max_side = max_frame_side;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    int stream_index = -1;
    AVPacket* packet = nullptr;
    int turns = 0;
    std::int64_t step_us = 40000;

    AVFrame* current = nullptr;
    AVFrame* next = nullptr;
    std::int64_t current_time = 0;
    std::int64_t next_time = 0;
    bool has_next = false;
    bool draining = false;     // the end was sent to the decoder
    bool over = false;         // no picture will come any more
    bool avcodec_eof = false;  // the decoder gave out its last picture
    bool broke = false;        // the stream ended where it broke

    bool stamped_any = false;
    std::optional<std::int64_t> origin;  // the stream time that is time 0
    std::int64_t last_time = 0;

    Converter converter;
};

struct HeldPicture::Impl {
    ~Impl() { av_frame_free(&frame); }
    AVFrame* frame = nullptr;
    int turns = 0;
    Converter converter;
};

HeldPicture::HeldPicture() = default;
HeldPicture::~HeldPicture() = default;
HeldPicture::HeldPicture(HeldPicture&&) noexcept = default;
HeldPicture& HeldPicture::operator=(HeldPicture&&) noexcept = default;

bool HeldPicture::empty() const { return impl_ == nullptr; }

void HeldPicture::convert(Frame& out) {
    if (impl_ != nullptr) impl_->converter.convert(*impl_->frame, impl_->turns, out);
}

HeldPicture VideoDecoder::hold() const {
    HeldPicture held;
    auto kept = std::make_unique<HeldPicture::Impl>();
    kept->frame = av_frame_clone(impl_->current);
    if (kept->frame == nullptr) fail("out of memory for a picture kept");
    kept->turns = impl_->turns;
    held.impl_ = std::move(kept);
    return held;
}

namespace {

// A named pipe opened without waiting for its writer, then waited on in
// short steps, so that a stop request is heard while nothing comes.
int open_pipe(const std::string& path, const std::function<bool()>& stop) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) fail("cannot open the file: " + std::string(std::strerror(errno)));
    for (;;) {
        pollfd wanted{fd, POLLIN, 0};
        if (::poll(&wanted, 1, 100) > 0 && (wanted.revents & (POLLIN | POLLHUP | POLLERR)) != 0) return fd;
        if (stop && stop()) {
            ::close(fd);
            fail("stopped while the pipe gave nothing yet");
        }
    }
}

}  // namespace

VideoDecoder::VideoDecoder(const std::string& path, std::function<bool()> stop) : impl_(std::make_unique<Impl>()) {
    quiet_libraries();
    Impl& d = *impl_;
    d.stop = std::move(stop);
    d.format = avformat_alloc_context();
    if (d.format == nullptr) fail("out of memory for the video reader");
    // Heard while the libraries wait for bytes (a pipe's slow writer).
    d.format->interrupt_callback = {&Impl::interrupted, &d};
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        d.pipe = open_pipe(path, d.stop);
        d.open("pipe:" + std::to_string(d.pipe), "pipe", 0);
        return;
    }
    // Named as a file, so that a colon in the name ("22:10:00.mp4",
    // "concat:x.mp4") is part of the name and never a protocol.
    d.open("file:" + path, "file", 0);
}

VideoDecoder::VideoDecoder(const std::uint8_t* data, std::size_t size, int max_side) : impl_(std::make_unique<Impl>()) {
    quiet_libraries();
    Impl& d = *impl_;
    d.memory = MemorySource{data, size, 0};
    d.max_side = std::min(max_side, max_frame_side);
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(memory_buffer_size));
    d.format = avformat_alloc_context();
    if (buffer != nullptr)
        d.io = avio_alloc_context(buffer, memory_buffer_size, 0, &d.memory, &MemorySource::read, nullptr,
                                  &MemorySource::seek);
    if (d.io == nullptr) av_free(buffer);
    if (d.format == nullptr || d.io == nullptr) fail("out of memory for the video reader");
    d.format->pb = d.io;
    d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // "none" names no protocol: a playlist in the bytes opens nothing.
    d.open("", "none", 1);
}

void VideoDecoder::Impl::open(const std::string& url, const char* protocols, int threads) {
    Impl& d = *this;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", protocols, 0);
    const int opened = avformat_open_input(&d.format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        // A failed open frees the context it was given.
        d.format = nullptr;
        if (opened == AVERROR_INVALIDDATA && url.rfind("file:", 0) == 0 && is_mp4_start(url.substr(5)))
            fail(
                "the file is an MP4 or MOV video without its index (the moov box), as a recording cut off "
                "before it ended leaves it; its frames cannot be found without one");
        if (opened == AVERROR_INVALIDDATA) fail("the file is not a video the FFmpeg libraries know");
        fail("cannot open the file: " + error_text(opened));
    }
    if (const int found = avformat_find_stream_info(d.format, nullptr); found < 0)
        fail("cannot read the video: " + error_text(found));

    const AVCodec* decoder = nullptr;
    d.stream_index = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d.stream_index == AVERROR_DECODER_NOT_FOUND) {
        for (unsigned i = 0; i < d.format->nb_streams; ++i)
            if (d.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                fail("the FFmpeg libraries have no decoder for its " +
                     std::string(avcodec_get_name(d.format->streams[i]->codecpar->codec_id)) + " video");
    }
    if (d.stream_index < 0) fail("the file holds no video stream");
    d.stream = d.format->streams[d.stream_index];
    if (d.stream->disposition & AV_DISPOSITION_ATTACHED_PIC) fail("the file holds no video, only a cover picture");
    const AVCodecParameters& parameters = *d.stream->codecpar;
    if (parameters.width > d.max_side || parameters.height > d.max_side)
        fail("the video's size " + std::to_string(parameters.width) + "x" + std::to_string(parameters.height) +
             " is larger than " + std::to_string(d.max_side) + "x" + std::to_string(d.max_side));
    for (unsigned i = 0; i < d.format->nb_streams; ++i)
        if (static_cast<int>(i) != d.stream_index) d.format->streams[i]->discard = AVDISCARD_ALL;

    d.codec = avcodec_alloc_context3(decoder);
    d.packet = av_packet_alloc();
    d.current = av_frame_alloc();
    d.next = av_frame_alloc();
    if (d.codec == nullptr || d.packet == nullptr || d.current == nullptr || d.next == nullptr)
        fail("out of memory for the video decoder");
    if (const int copied = avcodec_parameters_to_context(d.codec, &parameters); copied < 0)
        fail("cannot set up the video decoder: " + error_text(copied));
    d.codec->pkt_timebase = d.stream->time_base;
    d.codec->thread_count = threads;  // 0: as many as the machine has
    if (const int started = avcodec_open2(d.codec, decoder, nullptr); started < 0)
        fail("cannot start the " + std::string(decoder->name) + " decoder: " + error_text(started));

    d.turns = quarter_turns(d.stream);
    const AVRational rate = av_guess_frame_rate(d.format, d.stream, nullptr);
    if (rate.num > 0 && rate.den > 0) d.step_us = std::max<std::int64_t>(1, av_rescale(1000000, rate.den, rate.num));

    if (!d.decode(d.current, d.current_time))
        fail("no picture of its " + std::string(avcodec_get_name(parameters.codec_id)) + " video decodes");
    d.has_next = d.decode(d.next, d.next_time);
}

VideoDecoder::~VideoDecoder() = default;

std::int64_t VideoDecoder::time_us() const { return impl_->current_time; }

std::optional<std::int64_t> VideoDecoder::next_time_us() const {
    if (!impl_->has_next) return std::nullopt;
    return impl_->next_time;
}

void VideoDecoder::advance() {
    Impl& d = *impl_;
    if (!d.has_next) return;
    std::swap(d.current, d.next);
    d.current_time = d.next_time;
    d.has_next = d.decode(d.next, d.next_time);
}

void VideoDecoder::convert(Frame& out) { impl_->convert(out); }

std::optional<std::int64_t> VideoDecoder::duration_us() const {
    const Impl& d = *impl_;
    if (d.stream->duration != AV_NOPTS_VALUE && d.stream->duration > 0)
        return av_rescale_q(d.stream->duration, d.stream->time_base, microseconds);
    if (d.format->duration != AV_NOPTS_VALUE && d.format->duration > 0)
        return av_rescale_q(d.format->duration, container_time_base, microseconds);
    return std::nullopt;
}

std::string VideoDecoder::describe() const {
    const AVCodecParameters& p = *impl_->stream->codecpar;
    return std::string(avcodec_get_name(p.codec_id)) + " " + std::to_string(p.width) + "x" + std::to_string(p.height);
}

std::optional<VideoDecoder::LumaPlane> VideoDecoder::luma() const {
    const AVFrame& f = *impl_->current;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f.format));
    if (desc == nullptr || desc->nb_components < 1 || f.data[0] == nullptr) return std::nullopt;
    constexpr auto not_planar_luma = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM |
                                     AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BE;
    const AVComponentDescriptor& y = desc->comp[0];
    const int bytes = y.depth > 8 ? 2 : 1;
    if ((desc->flags & not_planar_luma) != 0 || y.plane != 0 || y.offset != 0 || y.shift != 0 || y.step != bytes ||
        y.depth > 16)
        return std::nullopt;
    bool full_range = jpeg_range(f) || desc->nb_components <= 2;  // grey is full range
    without_jpeg_range(static_cast<AVPixelFormat>(f.format), full_range);
    LumaPlane plane;
    plane.data = f.data[0];
    plane.stride = f.linesize[0];
    plane.width = f.width;
    plane.height = f.height;
    plane.bytes_per_sample = bytes;
    plane.black = full_range ? 0 : 16 << (y.depth - 8);
    plane.white = full_range ? (1 << y.depth) - 1 : 235 << (y.depth - 8);
    return plane;
}

int VideoDecoder::clockwise_turns() const { return impl_->turns; }

std::optional<std::string> VideoDecoder::creation_time() const {
    for (const AVDictionary* tags : {impl_->format->metadata, impl_->stream->metadata})
        if (const AVDictionaryEntry* tag = av_dict_get(tags, "creation_time", nullptr, 0))
            if (tag->value != nullptr && tag->value[0] != '\0') return std::string(tag->value);
    return std::nullopt;
}

bool VideoDecoder::broke() const { return impl_->broke; }

}  // namespace host
