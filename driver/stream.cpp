/*
 * Runs the video capture stream: a client registers, queues buffers and starts the stream by
 * numbered commands, and a timer fills the buffers. DispatchStreamCommand checks the packet and
 * calls the handler from kCommands. StreamRead puts buffers into gQueue; TimerTick takes one out
 * when a frame is due, has the capture code fill it, and reports it to the client's entry point,
 * or reports a missed frame. Commands and timer share gStream and gQueue. Registration comes
 * first, since it sets the handle that later commands must match and the size their buffers must
 * have.
 */
#include "stream.h"

#include "board_io.h"
#include "capture.h"
#include "frame.h"
#include "services.h"
#include "settings.h"
#include "stelo/bytes.h"

using stelo::get32;
using stelo::put32;

namespace drv {

namespace {

// The four entries of the frame capture the stream runs on.
struct StreamOps {
  void (*start)();
  void (*setup)(uint16_t mode, uint32_t width, uint32_t height);
  uint16_t (*read)(uint32_t linear);
  void (*end)();
};
StreamOps gStreamOps{};

void FillStreamOps() { gStreamOps = {StartCapture, SetupCapture, ReadCapture, EndCapture}; }

struct BufferSlot {
  uint32_t address, length;
};

// A ring: head is the oldest buffer, and the next free slot is (head + count) % kQueueSlots.
// Commands fill it and the timer empties it.
struct BufferQueue {
  BufferSlot slot[kQueueSlots];
  uint16_t count, head;
};
BufferQueue gQueue{};

struct StreamState {
  uint32_t handle, sfn, reportEntry;
  uint16_t running, paused, inProgress;
  uint32_t frameBytes;     // of the window at the last set-up or registration
  uint32_t bufferBytes;    // frame bytes announced at registration
  uint16_t windowWidth, windowHeight;
  uint32_t interval, due, base, setupTime, currentTime;
  uint32_t timerCalls, missedRun;
  uint16_t ticksPerCall;
};
StreamState gStream{};

// ---- Buffer queue; every update with interrupts disabled ----

uint16_t QueueBuffer(uint32_t address, uint32_t length) {
  // The saved flags are restored, instead of interrupts simply being enabled, so a caller that
  // already had them off keeps them off.
  uint32_t flags = cpu_cli();
  uint16_t rc = 0;
  if (gQueue.count >= kQueueLimit) {
    rc = 0x8000;
  } else {
    BufferSlot& s = gQueue.slot[(gQueue.head + gQueue.count) % kQueueSlots];
    s = {address, length};
    ++gQueue.count;
  }
  cpu_restore_flags(flags);
  return rc;
}

uint16_t DequeueBuffer(BufferSlot* out) {
  uint32_t flags = cpu_cli();
  uint16_t rc = 0;
  if (gQueue.count == 0) {
    rc = 0x8001;
  } else {
    *out = gQueue.slot[gQueue.head];
    gQueue.head = uint16_t((gQueue.head + 1) % kQueueSlots);
    --gQueue.count;
  }
  cpu_restore_flags(flags);
  return rc;
}

// A buffer taken but not filled goes back where it came from, first in line.
void RequeueAtHead(const BufferSlot& s) {
  uint32_t flags = cpu_cli();
  if (gQueue.count < kQueueLimit) {
    // Adding kQueueSlots - 1 steps back by one without going negative: head 0 becomes kQueueSlots
    // - 1.
    gQueue.head = uint16_t((gQueue.head + kQueueSlots - 1) % kQueueSlots);
    gQueue.slot[gQueue.head] = s;
    ++gQueue.count;
  }
  cpu_restore_flags(flags);
}

void ResetBufferQueue() {
  uint32_t flags = cpu_cli();
  gQueue.count = gQueue.head = 0;
  cpu_restore_flags(flags);
}

// ---- Frame timer ----

uint32_t StartFrameTimer(uint32_t interval) {
  // One tick is counted as 64 ms: an interval of 200 gives 3 ticks, and 66 gives 1. Anything
  // shorter still gets 1, as 0 would be no period. The top is 0xFFFE because PauseFrameTimer uses
  // 0xFFFF.
  uint32_t ticks = interval >> 6;
  if (ticks == 0) ticks = 1;
  if (ticks > 0xFFFE) ticks = 0xFFFE;
  gStream.ticksPerCall = uint16_t(ticks);
  TickCount(kTimerOffset, gStream.ticksPerCall);
  return 0;
}
uint32_t StopFrameTimer() {
  ResetTimer(kTimerOffset);
  return 0;
}
// The handler stays registered at the longest period, so a tick can still arrive; TimerTick
// therefore tests paused itself.
uint32_t PauseFrameTimer() {
  TickCount(kTimerOffset, 0xFFFF);
  return 0;
}
uint32_t ResumeFrameTimer() {
  TickCount(kTimerOffset, gStream.ticksPerCall);
  return 0;
}

uint32_t StreamTime(uint32_t now) { return now - gStream.base; }

// Sets base so that stream time continues from setupTime: with now 5000 and setupTime 200, base is
// 4800, and at 5066 the stream time is 266. The window and frame size are stored before the rate
// is checked, so RegisterStream can use frameBytes although it ignores the result.
uint32_t ComputeStreamTiming() {
  uint32_t now = GetMilliseconds();
  gStream.base = now - gStream.setupTime;
  gStream.timerCalls = 0;
  gStream.missedRun = 0;
  const AdapterSettings& s = *gSettings;
  gStream.windowWidth = s.windowWidth;
  gStream.windowHeight = s.windowHeight;
  gStream.frameBytes = CaptureFrameBytes(s.windowWidth, s.windowHeight);
  uint32_t rate = s.frameRate;
  if (rate == 0) return STREAM_BAD_TIMING;
  // The interval is in whole milliseconds: 15 frames a second gives 66, and with periodFlag set a
  // frameRate of 66667 also gives 66. Without the flag, rates above 1000 round down to 0 and are
  // refused.
  uint32_t interval = s.periodFlag ? rate / 1000 : 1000 / rate;
  if (interval == 0) return STREAM_BAD_TIMING;
  gStream.interval = interval;
  return STREAM_OK;
}

// ---- Reports ----

void SendReport(uint32_t buffer, uint32_t flags, uint32_t lengthOrStatus, uint32_t streamTime) {
  if (gStream.reportEntry == 0) return;  // nobody registered to hear it
  // There is one report block in the data segment, and each report overwrites the one before.
  uint8_t* r = gDataSegment + kStreamReportOffset;
  put32(r + VCA_SR_FUNCTION, 0);
  put32(r + VCA_SR_HANDLE, gStream.handle);
  put32(r + VCA_SR_BUFFER, buffer);
  put32(r + VCA_SR_FLAGS, flags);
  put32(r + VCA_SR_LENGTH, lengthOrStatus);
  put32(r + VCA_SR_STREAM_TIME, streamTime);
  // The one argument, as the caller pushes it: the report's far address.
  uint32_t argument = MAKE_FAR(cpu_ds(), kStreamReportOffset);
  cpu_far_call(gStream.reportEntry, &argument);
}

void ReportStreamError(uint32_t now) {
  SendReport(0, REPORT_MISSED, STREAM_FRAME_MISSED, StreamTime(now));
}

// The header is completed before the report goes out, so the client finds it filled in when
// called. Lengths leave out the header. missedRun counts the misses since the last delivered
// buffer and restarts here.
void ReportBufferDone(const BufferSlot& b, uint8_t* header, uint32_t now) {
  uint32_t streamTime = StreamTime(now);
  put32(header + VCA_BH_TIMER_CALLS, gStream.timerCalls);
  put32(header + VCA_BH_MISSED, gStream.missedRun);
  put32(header + VCA_BH_STREAM_TIME, streamTime);
  put32(header + VCA_BH_LENGTH, b.length - kBufferHeaderSize);
  put32(header + VCA_BH_NOW, now);
  gStream.missedRun = 0;
  SendReport(b.address, REPORT_FILLED, b.length - kBufferHeaderSize, streamTime);
}

// ---- Commands ----

bool HandleMatches(const uint8_t* p) { return get32(p + VCA_SP_HANDLE) == gStream.handle; }

uint32_t StreamSetup(uint8_t* p) {
  if (!HandleMatches(p)) return STREAM_BAD_HANDLE;
  if (gStream.running) return STREAM_OK;
  uint8_t* params = cpu_far(get32(p + VCA_SP_SETUP_PARAMS), VCA_SETUP_PARAMS_SIZE);
  if (!params) return STREAM_BAD_COMMAND;
  gStream.setupTime = get32(params + 0);
  if (uint32_t rc = ComputeStreamTiming()) return rc;
  put32(params + 4, 1);
  return STREAM_OK;
}

// The sum is made in 64 bits so that a large frame size cannot wrap and let a short buffer
// through. TimerTick repeats the checks, because the buffer is used later than it is queued.
uint32_t StreamRead(uint8_t* p) {
  if (!HandleMatches(p)) return STREAM_BAD_HANDLE;
  uint32_t address = get32(p + VCA_SP_BUFFER), length = get32(p + VCA_SP_LENGTH);
  // A buffer must hold the header and the frame announced at registration,
  // and lie where the frame copy reaches.
  if (uint64_t(length) < uint64_t(gStream.bufferBytes) + kBufferHeaderSize) return STREAM_BAD_COMMAND;
  if (!cpu_far32(gFlatSelector, address, length)) return STREAM_BAD_COMMAND;
  return QueueBuffer(address, length) ? STREAM_QUEUE_FULL : STREAM_OK;
}

uint32_t StreamWrite(uint8_t* p) { return HandleMatches(p) ? STREAM_BAD_COMMAND : STREAM_BAD_HANDLE; }

// The packet receives a far address, not the time itself; the value there is overwritten by the
// next status command.
uint32_t StreamStatus(uint8_t* p) {
  if (!HandleMatches(p)) return STREAM_BAD_HANDLE;
  gStream.currentTime = StreamTime(GetMilliseconds());
  put32(gDataSegment + kStreamTimeOffset, gStream.currentTime);
  put32(p + VCA_SP_TIME, MAKE_FAR(cpu_ds(), kStreamTimeOffset));
  put32(p + VCA_SP_TIME_LENGTH, 4);
  return STREAM_OK;
}

uint32_t StartStream() {
  if (gStream.running) return STREAM_OK;
  const AdapterSettings& s = *gSettings;
  // The buffers were sized at registration; a larger window no longer fits.
  if (CaptureFrameBytes(s.windowWidth, s.windowHeight) > gStream.bufferBytes) return STREAM_REFUSED;
  gStream.running = 1;
  gStream.due = GetMilliseconds() + gStream.interval;
  StartFrameTimer(gStream.interval);
  gStreamOps.setup(CAPTURE_MODE_STREAM, s.windowWidth, s.windowHeight);
  return STREAM_OK;
}

uint32_t StopStream() {
  if (!gStream.running) return STREAM_NOT_RUNNING;
  // Cleared first, so that a tick arriving during the shutdown returns early.
  gStream.running = 0;
  StopFrameTimer();
  gStreamOps.end();
  return STREAM_OK;
}

uint32_t PauseStream() {
  if (!gStream.running) return STREAM_NOT_RUNNING;
  if (gStream.paused) return STREAM_PAUSE_STATE;
  PauseFrameTimer();
  gStream.paused = 1;
  return STREAM_OK;
}

uint32_t ResumeStream() {
  if (!gStream.running) return STREAM_NOT_RUNNING;
  if (!gStream.paused) return STREAM_PAUSE_STATE;
  ResumeFrameTimer();
  gStream.paused = 0;
  // Counts from now, so frames that fell due during the pause are not made up in a burst.
  gStream.due = GetMilliseconds() + gStream.interval;
  return STREAM_OK;
}

uint32_t StreamControl(uint8_t* p) {
  if (!HandleMatches(p)) return STREAM_BAD_HANDLE;
  switch (get32(p + VCA_SP_CONTROL)) {
    case STREAM_START: return StartStream();
    case STREAM_STOP: return StopStream();
    case STREAM_PAUSE: return PauseStream();
    case STREAM_RESUME: return ResumeStream();
    case 7:
    case 8: return STREAM_OK;
    default: return STREAM_BAD_COMMAND;  // 5, 6 and anything outside 1-8
  }
}

// Refuses a pure consumer; an operation that also has a producer-only bit is accepted. bufferBytes
// is fixed here and stays the measure for StreamRead and StartStream even if the window changes
// later. Buffers queued before are forgotten.
uint32_t RegisterStream(uint8_t* p) {
  uint32_t sfn = get32(p + VCA_SP_SFN);
  if (!IsOpenHandle(sfn)) return STREAM_BAD_HANDLE;
  uint32_t op = get32(p + VCA_SP_STREAM_OP);
  bool consumer =
      (op & VCA_STREAM_CONSUMER) && !(op & (VCA_STREAM_PRODUCER & ~VCA_STREAM_CONSUMER));
  if (consumer || gMemoryAddress == 0) return STREAM_REFUSED;
  gStream.running = 0;
  gStream.handle = get32(p + VCA_SP_HANDLE);
  gStream.sfn = sfn;
  gStream.reportEntry = get32(p + VCA_SP_REPORT_ENTRY);
  ComputeStreamTiming();
  gStream.bufferBytes = gStream.frameBytes;
  uint64_t size = uint64_t(gStream.frameBytes) + kBufferHeaderSize;
  put32(p + VCA_SP_BUFFER_SIZE, size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size));
  put32(p + VCA_SP_BUFFER_COUNT, 2);
  put32(p + VCA_SP_ADDRESS_KIND, 2);
  put32(p + VCA_SP_ADDRESS_KIND + 4, 0);
  put32(p + VCA_SP_ADDRESS_KIND + 8, 0);
  ResetBufferQueue();
  return STREAM_OK;
}

uint32_t DeregisterStream(uint8_t* p) {
  // A stream that is not running counts as success before any handle is looked at.
  if (!gStream.running) return STREAM_OK;
  if (!IsOpenHandle(gStream.sfn)) return STREAM_BAD_HANDLE;
  if (!HandleMatches(p)) return STREAM_BAD_HANDLE;
  gStream.running = 0;
  StopFrameTimer();
  gStreamOps.end();
  return STREAM_OK;
}

using Handler = uint32_t (*)(uint8_t*);
struct CommandEntry {
  Handler handler;
  uint32_t packetBytes;  // the packet bytes the command reads or writes
};
// Indexed by command number, so the rows must keep the order of the command codes; the assertion
// below checks only their count.
constexpr CommandEntry kCommands[] = {
    {StreamSetup, 12},     {StreamRead, 16},    {StreamWrite, 8},
    {StreamStatus, 16},    {StreamControl, 16}, {RegisterStream, VCA_SP_REPLY_END},
    {DeregisterStream, 8},
};
static_assert(sizeof kCommands / sizeof kCommands[0] == STREAM_DEREGISTER + 1);

}  // namespace

uint32_t GetMilliseconds() {
  // Gives 0 until InitDriver has stored gInfoSeg.
  uint8_t* p = gInfoSeg ? cpu_far(gInfoSeg + INFOSEG_MILLISECONDS, 4) : nullptr;
  return p ? get32(p) : 0;
}

uint32_t DispatchStreamCommand(uint32_t packetFar) {
  uint8_t* p = cpu_far(packetFar, 4);
  if (!p) return STREAM_BAD_COMMAND;
  uint32_t command = get32(p);
  if (command > STREAM_DEREGISTER) return STREAM_BAD_COMMAND;
  if (!gStreamOps.start) FillStreamOps();
  // The first mapping covered only the command number; this one covers all the bytes that the
  // chosen handler touches.
  p = cpu_far(packetFar, kCommands[command].packetBytes);
  if (!p) return STREAM_BAD_COMMAND;
  return kCommands[command].handler(p);
}

uint32_t IdcEntry(uint32_t packetFar) { return DispatchStreamCommand(packetFar); }

void TimerTick() {
  ++gStream.timerCalls;
  if (!gStream.running) return;
  // A paused stream delivers nothing.
  if (gStream.paused) return;
  uint32_t now = GetMilliseconds();
  if (now < gStream.due) return;
  if (gStream.inProgress) {
    ++gStream.missedRun;
    ReportStreamError(now);
    return;
  }
  // A serial-bus transfer holds the video processor's index: this frame is
  // skipped rather than disturb it.
  if (gI2cBusy) {
    gStream.due += gStream.interval;
    ++gStream.missedRun;
    ReportStreamError(now);
    return;
  }
  gStream.inProgress = 1;
  // Advances from the old due time, not from now, so late ticks do not slow the stream: with due
  // 1000 and interval 66, a tick at 1040 makes the next frame due at 1066, not 1106.
  gStream.due += gStream.interval;
  BufferSlot b{};
  // A nonzero result means that the queue is empty, so the frame is missed.
  if (DequeueBuffer(&b)) {
    ++gStream.missedRun;
    ReportStreamError(now);
    gStream.inProgress = 0;
    return;
  }
  uint32_t frame = CaptureSetUpBytes();
  uint8_t* header = cpu_far32(gFlatSelector, b.address, kBufferHeaderSize);
  if (!header || uint64_t(b.length) < uint64_t(frame) + kBufferHeaderSize ||
      !cpu_far32(gFlatSelector, b.address, b.length)) {
    // No longer a buffer the frame fits in: dropped and counted missed.
    ++gStream.missedRun;
    ReportStreamError(now);
    gStream.inProgress = 0;
    return;
  }
  // The frame goes behind the header. If the read fails, the buffer returns to the front, so the
  // client still gets its buffers in the order queued.
  if (gStreamOps.read(b.address + kBufferHeaderSize) != CAPTURE_OK) {
    RequeueAtHead(b);
    ++gStream.missedRun;
    ReportStreamError(now);
    gStream.inProgress = 0;
    return;
  }
  gStreamOps.start();
  ReportBufferDone(b, header, now);
  gStream.inProgress = 0;
}

}  // namespace drv
