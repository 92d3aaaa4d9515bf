// An AVI file of Ultimotion frames ("ULTI"), one frame after another, muxed
// by the media library. For the encoder tool and for recordings.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace stelo {

class AviWriter {
 public:
  AviWriter() = default;
  ~AviWriter();  // finishes an open file
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;

  // Creates the file for frames of width x height at rateNum/rateDen frames
  // a second. False with a reason in error() when it cannot.
  bool open(const std::string& path, int width, int height, int rateNum, int rateDen);
  // Appends one coded frame; key marks a frame that decodes on its own.
  bool writeFrame(const uint8_t* data, size_t length, bool key);
  // Writes the index and closes the file; false when that fails.
  bool close();

  bool isOpen() const { return ctx_ != nullptr; }
  long frames() const { return frames_; }
  uint64_t bytes() const { return bytes_; }
  const std::string& error() const { return error_; }

 private:
  void release();
  void* ctx_ = nullptr;     // the muxer's context
  void* packet_ = nullptr;  // reused for every frame
  int streamIndex_ = 0;
  int rateNum_ = 0, rateDen_ = 1;
  bool headerWritten_ = false;
  long frames_ = 0;
  uint64_t bytes_ = 0;
  std::string error_;
};

}  // namespace stelo
