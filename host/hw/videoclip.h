// A station's pictures from a video file (`stations=59925:clip.y4m`).
//
// The whole clip is decoded when it is loaded, at most kMaxFrames frames
// (later frames are left out), and converted to Y422 at the file's size
// (the width made even) in the frame memory's range and matrix: limited
// range, BT.601, whatever range and matrix the file states. Picture k is the
// file's frame k modulo the clip's length, scaled to the size asked.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/hw/framemem.h"

namespace stelo {

class VideoClip : public StationFeed {
 public:
  static constexpr uint32_t kMaxFrames = 250;

  // The decoded clip, or null with the reason (naming the file) in error.
  static std::shared_ptr<VideoClip> load(const std::string& path, std::string& error);

  uint32_t frameCount() const { return uint32_t(frames_.size()); }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  // Frame k at the clip's own size.
  const std::vector<uint8_t>& frame(uint32_t k) const { return frames_[k % frames_.size()]; }

  void picture(uint32_t k, uint32_t width, uint32_t height, uint8_t* out) const override;

 private:
  uint32_t width_ = 0, height_ = 0;
  std::vector<std::vector<uint8_t>> frames_;
  // The last scaled picture: scan-out asks for the same one many times.
  mutable std::mutex lock_;
  mutable uint32_t cachedK_ = 0, cachedW_ = 0, cachedH_ = 0;
  mutable std::vector<uint8_t> cached_;
};

}  // namespace stelo
