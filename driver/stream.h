// The stream interface: the multimedia subsystem's stream handler calls the
// inter-driver entry with stream commands; the frame timer fills the queued
// buffers from the frame capture and reports each one back.
#pragma once
#include <cstdint>

#include "frame.h"
#include "platform/devhlp.h"
#include "platform/vca.h"

namespace drv {

// The commands, results and records are the protocol's (platform/vca.h).
enum StreamCommand : uint32_t {
  STREAM_SETUP = VCA_STREAM_SETUP,
  STREAM_READ = VCA_STREAM_READ,
  STREAM_WRITE = VCA_STREAM_WRITE,
  STREAM_STATUS = VCA_STREAM_STATUS,
  STREAM_CONTROL = VCA_STREAM_CONTROL,
  STREAM_REGISTER = VCA_STREAM_REGISTER,
  STREAM_DEREGISTER = VCA_STREAM_DEREGISTER,
};

enum StreamControlCommand : uint32_t {
  STREAM_START = VCA_STREAM_START,
  STREAM_STOP = VCA_STREAM_STOP,
  STREAM_PAUSE = VCA_STREAM_PAUSE,
  STREAM_RESUME = VCA_STREAM_RESUME,
};

// Results of the inter-driver entry.
enum StreamResult : uint32_t {
  STREAM_OK = VCA_STREAM_OK,
  STREAM_BAD_TIMING = VCA_STREAM_BAD_TIMING,
  STREAM_BAD_HANDLE = VCA_STREAM_BAD_HANDLE,
  STREAM_BAD_COMMAND = VCA_STREAM_BAD_COMMAND,
  STREAM_PAUSE_STATE = VCA_STREAM_PAUSE_STATE,
  STREAM_NOT_RUNNING = VCA_STREAM_NOT_RUNNING,
  STREAM_REFUSED = VCA_STREAM_REFUSED,
  STREAM_FRAME_MISSED = VCA_STREAM_FRAME_MISSED,
  STREAM_QUEUE_FULL = VCA_STREAM_QUEUE_FULL,
};

enum : uint32_t { REPORT_FILLED = VCA_REPORT_FILLED, REPORT_MISSED = VCA_REPORT_MISSED };

constexpr uint32_t kBufferHeaderSize = VCA_BUFFER_HEADER_SIZE;
constexpr uint32_t kStreamReportSize = VCA_STREAM_REPORT_SIZE;
constexpr uint16_t kQueueSlots = 40;
constexpr uint16_t kQueueLimit = 39;

// Records that others reach by far pointer live at fixed offsets of the data
// segment, after the device header.
constexpr uint16_t kStreamReportOffset = 0x03C0;  // StreamReport, 24 bytes
constexpr uint16_t kStreamTimeOffset = 0x03D8;    // current stream time, 32 bits
constexpr uint16_t kLockHandleOffset = 0x03F0;    // a still capture's lock handle, 12 bytes
static_assert(kStreamReportOffset >= DH_SIZE);
static_assert(kStreamReportOffset + kStreamReportSize <= kStreamTimeOffset);
static_assert(kStreamTimeOffset + 4 <= kLockHandleOffset);
static_assert(kLockHandleOffset + 12 <= kDataSegmentSize);

uint32_t DispatchStreamCommand(uint32_t packetFar);
uint32_t GetMilliseconds();

}  // namespace drv
