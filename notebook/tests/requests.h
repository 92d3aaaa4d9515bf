// The board's requests in the kernel's IOCtl trace as short readable lines,
// so that a page test states what the driver was asked, in order:
//   "geometry HScale=.. VScale=.. XOffset=.. YOffset=.. InputFormat=.. Interlace=.. HSync=..
//    VSync=.. SLAuto=.. SLDivider=.. SLVCOGain=.. SLPhDetGain=.."   a set; "get geometry"
//   "tuner REGION CHANNEL FREQUENCY FINE AFC POLARISATION"           a set; "get tuner"
//   "var write|read CLASS NAME VALUE"        (a read shows the value the driver answered)
//   "register write|read SPACE 0xRR 0xVV"    (space 1 the video processor, 2 the decoder)
//   "redraw", "reset", "input N", "window X Y CX CY", "key N", "monitor N", "audio", "fn 0xNN"
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "platform/vca.h"
#include "platform/vcai.h"

namespace nbtest {

// A little-endian field of a packet; bytes past its end read as 0.
inline uint32_t packetField(const std::vector<uint8_t>& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n && at + i < b.size(); ++i) v |= uint32_t(b[at + i]) << (8 * i);
  return v;
}

// The private command word of a request (0 when it is none).
inline uint32_t privateWord(const stelo::Kernel::IoctlRecord& r) {
  if (r.function != VCA_FN_AUDIO || r.data.size() != VCA_PRIVATE_HEADER_SIZE) return 0;
  return packetField(r.data, VCA_PH_WORD, 4);
}

// The geometry record a set sent (or a get answered).
inline VcaiConfig geometryOf(const stelo::Kernel::IoctlRecord& r) {
  USHORT w[14] = {};
  for (size_t k = 0; k < 14; ++k) w[k] = USHORT(packetField(r.param, 2 * k, 2));
  return VcaiConfig{w[0], w[1], w[2], w[3],  w[4],  w[5],  w[6],
                    w[7], w[8], w[9], w[10], w[11], w[12], w[13]};
}

inline std::string describeRequest(const stelo::Kernel::IoctlRecord& r) {
  char line[256];
  switch (privateWord(r)) {
    case 0: break;
    case VCA_ESC_SET_GEOMETRY: {
      static const char* const names[] = {"ScreenWidth", "ScreenHeight", "HScale",      "VScale",
                                          "XOffset",     "YOffset",      "InputFormat", "Interlace",
                                          "HSync",       "VSync",        "SLAuto",      "SLDivider",
                                          "SLVCOGain",   "SLPhDetGain"};
      std::string s = "geometry";
      for (size_t k = 2; k < 14; ++k)
        s += std::string(" ") + names[k] + "=" + std::to_string(packetField(r.param, 2 * k, 2));
      return s;
    }
    case VCA_ESC_GET_GEOMETRY: return "get geometry";
    case VCA_ESC_SET_TUNER:
      std::snprintf(line, sizeof line, "tuner %u %u %u %u %u %u",
                    packetField(r.param, VCA_TR_REGION, 4), packetField(r.param, VCA_TR_CHANNEL, 4),
                    packetField(r.param, VCA_TR_FREQUENCY, 4),
                    packetField(r.param, VCA_TR_FINE_TUNE, 4), packetField(r.param, VCA_TR_AFC, 2),
                    packetField(r.param, VCA_TR_POLARIZATION, 2));
      return line;
    case VCA_ESC_GET_TUNER: return "get tuner";
    case VCA_ESC_VARIABLE: {
      std::string name;
      for (size_t i = VCA_VR_NAME;
           i < VCA_VR_NAME + VCA_VR_NAME_WIDTH && i < r.param.size() && r.param[i]; ++i)
        name += char(r.param[i]);
      const uint32_t flags = packetField(r.param, VCA_VR_FLAGS, 2);
      std::snprintf(line, sizeof line, "var %s %u %s %u", (flags & VCA_VR_WRITE) ? "write" : "read",
                    packetField(r.param, VCA_VR_CLASS, 2), name.c_str(),
                    packetField(r.param, VCA_VR_VALUE, 4));
      return line;
    }
    case VCA_ESC_REGISTER:
      std::snprintf(line, sizeof line, "register %s %u 0x%02X 0x%02X",
                    packetField(r.param, VCA_RR_OP, 2) == VCA_OP_WRITE ? "write" : "read",
                    packetField(r.param, VCA_RR_SPACE, 2), packetField(r.param, VCA_RR_INDEX, 2),
                    packetField(r.param, VCA_RR_VALUE, 2));
      return line;
    case VCA_ESC_REAPPLY_WINDOW: return "redraw";
    case VCA_ESC_REINITIALISE: return "reset";
    default: std::snprintf(line, sizeof line, "private 0x%08X", privateWord(r)); return line;
  }
  switch (r.function) {
    case VCA_FN_AUDIO: return "audio";
    case VCA_FN_VIDEO_INPUT: return "input " + std::to_string(int32_t(packetField(r.data, 0, 4)));
    case VCA_FN_COLOUR_KEY: return "key " + std::to_string(int32_t(packetField(r.data, 0, 4)));
    case VCA_FN_MONITOR: return "monitor " + std::to_string(packetField(r.data, 0, 2));
    case VCA_FN_WINDOW:
      std::snprintf(
          line, sizeof line, "window %d %d %d %d", int32_t(packetField(r.data, VCA_WR_X, 4)),
          int32_t(packetField(r.data, VCA_WR_Y, 4)), int32_t(packetField(r.data, VCA_WR_WIDTH, 4)),
          int32_t(packetField(r.data, VCA_WR_HEIGHT, 4)));
      return line;
  }
  std::snprintf(line, sizeof line, "fn 0x%02X", r.function);
  return line;
}

// The lines of the capture-adapter requests among records.
inline std::vector<std::string> describeRequests(
    const std::vector<stelo::Kernel::IoctlRecord>& rs) {
  std::vector<std::string> out;
  for (const auto& r : rs)
    if (r.category == VCA_IOCTL_CATEGORY) out.push_back(describeRequest(r));
  return out;
}

// Only the lines that begin with one of the prefixes (e.g. {"geometry", "redraw"}).
inline std::vector<std::string> linesOf(const std::vector<std::string>& lines,
                                        std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    for (const char* p : prefixes)
      if (l.rfind(p, 0) == 0) {
        out.push_back(l);
        break;
      }
  return out;
}

}  // namespace nbtest
