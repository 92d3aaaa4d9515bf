// The runner's recording verb:
//   record FILE.avi SECONDS [coder=livepak|framepak] [quality=N] [size=WxH|window=keep]
// places the video window at the screen origin (size WxH, 320x240 unless
// given), or records it where the digital-video device put it (its size
// rounded down to multiples of 8, at most 640x480, and given back after),
// streams frames from the board through the
// driver's stream interface and the host's stream handler at 15 frames a second, codes each through
// the compressor's CodecEntry, and writes them into an AVI. A FILE that begins with a drive letter
// is on the machine's drive; anything else is a path of the computer running the machine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"
#include "host/mm/codeccaller.h"
#include "host/mm/dvdevice.h"
#include "host/mm/stream.h"
#include "platform/dos.h"
#include "platform/mmcodec.h"
#include "platform/vca.h"
#include "stelo/bytes.h"
#include "stelo/picture_range.h"
#include "tools/common/aviwriter.h"
#include "tools/stelo/verbs.h"

namespace {

constexpr uint32_t kRate = 15;
constexpr unsigned kBuffers = 8;
constexpr uint32_t kStepMs = 100;

// Sends one IOCtl of the driver's category with the data packet in program memory.
uint16_t request(stelo::Machine& m, HFILE h, uint8_t fn, const std::vector<uint8_t>& data) {
  std::string param, bytes(data.begin(), data.end());
  return stelo::programIoctl(m, h, VCA_IOCTL_CATEGORY, fn, param, bytes);
}

std::vector<uint8_t> words(std::initializer_list<uint32_t> ws) {
  std::vector<uint8_t> b(ws.size() * 4);
  size_t i = 0;
  for (uint32_t w : ws) stelo::put32(b.data() + 4 * i++, w);
  return b;
}

struct Recording {
  std::string file, coder = "LIVEPAK";
  uint64_t seconds = 0, quality = 10000;
  uint32_t width = 320, height = 240;
  bool keep = false;  // the window where it is, given back its size after
  int32_t x = 0, y = 0;
  uint32_t keptWidth = 0, keptHeight = 0;
};

bool parse(const std::vector<std::string>& w, Recording& r) {
  if (w.size() < 2 || !stelo::ScenarioPlayer::parseNumber(w[1], r.seconds) || r.seconds > 3600)
    return false;
  r.file = w[0];
  for (size_t i = 2; i < w.size(); ++i) {
    const std::string& a = w[i];
    if (a == "coder=livepak")
      r.coder = "LIVEPAK";
    else if (a == "coder=framepak")
      r.coder = "FRAMEPAK";
    else if (a.rfind("quality=", 0) == 0) {
      if (!stelo::ScenarioPlayer::parseNumber(a.substr(8), r.quality) || r.quality > 10000)
        return false;
    } else if (a == "window=keep") {
      r.keep = true;
    } else if (a.rfind("size=", 0) == 0) {
      unsigned wd = 0, ht = 0;
      if (std::sscanf(a.c_str() + 5, "%ux%u", &wd, &ht) != 2 || !wd || !ht || wd > 640 || ht > 480)
        return false;
      r.width = wd;
      r.height = ht;
    } else {
      return false;
    }
  }
  return true;
}

bool record(stelo::VerbCall& c) {
  Recording rec;
  if (!parse(c.words, rec)) return c.usage();
  stelo::Machine& m = c.machine();
  std::string device = stelo::installedDeviceName(m);
  if (device.empty()) return c.fail("record needs an installed driver");
  if (rec.keep) {
    bool found = false;
    for (const stelo::DvAliasState& a : stelo::digitalVideoAliases(m)) {
      if (!a.haveDestination || found) continue;
      found = true;
      rec.x = a.x;
      rec.y = a.y;
      rec.keptWidth = uint32_t(std::max(a.cx, 0));
      rec.keptHeight = uint32_t(std::max(a.cy, 0));
      rec.width = uint32_t(std::clamp(a.cx, 0, 640)) & ~7u;
      rec.height = uint32_t(std::clamp(a.cy, 0, 480)) & ~7u;
    }
    if (!found || !rec.width || !rec.height)
      return c.fail("record window=keep: the digital-video device shows no video window");
  }
  std::string path = rec.file;
  if (path.size() >= 2 && path[1] == ':') {
    stelo::FileSystem::Resolved r;
    if (m.kernel().files().resolve(path, r) || r.directory) return c.fail("cannot write " + path);
    path = r.host.string();
  }

  // The window the frames come from, and the frame rate.
  HFILE h = 0;
  ULONG action = 0;
  if (DosOpen(device.c_str(), &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS, OPEN_ACCESS_READWRITE,
              nullptr))
    return c.fail("cannot open " + device);
  // The window request's words: four unused, x, y, height, width.
  uint16_t placed =
      request(m, h, VCA_FN_WINDOW,
              words({0, 0, 0, 0, uint32_t(rec.x), uint32_t(rec.y), rec.height, rec.width}));
  request(m, h, VCA_FN_FRAME_RATE, words({kRate, 0}));
  // A window kept where it was gets its own size back, however the recording ends.
  auto giveBack = [&] {
    if (rec.keep)
      request(m, h, VCA_FN_WINDOW,
              words({0, 0, 0, 0, uint32_t(rec.x), uint32_t(rec.y), rec.keptHeight, rec.keptWidth}));
  };

  stelo::CodecCaller codec;
  stelo::CodecOpenParams params;
  params.width = rec.width;
  params.height = rec.height;
  params.encoding = ENC_Y422;
  params.quality = ULONG(rec.quality);
  params.keyFrameRate = kRate;
  params.rate = kRate;
  LONG opened = codec.load(rec.coder) == 0 ? codec.open(params) : -1;
  stelo::AviWriter avi;
  stelo::StreamHandler stream(m);
  bool ok = placed == VCA_ST_DONE && opened == 0 &&
            avi.open(path, int(rec.width), int(rec.height), int(kRate), 1);
  if (!ok) {
    char window[8];
    std::snprintf(window, sizeof window, "%x", placed);
    giveBack();
    DosClose(h);
    return c.fail("record cannot start: window 0x" + std::string(window) + " coder " +
                  std::to_string(opened) + " " + avi.error());
  }
  uint32_t rc = stream.open(device);
  if (!rc) rc = stream.registerStream(1);
  if (!rc) rc = stream.setup(0);
  if (!rc) rc = stream.queueBuffers(kBuffers, stream.bufferSize());
  if (!rc) rc = stream.control(stelo::StreamHandler::START);
  if (rc) {
    giveBack();
    DosClose(h);
    return c.fail("record cannot stream: " + std::to_string(rc));
  }

  std::vector<uint8_t> coded(stelo::CodecCaller::maxFrameBytes(rec.width, rec.height));
  const ULONG frameBytes = rec.width * rec.height * 2;
  // The stream's frames are studio range; the compressors take full range.
  std::vector<uint8_t> coderFrame(frameBytes);
  long frames = 0, keys = 0, missed = 0;
  bool failed = false;
  for (uint64_t t = 0; t < rec.seconds * 1000 && !failed; t += kStepMs) {
    stream.run(kStepMs);
    for (auto& r : stream.takeReports()) missed += !r.filled();
    for (auto& f : stream.frames()) {
      if (f.data.size() < frameBytes) continue;
      ULONG len = ULONG(coded.size()), flags = 0;
      stelo::studioToCoderY422(f.data.data(), coderFrame.data(), frameBytes);
      if (codec.compress(coderFrame.data(), frameBytes, coded.data(), len, flags) != 0) {
        failed = true;
        break;
      }
      // The asymmetric coder does not mark its key frames: they follow the key rate.
      bool key = (flags & CDC_FLAG_KEYFRAME) || (rec.coder == "FRAMEPAK" && frames % kRate == 0);
      if (!avi.writeFrame(coded.data(), len, key)) {
        failed = true;
        break;
      }
      ++frames;
      keys += key;
    }
    stream.clearFrames();
  }
  stream.control(stelo::StreamHandler::STOP);
  stream.deregister();
  stream.close();
  codec.close();
  bool closed = avi.close();
  giveBack();
  DosClose(h);
  if (failed || !closed)
    return c.fail("record failed after " + std::to_string(frames) + " frames " + avi.error());
  c.out << "record " << rec.file << " frames " << frames << " key " << keys << " missed " << missed
        << " bytes " << avi.bytes() << "\n";
  return true;
}

constexpr stelo::Verb kVerbs[] = {
    {"record",
     "record FILE.avi SECONDS [coder=livepak|framepak] [quality=N] [size=WxH|window=keep]",
     "places the video window at the screen origin (320x240 unless given), or with `window=keep` "
     "records it where the digital-video device put it (its size rounded down to multiples of 8), "
     "streams 15 frames a second through the compressor into an AVI",
     record},
};

}  // namespace

std::span<const stelo::Verb> stelo::runner::recordVerbs() { return kVerbs; }
