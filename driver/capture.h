// Frame capture: the video processor acquires one frame into its frame
// memory, which the driver copies out through the board's memory window.
#pragma once
#include <cstdint>

namespace drv {

enum : uint16_t { CAPTURE_OK = 0, CAPTURE_LOCK_FAILED = 3, CAPTURE_NOT_READY = 5 };
enum : uint16_t { CAPTURE_MODE_STILL = 0, CAPTURE_MODE_STREAM = 0x80 };

// The frame memory holds two bytes a pixel whatever CaptureBPP says: a
// frame of width x height is this many bytes, and that is what a capture
// locks and copies (saturated at 0xFFFFFFFF).
uint32_t CaptureFrameBytes(uint32_t width, uint32_t height);

// The capture operation the request code calls (the board's own variant).
uint16_t Capture(uint32_t buffer, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
uint16_t CaptureFrame(uint32_t buffer, uint32_t x, uint32_t y, uint32_t width, uint32_t height);
void SetupCapture(uint16_t mode, uint32_t width, uint32_t height);
void StartCapture();
uint16_t ReadCapture(uint32_t linear);
void EndCapture();
uint16_t CopyFrameOut(uint32_t linear);
// Bytes a copy writes for the current set-up; 0 while none is complete.
uint32_t CaptureSetUpBytes();

}  // namespace drv
