// The runner's capture and stream verbs:
//   capture X Y W H FILE   the still-capture request on the last opened device
//                          (size query, then capture), written as a BMP file
//   stream start RATE BUFFERS, stream run MS, stream stop, stream save DIR
//                          the host's stream handler on the installed driver
// A FILE or DIR that begins with a drive letter is on the machine's drives;
// anything else is a path of the computer running the machine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/mm/stream.h"
#include "host/mm/y422bmp.h"
#include "platform/dos.h"
#include "platform/vca.h"
#include "stelo/bytes.h"
#include "tools/stelo/verbs.h"

namespace {

bool platformPath(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

bool writeOut(stelo::Machine& m, const std::string& path, const std::string& bytes) {
  return stelo::writeMachineFile(m, path, bytes);
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char sep = platformPath(dir) ? '\\' : '/';
  return dir.back() == sep ? dir + name : dir + sep + name;
}

std::string hex4(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFF);
  return b;
}

// The capture request through DosDevIOCtl, the packet in program memory.
uint16_t captureRequest(stelo::Machine& m, HFILE h, uint8_t* packet) {
  std::string param, data(reinterpret_cast<char*>(packet), 40);
  uint16_t status = stelo::programIoctl(m, h, VCA_IOCTL_CATEGORY, VCA_FN_CAPTURE, param, data);
  std::memcpy(packet, data.data(), 40);
  return status;
}

// How many of the latest frames a stream keeps for `stream save`: however
// long it runs, the stream holds no more than these.
constexpr size_t kSavedFrames = 100;

// The stream handler a scenario started, for the current machine.
struct StreamState : stelo::SessionState {
  std::unique_ptr<stelo::StreamHandler> handler;
  uint32_t delivered = 0;
};

bool capture(stelo::VerbCall& c) {
  uint64_t x = 0, y = 0, wd = 0, ht = 0;
  if (c.words.size() != 5 || !c.number(0, 0xFFFF, x) || !c.number(1, 0xFFFF, y) ||
      !c.number(2, 0xFFFF, wd) || !c.number(3, 0xFFFF, ht))
    return c.usage();
  if (c.player.devices().empty()) return c.fail("capture needs an open device");
  stelo::Machine& m = c.machine();
  HFILE h = c.player.devices().rbegin()->second;
  uint8_t pkt[VCA_CAPTURE_REQUEST_SIZE] = {};
  stelo::put32(pkt + VCA_CR_X, uint32_t(x));
  stelo::put32(pkt + VCA_CR_Y, uint32_t(y));
  stelo::put32(pkt + VCA_CR_HEIGHT, uint32_t(ht));
  stelo::put32(pkt + VCA_CR_WIDTH, uint32_t(wd));
  uint16_t status = captureRequest(m, h, pkt);
  uint32_t bytes = stelo::get32(pkt + VCA_CR_SIZE);
  if (status != VCA_ST_DONE) {
    c.out << "status " << hex4(status) << " bytes 0\n";
    return true;
  }
  PVOID buf = nullptr;
  if (bytes && DosAllocMem(&buf, bytes, PAG_COMMIT | PAG_READ | PAG_WRITE))
    return c.fail("no memory for " + std::to_string(bytes) + " bytes");
  stelo::put32(pkt + VCA_CR_SIZE, 1);
  stelo::put32(pkt + VCA_CR_ADDRESS, uint32_t(reinterpret_cast<uintptr_t>(buf)));
  status = captureRequest(m, h, pkt);
  c.out << "status " << hex4(status) << " bytes " << bytes << "\n";
  bool ok = true;
  if (status == VCA_ST_DONE) {
    // The frame is two bytes a pixel; a smaller answer gives fewer rows.
    uint32_t rows = wd ? uint32_t(std::min<uint64_t>(ht, bytes / (wd * 2))) : 0;
    std::string bmp = stelo::bmpFromY422(static_cast<const uint8_t*>(buf), uint32_t(wd), rows);
    ok = writeOut(m, c.words[4], bmp);
  }
  if (buf) DosFreeMem(buf);
  return ok || c.fail("cannot write " + c.words[4]);
}

bool streamStart(stelo::VerbCall& c, StreamState& state) {
  uint64_t rate = 0, buffers = 0;
  if (c.words.size() != 3 || !c.number(1, 0xFFFFFFFF, rate) || !c.number(2, 64, buffers))
    return c.usage();
  stelo::Machine& m = c.machine();
  stelo::StreamHandler* sh = state.handler.get();
  if (!sh) {
    std::string dev = stelo::installedDeviceName(m);
    state.handler = std::make_unique<stelo::StreamHandler>(m);
    sh = state.handler.get();
    sh->frameLimit = kSavedFrames;
    if (dev.empty() || sh->open(dev) != 0) {
      state.handler.reset();
      return c.fail("stream needs an installed driver");
    }
  }
  PVOID mem = nullptr;
  if (DosAllocMem(&mem, VCA_FRAME_RATE_BLOCK_SIZE, PAG_COMMIT | PAG_READ | PAG_WRITE) == 0) {
    auto* rateBlock = static_cast<uint8_t*>(mem);
    stelo::put32(rateBlock + VCA_FR_RATE, uint32_t(rate));
    stelo::put32(rateBlock + VCA_FR_PERIOD, 0);
    ULONG dl = VCA_FRAME_RATE_BLOCK_SIZE;
    DosDevIOCtl(sh->file(), VCA_IOCTL_CATEGORY, VCA_FN_FRAME_RATE, nullptr, 0, nullptr, mem,
                VCA_FRAME_RATE_BLOCK_SIZE, &dl);
    DosFreeMem(mem);
  }
  uint32_t rc = sh->registerStream(1);
  if (rc == 0) rc = sh->setup(0);
  if (rc == 0) rc = sh->queueBuffers(unsigned(buffers), sh->bufferSize());
  if (rc == 0) rc = sh->control(stelo::StreamHandler::START);
  c.out << "stream start status " << rc << " buffer " << sh->bufferSize() << "\n";
  return true;
}

bool stream(stelo::VerbCall& c) {
  if (c.words.empty()) return c.usage();
  c.machine();
  StreamState& state = c.player.session<StreamState>();
  if (c.words[0] == "start") return streamStart(c, state);
  stelo::StreamHandler* sh = state.handler.get();
  if (c.words[0] != "run" && c.words[0] != "stop" && c.words[0] != "save") return c.usage();
  if (!sh) return c.fail("stream not started");
  if (c.words[0] == "run") {
    uint64_t ms = 0;
    if (c.words.size() != 2) return c.usage();
    if (!c.milliseconds(1, ms)) return false;
    // The reports are printed as each millisecond's come in, then dropped.
    auto print = [&] {
      for (const auto& r : sh->takeReports())
        if (r.filled())
          c.out << "frame " << state.delivered++ << " time " << r.streamTime << " bytes "
                << r.length << "\n";
        else
          c.out << "missed time " << r.streamTime << "\n";
    };
    print();  // what came since the last run (an advance's)
    for (uint64_t i = 0; i < ms; ++i) {
      sh->run(1);
      print();
    }
    return true;
  }
  if (c.words[0] == "stop" && c.words.size() == 1) {
    c.out << "stream stop status " << sh->control(stelo::StreamHandler::STOP) << "\n";
    return true;
  }
  if (c.words[0] == "save" && c.words.size() == 2) {
    const std::string& dir = c.words[1];
    const auto& frames = sh->frames();
    if (!platformPath(dir)) {
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
    }
    for (size_t i = 0; i < frames.size(); ++i) {
      std::string bytes(frames[i].data.begin(), frames[i].data.end());
      std::string path = joinPath(dir, std::to_string(sh->framesDropped() + i) + ".y422");
      if (!writeOut(c.machine(), path, bytes)) return c.fail("cannot write " + path);
    }
    c.out << "saved " << frames.size() << " frames\n";
    return true;
  }
  return c.usage();
}

constexpr stelo::Verb kVerbs[] = {
    {"capture", "capture X Y W H FILE",
     "the still-capture request on the open device, written as a BMP; `status 0xSSSS bytes N`",
     capture},
    {"stream", "stream start RATE BUFFERS | run MS | stop | save DIR",
     "the stream handler on the installed driver; `run` (at most 3600000 ms) prints `frame N "
     "time T bytes B` or `missed time T` a report; `save` writes the last 100 frames as "
     "`N.y422`, N the frame's number",
     stream},
};

}  // namespace

std::span<const stelo::Verb> stelo::runner::captureVerbs() { return kVerbs; }
