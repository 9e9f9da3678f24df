/*
 * Writes small video files for tests by driving libavformat and libavcodec directly. The steps run
 * in a fixed order: pick a muxer, open one encoder per stream, open the file, write the header,
 * and feed pictures interleaved with the sound that belongs before each. Then both encoders are
 * flushed and the trailer is written. Every library object is held in a unique_ptr with a
 * media_fixture deleter, so a require() that throws partway still frees everything.
 * mediaFrameColor is shared with the tests, so a decoded pixel identifies the frame on screen.
 */
#pragma once

// Video files for the tests of scripts playing video: written here with the
// system's libavformat muxers and libavcodec encoders. Every picture is one
// flat colour, different for each frame, so the frame shown can be told
// from the colour drawn.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <QColor>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace florvane::test {

struct MediaFileOptions {
    // Chooses the muxer by name rather than by the path's extension, so the file name can be
    // anything.
    const char* container = "mp4"; // a libavformat muxer name
    AVCodecID video = AV_CODEC_ID_MPEG4;
    int frames = 20;
    // Used both as the video time base (1/frameRate) and to convert picture indices to sample
    // counts, so it must be nonzero.
    int frameRate = 10;
    int width = 64;
    int height = 48;
    int bFrames = 2; // pictures held back by the decoder; 0 for codecs without
    bool sound = true; // an AAC tone as long as the pictures
};

// The colour of frame 'i': far enough from its neighbours to survive the
// encoder.
inline QColor mediaFrameColor(int i)
{
    // Steps the hue by 67 degrees each frame. Frame 0 gets hue 0, frame 1 gets 67 and frame 2 gets
    // 134. Because 67 and 360 share no factor, a hue only repeats after 360 frames.
    return QColor::fromHsv((i * 67) % 360, 200, 220);
}

namespace media_fixture {

struct FreeContext {
    // The libav free functions take a pointer to the pointer and null it, so each deleter frees a
    // local copy of the pointer it is given.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FreeFrame {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct FreePacket {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CloseOutput {
    void operator()(AVFormatContext* f) const
    {
        // pb is set only once avio_open has succeeded, so a context freed after an earlier failure
        // has no file to close.
        if (f->pb)
            avio_closep(&f->pb);
        avformat_free_context(f);
    }
};

inline void require(bool ok, const char* what)
{
    // Turns any libav failure into an exception whose message names the step, so a test can report
    // which encoder or muxer is missing.
    if (!ok)
        throw std::runtime_error(what);
}

// Sends 'frame' (null: the end) and writes every packet the encoder gives.
inline void encode(AVFormatContext* out, AVCodecContext* encoder, AVStream* stream, AVFrame* frame)
{
    // A null frame puts the encoder into draining mode. The loop below then empties it, ending on
    // any nonzero return, whether that means more input is needed, end of stream, or an error.
    require(avcodec_send_frame(encoder, frame) >= 0, "encoder refused a frame");
    std::unique_ptr<AVPacket, FreePacket> packet(av_packet_alloc());
    while (avcodec_receive_packet(encoder, packet.get()) == 0) {
        // Encoder packets are timed in the encoder's time base, which is 1/frameRate or 1/44100.
        // The muxer may change the stream's time base when it writes the header, so each packet is
        // rescaled.
        av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The interleaving writer takes the packet's data and leaves it blank, so the same packet
        // object is reused on the next receive.
        require(av_interleaved_write_frame(out, packet.get()) >= 0, "muxer refused a packet");
    }
}

} // namespace media_fixture

// Writes the file; throws std::runtime_error when this system's libraries
// lack an encoder or muxer.
inline void writeMediaFile(const std::string& path, const MediaFileOptions& o)
{
    using namespace media_fixture;
    av_log_set_level(AV_LOG_ERROR); // encoders print their statistics otherwise
    AVFormatContext* raw = nullptr;
    // raw stays null if the muxer name is unknown, which is why the pointer is checked as well as
    // the return code.
    require(avformat_alloc_output_context2(&raw, nullptr, o.container, path.c_str()) >= 0 && raw, "no muxer");
    std::unique_ptr<AVFormatContext, CloseOutput> out(raw);
    // When the container wants codec headers out of band, the flag has to be on each encoder
    // before avcodec_open2, so it is read once here.
    const bool globalHeader = out->oformat->flags & AVFMT_GLOBALHEADER;

    const AVCodec* videoCodec = avcodec_find_encoder(o.video);
    require(videoCodec, "no video encoder");
    std::unique_ptr<AVCodecContext, FreeContext> video(avcodec_alloc_context3(videoCodec));
    video->width = o.width;
    video->height = o.height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = {1, o.frameRate};
    video->framerate = {o.frameRate, 1};
    // A keyframe every 5 pictures. With 20 frames that gives 4 groups for seeking tests to land
    // in.
    video->gop_size = 5;
    video->max_b_frames = o.bFrames;
    video->bit_rate = 400000;
    if (globalHeader)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // The stream parameters are copied only after the encoder is open, so they include any
    // extradata made with the global-header flag.
    require(avcodec_open2(video.get(), videoCodec, nullptr) >= 0, "video encoder did not open");
    AVStream* videoStream = avformat_new_stream(out.get(), nullptr);
    avcodec_parameters_from_context(videoStream->codecpar, video.get());
    videoStream->time_base = video->time_base;
    videoStream->avg_frame_rate = video->framerate;

    std::unique_ptr<AVCodecContext, FreeContext> sound;
    AVStream* soundStream = nullptr;
    if (o.sound) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        require(aac, "no AAC encoder");
        sound.reset(avcodec_alloc_context3(aac));
        sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
        sound->sample_rate = 44100;
        // Two channels; the sample loop below fills exactly two planes to match.
        av_channel_layout_default(&sound->ch_layout, 2);
        sound->bit_rate = 96000;
        sound->time_base = {1, 44100};
        if (globalHeader)
            sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        require(avcodec_open2(sound.get(), aac, nullptr) >= 0, "AAC encoder did not open");
        soundStream = avformat_new_stream(out.get(), nullptr);
        avcodec_parameters_from_context(soundStream->codecpar, sound.get());
        soundStream->time_base = sound->time_base;
    }
    // The file is opened after all streams exist but before the header, which must know every
    // stream.
    require(avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0, "cannot write the file");
    require(avformat_write_header(out.get(), nullptr) >= 0, "muxer refused the header");

    std::unique_ptr<AVFrame, FreeFrame> picture(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = o.width;
    picture->height = o.height;
    require(av_frame_get_buffer(picture.get(), 0) >= 0, "no picture buffer");
    std::unique_ptr<AVFrame, FreeFrame> samples;
    if (sound) {
        samples.reset(av_frame_alloc());
        samples->format = AV_SAMPLE_FMT_FLTP;
        samples->sample_rate = 44100;
        av_channel_layout_default(&samples->ch_layout, 2);
        // One sample frame holds exactly one encoder frame. The encoder fixes its frame_size when
        // it opens, so this must follow avcodec_open2.
        samples->nb_samples = sound->frame_size;
        require(av_frame_get_buffer(samples.get(), 0) >= 0, "no sample buffer");
    }
    // For the defaults, 20 frames at 10 fps give 20 * 44100 / 10 = 88200 samples, which is two
    // seconds of tone.
    const std::int64_t totalSamples = std::int64_t(o.frames) * 44100 / o.frameRate;
    std::int64_t soundAt = 0;
    for (int i = 0; i < o.frames; ++i) {
        // Sound first, up to the end of this picture, so the two interleave.
        const std::int64_t soundUntil = std::min(totalSamples, std::int64_t(i + 1) * 44100 / o.frameRate);
        // Only whole encoder frames are sent. A remainder short of one frame waits for the next
        // picture's larger soundUntil.
        while (sound && soundAt + sound->frame_size <= soundUntil) {
            // The encoder may still hold a reference to the last buffer, so a private copy is made
            // before the buffer is overwritten.
            require(av_frame_make_writable(samples.get()) >= 0, "sample buffer busy");
            for (int c = 0; c < 2; ++c) {
                auto* plane = reinterpret_cast<float*>(samples->data[c]);
                for (int s = 0; s < sound->frame_size; ++s)
                    plane[s] = 0.5f * float(std::sin(2 * M_PI * 440.0 * double(soundAt + s) / 44100.0));
            }
            // pts is counted in samples because the sound time base is 1/44100.
            samples->pts = soundAt;
            soundAt += sound->frame_size;
            encode(out.get(), sound.get(), soundStream, samples.get());
        }
        require(av_frame_make_writable(picture.get()) >= 0, "picture buffer busy");
        const QColor c = mediaFrameColor(i);
        // BT.601 limited range, as decoders convert it back.
        const double y = 16 + 0.257 * c.red() + 0.504 * c.green() + 0.098 * c.blue();
        const double u = 128 - 0.148 * c.red() - 0.291 * c.green() + 0.439 * c.blue();
        const double v = 128 + 0.439 * c.red() - 0.368 * c.green() - 0.071 * c.blue();
        // Rows are addressed through linesize because av_frame_get_buffer may pad them. Luma is
        // full size, and the two chroma planes are half width and half height for 4:2:0.
        for (int row = 0; row < o.height; ++row)
            std::memset(picture->data[0] + row * picture->linesize[0], int(std::lround(y)), std::size_t(o.width));
        for (int row = 0; row < o.height / 2; ++row) {
            std::memset(picture->data[1] + row * picture->linesize[1], int(std::lround(u)), std::size_t(o.width / 2));
            std::memset(picture->data[2] + row * picture->linesize[2], int(std::lround(v)), std::size_t(o.width / 2));
        }
        // The picture's pts is its index, since the video time base is one frame.
        picture->pts = i;
        encode(out.get(), video.get(), videoStream, picture.get());
    }
    // Video is flushed first so that pictures the encoder held back for B-frames are written.
    // Sound follows, and the trailer comes only after both are drained.
    encode(out.get(), video.get(), videoStream, nullptr);
    if (sound)
        encode(out.get(), sound.get(), soundStream, nullptr);
    require(av_write_trailer(out.get()) >= 0, "muxer refused the trailer");
}

} // namespace florvane::test
