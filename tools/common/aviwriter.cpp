/*
 * Muxes coded frames, unchanged, into an AVI with a single video stream. open() builds the muxer
 * context, the stream and one packet and writes the header; writeFrame() points that packet at
 * each frame in turn; close() writes the trailer and hands over to release(), which frees
 * everything. A non-null ctx_ is what marks the writer as open, so calls made before open() or
 * after close() just return false.
 */
#include "tools/common/aviwriter.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace stelo {

namespace {
AVFormatContext* fmt(void* p) { return static_cast<AVFormatContext*>(p); }
AVPacket* pkt(void* p) { return static_cast<AVPacket*>(p); }
}  // namespace

AviWriter::~AviWriter() {
  if (ctx_) close();
}

// Frees without writing a trailer and copes with a half-built writer, so each failure path in
// open() can end here.
void AviWriter::release() {
  if (AVFormatContext* c = fmt(ctx_)) {
    if (!(c->oformat->flags & AVFMT_NOFILE) && c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
  if (packet_) {
    AVPacket* p = pkt(packet_);
    av_packet_free(&p);
  }
  ctx_ = nullptr;
  packet_ = nullptr;
  headerWritten_ = false;
}

bool AviWriter::open(const std::string& path, int width, int height, int rateNum, int rateDen) {
  if (ctx_) close();
  error_.clear();
  frames_ = 0;
  bytes_ = 0;
  if (width <= 0 || height <= 0 || rateNum <= 0 || rateDen <= 0) {
    error_ = "bad frame size or rate";
    return false;
  }
  AVFormatContext* c = nullptr;
  if (avformat_alloc_output_context2(&c, nullptr, "avi", path.c_str()) < 0 || !c) {
    error_ = "cannot make the AVI";
    return false;
  }
  // Stored before the next step can fail, because release() finds the context only through ctx_.
  ctx_ = c;
  AVStream* s = avformat_new_stream(c, nullptr);
  packet_ = av_packet_alloc();
  if (!s || !packet_) {
    error_ = "out of memory";
    release();
    return false;
  }
  s->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  s->codecpar->codec_id = AV_CODEC_ID_ULTI;
  s->codecpar->codec_tag = MKTAG('U', 'L', 'T', 'I');
  s->codecpar->width = width;
  s->codecpar->height = height;
  s->codecpar->bits_per_coded_sample = 16;
  // The time base is the inverse of the rate: at 25/1 a tick is 1/25 second, so a frame's number
  // is its timestamp.
  s->time_base = AVRational{rateDen, rateNum};
  s->avg_frame_rate = AVRational{rateNum, rateDen};
  streamIndex_ = s->index;
  rateNum_ = rateNum;
  rateDen_ = rateDen;
  if (!(c->oformat->flags & AVFMT_NOFILE) && avio_open(&c->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
    error_ = "cannot write " + path;
    release();
    return false;
  }
  if (avformat_write_header(c, nullptr) < 0) {
    error_ = "cannot write the AVI header";
    release();
    return false;
  }
  headerWritten_ = true;
  return true;
}

bool AviWriter::writeFrame(const uint8_t* data, size_t length, bool key) {
  AVFormatContext* c = fmt(ctx_);
  if (!c || !headerWritten_ || (!data && length) || length > size_t(INT32_MAX)) return false;
  // The muxer writes the caller's bytes where they are: no copy and no
  // allocation per frame.
  AVPacket* p = pkt(packet_);
  // With no buffer reference the packet does not own the bytes, so the unref below resets the
  // packet and leaves the caller's data alone.
  p->buf = nullptr;
  p->data = const_cast<uint8_t*>(data);
  p->size = int(length);
  p->flags = 0;
  p->pts = p->dts = frames_;
  p->duration = 1;
  p->stream_index = streamIndex_;
  if (key) p->flags |= AV_PKT_FLAG_KEY;
  // Writing the header may have changed the stream's time base, so the frame number is converted
  // from the rate given to open().
  av_packet_rescale_ts(p, AVRational{rateDen_, rateNum_}, c->streams[streamIndex_]->time_base);
  const int rc = av_write_frame(c, p);
  av_packet_unref(p);
  if (rc < 0) {
    error_ = "cannot write a frame";
    return false;
  }
  ++frames_;
  bytes_ += length;
  return true;
}

bool AviWriter::close() {
  AVFormatContext* c = fmt(ctx_);
  if (!c) return false;
  bool ok = true;
  if (headerWritten_ && av_write_trailer(c) < 0) {
    error_ = "cannot write the AVI index";
    ok = false;
  }
  // avio_closep also nulls c->pb, which keeps release() from closing it a second time.
  if (!(c->oformat->flags & AVFMT_NOFILE) && c->pb && avio_closep(&c->pb) < 0) ok = false;
  release();
  return ok;
}

}  // namespace stelo
