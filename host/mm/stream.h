// The multimedia subsystem's stream handler, as far as a video producer
// sees it: it opens the capture driver, calls the driver's inter-driver entry
// with the published stream-command packets, registers one producing stream,
// queues empty buffers by linear address and receives every filled or missed
// frame through the report entry it registered as far code.
//
// Packets are 64 bytes of kernel memory; every field a command does not
// list is filled with junk first, and any junk byte the driver changes is
// counted. What crosses the entry is recorded in the machine's log under
// "stream".
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/vca.h"

namespace stelo {

class MachineBase;
class DeviceDriver;

struct StreamReportRecord {
  uint32_t function = 0, handle = 0, buffer = 0, flags = 0, length = 0, streamTime = 0;
  uint32_t atMs = 0;  // the kernel's clock when the report arrived
  bool filled() const { return flags == VCA_REPORT_FILLED; }
};

struct StreamFrame {
  uint32_t buffer = 0;
  std::vector<uint8_t> header;  // the 32 header bytes the driver wrote
  std::vector<uint8_t> data;    // the buffer's bytes after the header
};

class StreamHandler {
 public:
  // The stream interface's commands and records (platform/vca.h).
  static constexpr uint32_t kPacketSize = VCA_STREAM_PACKET_SIZE;
  static constexpr uint32_t kHeaderSize = VCA_BUFFER_HEADER_SIZE;
  enum : uint32_t {
    SETUP = VCA_STREAM_SETUP,
    READ = VCA_STREAM_READ,
    WRITE = VCA_STREAM_WRITE,
    STATUS = VCA_STREAM_STATUS,
    CONTROL = VCA_STREAM_CONTROL,
    REGISTER = VCA_STREAM_REGISTER,
    DEREGISTER = VCA_STREAM_DEREGISTER,
  };
  enum : uint32_t {
    START = VCA_STREAM_START,
    STOP = VCA_STREAM_STOP,
    PAUSE = VCA_STREAM_PAUSE,
    RESUME = VCA_STREAM_RESUME,
  };
  // Stream operations: bit 15 alone is a consuming stream.
  static constexpr uint32_t kProducer = VCA_STREAM_PRODUCER, kConsumer = VCA_STREAM_CONSUMER;

  explicit StreamHandler(MachineBase& m);
  ~StreamHandler();
  StreamHandler(const StreamHandler&) = delete;
  StreamHandler& operator=(const StreamHandler&) = delete;

  // Opens the driver by its device name (DosOpen); 0 or the kernel's error.
  uint32_t open(const std::string& deviceName);
  void close();
  // The machine is gone: the destructor must leave it alone.
  void abandon() { abandoned_ = true; }
  uint16_t sfn() const { return sfn_; }
  uint32_t file() const { return file_; }
  uint32_t reportEntry() const { return reportFar_; }

  // Any command with the given (offset, value) fields over a junk packet;
  // the packet after the call is left in lastPacket().
  uint32_t command(uint32_t cmd, std::vector<std::pair<uint32_t, uint32_t>> fields);
  const std::vector<uint8_t>& lastPacket() const { return packet_; }

  // The published commands. handle is the stream handle the handler names.
  uint32_t registerStream(uint32_t handle, uint32_t streamOp = kProducer);
  uint32_t registerWithSfn(uint32_t handle, uint32_t sfn, uint32_t streamOp);
  uint32_t setup(uint32_t startMs, uint32_t* flags = nullptr);
  uint32_t read(uint32_t linear, uint32_t length);
  uint32_t write();
  uint32_t status(uint32_t* streamTime);
  uint32_t control(uint32_t sub);
  uint32_t deregister();
  // The handle the commands name (set by registerStream; a test may change it).
  uint32_t handle = 0;

  // The registration reply.
  uint32_t bufferSize() const { return bufferSize_; }
  uint32_t bufferCount() const { return bufferCount_; }
  uint32_t addressKind() const { return addressKind_; }

  // Buffers in linear memory, owned by the handler.
  uint32_t allocBuffer(uint32_t size);
  // Allocates count buffers of size bytes and queues them; the first
  // failing READ's result, else 0.
  uint32_t queueBuffers(unsigned count, uint32_t size);
  // Advances the machine's clock ms milliseconds, one at a time; after each,
  // buffers reported filled are queued again when requeue is set. (Runs of
  // milliseconds in which no timer falls due pass in one step.)
  void run(uint32_t ms);
  bool requeue = true;
  // The filled frames' bytes are kept, at most the last frameLimit of them
  // (older ones are dropped as new ones come).
  bool keepFrames = true;
  size_t frameLimit = SIZE_MAX;

  const std::vector<StreamReportRecord>& reports() const { return reports_; }
  std::vector<StreamReportRecord> takeReports();
  const std::deque<StreamFrame>& frames() const { return frames_; }
  // How many kept frames were dropped for newer ones: frames()[i] is the
  // filled frame number framesDropped() + i.
  uint64_t framesDropped() const { return framesDropped_; }
  void clearFrames() {
    framesDropped_ += frames_.size();
    frames_.clear();
  }
  // Junk bytes of packets that the driver changed.
  uint32_t junkWrites() const { return junkWrites_; }
  uint8_t junk = 0xA5;

 private:
  MachineBase& m_;
  DeviceDriver* driver_ = nullptr;
  uint32_t file_ = 0;
  uint16_t sfn_ = 0;
  uint32_t reportFar_ = 0;
  uint32_t bufferSize_ = 0, bufferCount_ = 0, addressKind_ = 0;
  std::vector<uint8_t> packet_;
  std::vector<StreamReportRecord> reports_;
  std::deque<StreamFrame> frames_;
  uint64_t framesDropped_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> owned_;   // linear, size
  std::vector<std::pair<uint32_t, uint32_t>> filled_;  // buffers back from the driver
  std::vector<std::pair<uint32_t, uint32_t>> requeueing_;  // those run() queues again
  uint32_t junkWrites_ = 0;
  bool abandoned_ = false;
  // The commands' packet in kernel memory, made at the first command.
  uint32_t packetLinear_ = 0;
  uint16_t packetSel_ = 0;
  bool packetInUse_ = false;

  // (offset, value) of a field to fill, or (offset, length) a command may write.
  using Field = std::pair<uint32_t, uint32_t>;
  uint32_t report(void* argument);
  uint32_t call(uint32_t cmd, std::span<const Field> fields, std::span<const Field> written);
};

}  // namespace stelo
