/*
 * Writes a test video with FFmpeg. WriteVideo finds the named encoder and container, configures
 * the codec from the VideoSpec, and adds one stream with optional rotation and tags. After writing
 * the header, it converts each BGR picture to the encoder's pixel format, encodes it, and hands
 * the packets on, flushing the encoder before the trailer. Output owns every FFmpeg object, so any
 * throw releases them; every failure becomes a std::runtime_error that carries FFmpeg's own error
 * text where there is one.
 */
#include "support/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace testing_support {
namespace {

// Only negative codes are FFmpeg errors; the default 0 adds no error text.
[[noreturn]] void refuse(const std::string& what, int code = 0) {
    std::string message = "writing a test video: " + what;
    if (code < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        message += std::string(": ") + text;
    }
    throw std::runtime_error(message);
}

void check(int code, const std::string& what) {
    if (code < 0) refuse(what, code);
}

// A picture lasts until the next one; the last as long as the one before.
std::int64_t LengthAt(const VideoSpec& spec, std::int64_t pts) {
    // Without times the time base is one picture, so 1 is one picture's length. A pts missing from
    // the list, or a list of one time, also gives 1 ms. With times {0, 40, 100}: pts 0 lasts 40,
    // pts 40 lasts 60, and pts 100 takes the gap before it, 60.
    const auto& t = spec.times_ms;
    if (t.empty()) return 1;
    const auto at = std::find(t.begin(), t.end(), pts);
    if (at == t.end() || t.size() < 2) return 1;
    if (at + 1 != t.end()) return std::max<std::int64_t>(1, at[1] - at[0]);
    return std::max<std::int64_t>(1, at[0] - at[-1]);
}

struct Output {
    ~Output() {
        // The io context is opened only for muxers that write a file, so only they close it. The
        // FFmpeg free functions below do nothing on null, so a partly built Output is torn down
        // too.
        if (format != nullptr && !(format->oformat->flags & AVFMT_NOFILE)) avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&codec);
        av_frame_free(&frame);
        av_packet_free(&packet);
        sws_freeContext(scaler);
    }

    // Hands everything the encoder has ready to the muxer. Every packet
    // gets its length: without it MP4's edit list would leave the last
    // picture out.
    void drain(const VideoSpec& spec) {
        for (;;) {
            const int got = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input and EOF means it is fully flushed; either
            // ends this drain without an error.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
            check(got, "encoding");
            if (packet->duration <= 0) packet->duration = LengthAt(spec, packet->pts);
            // pts, dts and duration are converted to the stream's time base, which the muxer may
            // have changed in avformat_write_header.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(format, packet), "writing a packet");
        }
    }

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
};

}  // namespace

bool HasEncoder(const std::string& Encoder) { return avcodec_find_encoder_by_name(Encoder.c_str()) != nullptr; }

void WriteVideo(const std::string& Path, const VideoSpec& Spec, const std::function<host::Frame(int)>& Picture) {
    // This level is global to the process.
    av_log_set_level(AV_LOG_QUIET);  // failures come back as exceptions
    const AVCodec* encoder = avcodec_find_encoder_by_name(Spec.encoder.c_str());
    if (encoder == nullptr) refuse("no encoder " + Spec.encoder);
    Output out;
    check(avformat_alloc_output_context2(&out.format, nullptr,
                                         Spec.container.empty() ? nullptr : Spec.container.c_str(), Path.c_str()),
          "choosing the container");

    out.codec = avcodec_alloc_context3(encoder);
    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (out.codec == nullptr || out.frame == nullptr || out.packet == nullptr) refuse("out of memory");
    const bool timed = !Spec.times_ms.empty();
    out.codec->width = Spec.width;
    out.codec->height = Spec.height;
    // With times, the time base is milliseconds and each pts is a given time. Otherwise the time
    // base is one picture: rate 25/1 gives 1/25 s, and pts i is picture i.
    out.codec->time_base = timed ? AVRational{1, 1000} : AVRational{Spec.rate_den, Spec.rate_num};
    if (!timed) out.codec->framerate = AVRational{Spec.rate_num, Spec.rate_den};
    // The encoder's first listed pixel format is used, or YUV420P when it lists none.
    const AVPixelFormat pixels = encoder->pix_fmts != nullptr ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    out.codec->pix_fmt = pixels;
    // The YUVJ formats are full range, so the codec is marked full range too; the frame copies
    // this below.
    if (pixels == AV_PIX_FMT_YUVJ420P || pixels == AV_PIX_FMT_YUVJ422P || pixels == AV_PIX_FMT_YUVJ444P)
        out.codec->color_range = AVCOL_RANGE_JPEG;
    if (Spec.quantiser > 0) {
        out.codec->flags |= AV_CODEC_FLAG_QSCALE;
        // Quantiser 2 becomes a fixed-quality lambda of 2 * FF_QP2LAMBDA.
        out.codec->global_quality = FF_QP2LAMBDA * Spec.quantiser;
    }
    // The flag must be set before avcodec_open2, because only then does the encoder put its
    // headers in extradata for containers that ask for them.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) out.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    for (const auto& [name, value] : Spec.options) av_dict_set(&options, name.c_str(), value.c_str(), 0);
    // avcodec_open2 takes out the options it uses; any left over are simply freed.
    const int opened = avcodec_open2(out.codec, encoder, &options);
    av_dict_free(&options);
    check(opened, "opening the " + Spec.encoder + " encoder");

    out.stream = avformat_new_stream(out.format, nullptr);
    if (out.stream == nullptr) refuse("out of memory");
    // The stream starts on the codec's time base; drain rescales into whatever the stream ends up
    // with.
    out.stream->time_base = out.codec->time_base;
    check(avcodec_parameters_from_context(out.stream->codecpar, out.codec), "describing the stream");
    if (Spec.rotate_clockwise != 0) {
        if (Spec.rotation_mark == RotationMark::DisplayMatrix) {
            auto* matrix = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(out.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            if (matrix == nullptr) refuse("out of memory");
            av_display_rotation_set(matrix, Spec.rotate_clockwise);
        } else {
            // RotateTag writes the degrees as the stream's "rotate" metadata string instead.
            av_dict_set(&out.stream->metadata, "rotate", std::to_string(Spec.rotate_clockwise).c_str(), 0);
        }
    }

    for (const auto& [name, value] : Spec.metadata) av_dict_set(&out.format->metadata, name.c_str(), value.c_str(), 0);
    // Muxers flagged AVFMT_NOFILE do their own output, so no file is opened for them.
    if (!(out.format->oformat->flags & AVFMT_NOFILE))
        check(avio_open(&out.format->pb, Path.c_str(), AVIO_FLAG_WRITE), "creating " + Path);
    check(avformat_write_header(out.format, nullptr), "writing the header");

    out.frame->format = pixels;
    out.frame->width = Spec.width;
    out.frame->height = Spec.height;
    out.frame->color_range = out.codec->color_range;
    // Alignment 0 lets FFmpeg choose, so linesize can exceed the width.
    check(av_frame_get_buffer(out.frame, 0), "allocating a picture");
    // Only the pixel format changes; the source and destination sizes are the same.
    out.scaler = sws_getContext(Spec.width, Spec.height, AV_PIX_FMT_BGR24, Spec.width, Spec.height, pixels,
                                SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (out.scaler == nullptr) refuse("no conversion to the encoder's pixels");

    for (int i = 0; i < Spec.frame_count; ++i) {
        const host::Frame picture = Picture(i);
        if (picture.width != Spec.width || picture.height != Spec.height) refuse("a picture of the wrong size");
        // The encoder may still hold the last picture's buffers; if so, this gives the frame new
        // ones, so sws_scale cannot overwrite a picture still queued.
        check(av_frame_make_writable(out.frame), "reusing the picture");
        const std::uint8_t* source[4] = {picture.bgr.data(), nullptr, nullptr, nullptr};
        // The BGR picture is one packed plane of 3 bytes a pixel with no row padding.
        const int source_stride[4] = {picture.width * 3, 0, 0, 0};
        sws_scale(out.scaler, source, source_stride, 0, picture.height, out.frame->data, out.frame->linesize);
        // With times, .at throws std::out_of_range when times_ms has fewer entries than
        // frame_count.
        out.frame->pts = timed ? Spec.times_ms.at(static_cast<std::size_t>(i)) : i;
        check(avcodec_send_frame(out.codec, out.frame), "encoding picture " + std::to_string(i));
        out.drain(Spec);
    }
    // A null frame starts the encoder draining; the drain that follows collects the packets it
    // held back until EOF.
    check(avcodec_send_frame(out.codec, nullptr), "finishing the encoding");
    out.drain(Spec);
    check(av_write_trailer(out.format), "writing the trailer");
}

}  // namespace testing_support
