// The machine runner's capture and stream verbs:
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

#include "host/common/bytes.h"
#include "host/devkit/drivers.h"
#include "host/kernel/dos.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/mm/stream.h"

namespace {

// Only the colon in second place is tested: "C:\A.BMP" is on the machine, "out/a.bmp" and a
// one-letter name are not.
bool platformPath(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

// The machine's writeFile reports success as 0. A host stream that could not be opened stays in
// its failed state through the write, so that case returns false too.
bool writeOut(stelo::Machine& m, const std::string& path, const std::string& bytes) {
  if (platformPath(path)) return m.kernel().files().writeFile(path, bytes) == 0;
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(f);
}

// Adds the separator only where it is missing: "C:\OUT" and "0.y422" give "C:\OUT\0.y422", "out/"
// gives "out/0.y422".
std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  char sep = platformPath(dir) ? '\\' : '/';
  return dir.back() == sep ? dir + name : dir + sep + name;
}

uint8_t clamp8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Y422 to a 24-bit bottom-up BMP with the studio-range BT.601 conversion.
std::string bmpFromY422(const uint8_t* yuv, uint32_t w, uint32_t h) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so (15 + 3) & ~3 gives
  // 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * h;
  std::string out(54 + size_t(imageSize), '\0');
  auto* b = reinterpret_cast<uint8_t*>(out.data());
  b[0] = 'B';
  b[1] = 'M';
  stelo::put32(b + 2, 54 + imageSize);
  stelo::put32(b + 10, 54);
  stelo::put32(b + 14, 40);
  stelo::put32(b + 18, w);
  // A positive height means bottom-up rows, which is why picture row y is stored at h - 1 - y
  // below.
  stelo::put32(b + 22, h);
  stelo::put16(b + 26, 1);
  stelo::put16(b + 28, 24);
  stelo::put32(b + 34, imageSize);
  stelo::put32(b + 38, 2835);
  stelo::put32(b + 42, 2835);
  for (uint32_t y = 0; y < h; ++y) {
    uint8_t* row = b + 54 + size_t(h - 1 - y) * stride;
    for (uint32_t x = 0; x < w; ++x) {
      // Two neighbouring pixels share one U and one V in the byte order Y U Y V. Pixel 5 has pair
      // 4: its Y is at byte 10, U at 9 and V at 11.
      size_t n = size_t(y) * w + x, pair = n & ~size_t(1);
      size_t vAt = 2 * pair + 3;
      int Y = yuv[2 * n] - 16, U = yuv[2 * pair + 1] - 128;
      // With an odd number of pixels the last one has no partner and its V would lie past the end:
      // for 3 x 1, vAt is 7 but only 6 bytes exist. Zero, the neutral value, stands in.
      int V = vAt < size_t(w) * h * 2 ? yuv[vAt] - 128 : 0;
      // Fixed point with 8 fraction bits; the 128 rounds. Luma 16 gives 0, and luma 235 gives (298
      // * 219 + 128) >> 8 = 255.
      int c = 298 * Y + 128;
      row[3 * x + 0] = clamp8((c + 516 * U) >> 8);
      row[3 * x + 1] = clamp8((c - 100 * U - 208 * V) >> 8);
      row[3 * x + 2] = clamp8((c + 409 * V) >> 8);
    }
  }
  return out;
}

std::string hex4(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", v & 0xFFFF);
  return b;
}

// The capture request through DosDevIOCtl, the packet in program memory.
uint16_t captureRequest(stelo::Machine& m, HFILE h, uint8_t* packet) {
  // The packet goes in as the data block and is copied back whole, so the driver's answers replace
  // the fields the caller set.
  std::string param, data(reinterpret_cast<char*>(packet), 40);
  uint16_t status = stelo::programIoctl(m, h, 0x8C, 0x6C, param, data);
  std::memcpy(packet, data.data(), 40);
  return status;
}

// What the stream verb keeps from one call to the next: the handler, the machine it belongs to,
// how many of its reports were printed and the number of the next delivered frame. The two
// counters only make sense for this handler, so drop() clears them with it.
struct StreamState {
  stelo::Machine* machine = nullptr;
  std::unique_ptr<stelo::StreamHandler> handler;
  size_t shown = 0;
  uint32_t delivered = 0;
  ~StreamState() { drop(); }
  void drop() {
    // A handler whose machine is gone must not touch it any more.
    if (handler && stelo::Machine::currentOrNull() != machine) handler->abandon();
    handler.reset();
    shown = 0;
    delivered = 0;
  }
  // Returns null when there is no machine or no stream was started on it. If the scenario has
  // moved to another machine, the old handler is dropped first, so no verb reaches it through the
  // new one.
  stelo::StreamHandler* current(stelo::ScenarioPlayer& p) {
    if (!p.hasMachine()) return nullptr;
    if (&p.machine() != machine) {
      drop();
      machine = &p.machine();
    }
    return handler.get();
  }
};

bool number(const std::string& s, uint64_t& v) { return stelo::ScenarioPlayer::parseNumber(s, v); }

}  // namespace

// Both verbs return false for bad usage or when their own work cannot be done. A status from the
// driver is printed as a result and the verb still returns true, so a scenario can show a refused
// request.
void steloAddCaptureVerbs(stelo::ScenarioPlayer& player) {
  player.addVerb("capture", [](stelo::ScenarioPlayer& p, const std::vector<std::string>& w,
                               const std::string&, std::ostream& out) {
    uint64_t x = 0, y = 0, wd = 0, ht = 0;
    if (w.size() != 5 || !number(w[0], x) || !number(w[1], y) || !number(w[2], wd) || !number(w[3], ht) ||
        x > 0xFFFF || y > 0xFFFF || wd > 0xFFFF || ht > 0xFFFF) {
      out << "usage: capture X Y W H FILE\n";
      return false;
    }
    if (p.devices().empty()) {
      out << "capture needs an open device\n";
      return false;
    }
    stelo::Machine& m = p.machine();
    HFILE h = p.devices().rbegin()->second;
    uint8_t pkt[40] = {};
    stelo::put32(pkt + 24, uint32_t(x));
    stelo::put32(pkt + 28, uint32_t(y));
    // Height comes before width in the packet, the reverse of the verb's W H.
    stelo::put32(pkt + 32, uint32_t(ht));
    stelo::put32(pkt + 36, uint32_t(wd));
    // The first request leaves the first two fields zero and only asks for the size, which comes
    // back in the first field.
    uint16_t status = captureRequest(m, h, pkt);
    uint32_t bytes = stelo::get32(pkt);
    if (status != 0x0100) {
      out << "status " << hex4(status) << " bytes 0\n";
      return true;
    }
    PVOID buf = nullptr;
    // A size of 0 allocates nothing; the second request then goes out with a zero address.
    if (bytes && DosAllocMem(&buf, bytes, PAG_COMMIT | PAG_READ | PAG_WRITE)) {
      out << "no memory for " << bytes << " bytes\n";
      return false;
    }
    // The size answer sits in this field, so it must be overwritten before the packet is used
    // again. The rectangle is sent as it came back from the first request.
    stelo::put32(pkt + 0, 1);
    stelo::put32(pkt + 4, uint32_t(reinterpret_cast<uintptr_t>(buf)));
    status = captureRequest(m, h, pkt);
    out << "status " << hex4(status) << " bytes " << bytes << "\n";
    bool ok = true;
    if (status == 0x0100) {
      // The frame is two bytes a pixel; a smaller answer gives fewer rows.
      uint32_t rows = wd ? uint32_t(std::min<uint64_t>(ht, bytes / (wd * 2))) : 0;
      // For 320 x 240 an answer of 128000 bytes gives 128000 / 640 = 200 rows. A zero width or
      // size gives 0 rows, so the file is a bare header and buf is not read.
      std::string bmp = bmpFromY422(static_cast<const uint8_t*>(buf), uint32_t(wd), rows);
      ok = writeOut(m, w[4], bmp);
      if (!ok) out << "cannot write " << w[4] << "\n";
    }
    if (buf) DosFreeMem(buf);
    return ok;
  });

  // Shared with the verb's closure, so the state lasts as long as the verb itself.
  auto state = std::make_shared<StreamState>();
  player.addVerb("stream", [state](stelo::ScenarioPlayer& p, const std::vector<std::string>& w,
                                   const std::string&, std::ostream& out) {
    const std::string usage = "usage: stream start RATE BUFFERS | run MS | stop | save DIR\n";
    if (w.empty()) {
      out << usage;
      return false;
    }
    stelo::Machine& m = p.machine();
    stelo::StreamHandler* sh = state->current(p);
    if (w[0] == "start") {
      uint64_t rate = 0, buffers = 0;
      if (w.size() != 3 || !number(w[1], rate) || !number(w[2], buffers) || rate > 0xFFFFFFFF || buffers > 64) {
        out << usage;
        return false;
      }
      // A repeated start reuses the open handler and goes through the rate, registration and setup
      // again.
      if (!sh) {
        std::string dev = stelo::installedDeviceName(m);
        state->handler = std::make_unique<stelo::StreamHandler>(m);
        sh = state->handler.get();
        if (dev.empty() || sh->open(dev) != 0) {
          out << "stream needs an installed driver\n";
          // Without this the unopened handler would stay behind and the next start would skip the
          // open.
          state->drop();
          return false;
        }
      }
      uint8_t* rateBlock = nullptr;
      PVOID mem = nullptr;
      if (DosAllocMem(&mem, 8, PAG_COMMIT | PAG_READ | PAG_WRITE) == 0) {
        rateBlock = static_cast<uint8_t*>(mem);
        stelo::put32(rateBlock, uint32_t(rate));
        stelo::put32(rateBlock + 4, 0);
        ULONG dl = 8;
        // The rate is sent before the stream is registered and set up. Its outcome is not part of
        // the status printed below.
        DosDevIOCtl(sh->file(), 0x8C, 0x76, nullptr, 0, nullptr, mem, 8, &dl);
        DosFreeMem(mem);
      }
      // Each step runs only if the one before returned 0, so the printed status is that of the
      // first step that failed.
      uint32_t rc = sh->registerStream(1);
      if (rc == 0) rc = sh->setup(0);
      if (rc == 0) rc = sh->queueBuffers(unsigned(buffers), sh->bufferSize());
      if (rc == 0) rc = sh->control(stelo::StreamHandler::START);
      out << "stream start status " << rc << " buffer " << sh->bufferSize() << "\n";
      return true;
    }
    if (!sh) {
      out << "stream not started\n";
      return false;
    }
    if (w[0] == "run") {
      uint64_t ms = 0;
      if (w.size() != 2 || !number(w[1], ms) || ms > 3600000) {
        out << usage;
        return false;
      }
      sh->run(uint32_t(ms));
      const auto& reports = sh->reports();
      // Prints only the reports added since the last run: after 5 were shown, the next run begins
      // at index 5. Missed ones take no frame number, so filled, missed, filled prints frame 0, a
      // miss, frame 1.
      for (; state->shown < reports.size(); ++state->shown) {
        const auto& r = reports[state->shown];
        if (r.filled())
          out << "frame " << state->delivered++ << " time " << r.streamTime << " bytes " << r.length << "\n";
        else
          out << "missed time " << r.streamTime << "\n";
      }
      return true;
    }
    // The handler is kept after a stop, so its frames can still be saved.
    if (w[0] == "stop" && w.size() == 1) {
      out << "stream stop status " << sh->control(stelo::StreamHandler::STOP) << "\n";
      return true;
    }
    if (w[0] == "save" && w.size() == 2) {
      const auto& frames = sh->frames();
      if (!platformPath(w[1])) {
        std::error_code ec;
        // An error here is not reported on its own; it shows when the first file cannot be
        // written. For a machine path no directory is made here.
        std::filesystem::create_directories(w[1], ec);
      }
      // Each save starts again from frame 0. The first file that fails ends it, and those already
      // written stay.
      for (size_t i = 0; i < frames.size(); ++i) {
        std::string bytes(frames[i].data.begin(), frames[i].data.end());
        std::string path = joinPath(w[1], std::to_string(i) + ".y422");
        if (!writeOut(m, path, bytes)) {
          out << "cannot write " << path << "\n";
          return false;
        }
      }
      out << "saved " << frames.size() << " frames\n";
      return true;
    }
    out << usage;
    return false;
  });
}
