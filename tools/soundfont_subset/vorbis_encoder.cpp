/*
 * Encodes mono 16-bit points into an in-memory Ogg Vorbis stream. EncodeVorbis drives one Encoder
 * in a fixed order: Start writes the three header packets, Write takes the points block by block,
 * and Finish ends the stream and hands over the bytes. Packets pass from libvorbis through the Ogg
 * stream state into pages, which Keep appends to the result.
 */
#include "tools/soundfont_subset/vorbis_encoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "platform/formats/byte_order.h"

namespace sf2 {
namespace {

// Points per Write, so 8192 bytes: 10000 points go in as 4096, 4096 and 1808.
constexpr std::size_t kBlock = 4096;

// libvorbis's state for one stream, released however the encoding ends.
class Encoder {
 public:
  Encoder() {
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
  ~Encoder() {
    // The stream, block and analysis state exist only once Start has got past its checks. They are
    // cleared in reverse order of their setup, and info_ goes last because dsp_ refers to it.
    if (started_) {
      ogg_stream_clear(&stream_);
      vorbis_block_clear(&block_);
      vorbis_dsp_clear(&dsp_);
    }
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }

  bool Start(std::uint32_t sampleRate, float quality, int serial) {
    if (vorbis_encode_init_vbr(&info_, 1, static_cast<long>(sampleRate), quality) != 0 ||
        vorbis_analysis_init(&dsp_, &info_) != 0) {
      return false;
    }
    vorbis_block_init(&dsp_, &block_);
    ogg_stream_init(&stream_, serial);
    started_ = true;
    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
    ogg_stream_packetin(&stream_, &identification);
    ogg_stream_packetin(&stream_, &comments);
    ogg_stream_packetin(&stream_, &codebooks);
    // The audio starts on a page of its own, as decoders expect.
    while (ogg_stream_flush(&stream_, &page_) != 0) {
      Keep();
    }
    return true;
  }

  void Write(std::span<const std::uint8_t> points) {
    const std::size_t count = points.size() / 2;
    // libvorbis lends the buffer to fill; index 0 is the single channel.
    float* const channel = vorbis_analysis_buffer(&dsp_, static_cast<int>(count))[0];
    for (std::size_t i = 0; i < count; ++i) {
      // Dividing by 32768 maps −32768 to exactly −1.0 and 32767 to just under 1.0.
      channel[i] =
          static_cast<float>(static_cast<std::int16_t>(platform::LoadLe16(&points[2 * i]))) /
          32768.0F;
    }
    vorbis_analysis_wrote(&dsp_, static_cast<int>(count));
    Drain();
  }

  std::vector<std::uint8_t> Finish() {
    // A count of 0 tells libvorbis that the input is over, so that Drain gets the last blocks,
    // with the end position that trims the decoded length.
    vorbis_analysis_wrote(&dsp_, 0);
    Drain();
    // Drain takes only the pages that are ready; flushing forces out the partly filled rest.
    while (ogg_stream_flush(&stream_, &page_) != 0) {
      Keep();
    }
    // Empties the encoder's buffer, so Finish can be called only once.
    return std::move(bytes_);
  }

 private:
  void Drain() {
    ogg_packet packet;
    // Blocks come out only when enough points have gathered; the remainder waits in dsp_ for the
    // next call.
    while (vorbis_analysis_blockout(&dsp_, &block_) == 1) {
      vorbis_analysis(&block_, nullptr);
      vorbis_bitrate_addblock(&block_);
      while (vorbis_bitrate_flushpacket(&dsp_, &packet) != 0) {
        ogg_stream_packetin(&stream_, &packet);
        while (ogg_stream_pageout(&stream_, &page_) != 0) {
          Keep();
        }
      }
    }
  }
  void Keep() {
    // The page points into memory of the Ogg stream, so it is copied before the next call on that
    // stream.
    bytes_.insert(bytes_.end(), page_.header, page_.header + page_.header_len);
    bytes_.insert(bytes_.end(), page_.body, page_.body + page_.body_len);
  }

  vorbis_info info_{};
  vorbis_comment comment_{};
  vorbis_dsp_state dsp_{};
  vorbis_block block_{};
  ogg_stream_state stream_{};
  ogg_page page_{};
  bool started_ = false;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> EncodeVorbis(std::span<const std::uint8_t> points,
                                                      std::uint32_t sampleRate, float quality,
                                                      int serial) {
  Encoder encoder;
  if (!encoder.Start(sampleRate, quality, serial)) {
    return std::nullopt;
  }
  for (std::size_t at = 0; at < points.size(); at += 2 * kBlock) {
    encoder.Write(points.subspan(at, std::min(2 * kBlock, points.size() - at)));
  }
  return encoder.Finish();
}

}  // namespace sf2
