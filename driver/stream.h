// The stream interface: the multimedia subsystem's stream handler calls the
// inter-driver entry with stream commands; the frame timer fills the queued
// buffers from the frame capture and reports each one back.
#pragma once
#include <cstdint>

#include "frame.h"
#include "platform/devhlp.h"

namespace drv {

enum StreamCommand : uint32_t {
  STREAM_SETUP = 0,
  STREAM_READ = 1,
  STREAM_WRITE = 2,
  STREAM_STATUS = 3,
  STREAM_CONTROL = 4,
  STREAM_REGISTER = 5,
  STREAM_DEREGISTER = 6,
};

enum StreamControlCommand : uint32_t {
  STREAM_START = 1,
  STREAM_STOP = 2,
  STREAM_PAUSE = 3,
  STREAM_RESUME = 4,
};

// Results of the inter-driver entry.
enum StreamResult : uint32_t {
  STREAM_OK = 0,
  STREAM_BAD_TIMING = 5130,        // frame rate 0, or an interval of 0 ms
  STREAM_BAD_HANDLE = 5501,        // handle or system file number not ours
  STREAM_BAD_COMMAND = 5510,       // command or sub-command refused
  STREAM_PAUSE_STATE = 5607,       // pause while paused, resume while not paused
  STREAM_NOT_RUNNING = 5608,
  STREAM_REFUSED = 5619,           // consuming stream, no memory window
  STREAM_FRAME_MISSED = 5626,      // status of a missed-frame report
  STREAM_QUEUE_FULL = 5901,
};

enum : uint32_t { REPORT_FILLED = 1, REPORT_MISSED = 0x80 };

constexpr uint32_t kBufferHeaderSize = 32;
constexpr uint32_t kStreamReportSize = 24;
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
