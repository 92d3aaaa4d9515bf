// Verbs of drivers and devices: booting a driver from its configuration
// line, and a program's opens, closes and IOCtls.
#include <cstdio>
#include <span>
#include <string>

#include "host/machine/scenario_verbs.h"
#include "platform/dos.h"
#include "stelo/bytes.h"

namespace stelo {

namespace {

// Lets a scenario boot a driver and then use it as a program would, through DosOpen, DosClose and
// an IOCtl. An open puts the handle in the player's device list and prints its number there; close
// and ioctl take that number and look the handle up. Errors of the calls themselves are printed as
// results and the verb still succeeds, while malformed words fail it.
bool boot(VerbCall& c) {
  BootResult r = bootDriver(c.machine(), c.rest);
  c.out << r.console;
  if (!r.console.empty() && r.console.back() != '\n') c.out << "\n";
  c.out << (r.installed ? "installed " + r.name : std::string("not installed")) << "\n";
  return true;
}

bool openDevice(VerbCall& c) {
  // DosOpen takes no machine argument, so the machine is asked for before the call.
  c.machine();
  HFILE h = 0;
  ULONG action = 0;
  // The whole rest of the line is the name, so names with spaces such as VANTA 2$ work. Nothing is
  // created when the name does not exist.
  APIRET rc = DosOpen(c.rest.c_str(), &h, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
  if (rc) {
    c.out << "error " << rc << "\n";
    return true;
  }
  c.out << "handle " << c.player.addDevice(h) << "\n";
  return true;
}

bool closeDevice(VerbCall& c) {
  uint32_t h = 0;
  if (c.words.size() != 1) return c.usage();
  if (!c.device(0, h)) return false;
  uint64_t n = 0;
  // The lookup above gave the handle; the scenario's number is still needed as the key to erase.
  c.number(0, UINT64_MAX, n);
  APIRET rc = DosClose(h);
  // Erased whatever DosClose returned, so the number is gone even after a failed close.
  c.player.devices().erase(int(n));
  c.out << (rc ? "error " + std::to_string(rc) : "closed " + std::to_string(n)) << "\n";
  return true;
}

// A view, not a copy: the string must outlive it.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

bool ioctl(VerbCall& c) {
  uint64_t cat = 0, fn = 0;
  // Both are limited to 0xFF because they are narrowed to a byte for the call.
  if (c.words.size() < 3 || !c.number(1, 0xFF, cat) || !c.number(2, 0xFF, fn)) return c.usage();
  uint32_t h = 0;
  if (!c.device(0, h)) return false;
  std::string param, data;
  for (size_t i = 3; i < c.words.size(); ++i) {
    const std::string& w = c.words[i];
    std::string* target = w.starts_with("param=")  ? &param
                          : w.starts_with("data=") ? &data
                                                   : nullptr;
    if (!target || !fromHex(w.substr(w.find('=') + 1), *target)) return c.fail("bad packet " + w);
  }
  // The packets live in the program's linear memory, as a program's would.
  uint32_t rc = 0;
  // Both packets are passed in and printed afterwards as the call left them.
  uint16_t status = programIoctl(c.machine(), h, uint8_t(cat), uint8_t(fn), param, data, &rc);
  // Only codes below the device range end here; a device error goes on to the status line, where
  // the status word tells it.
  if (rc && rc < ERROR_DEVICE_BASE) {
    c.out << "error " << rc << "\n";
    return true;
  }
  char word[8];
  std::snprintf(word, sizeof word, "0x%04X", status);
  c.out << "status " << word << " param=" << toHex(bytesOf(param))
        << " data=" << toHex(bytesOf(data)) << "\n";
  return true;
}

constexpr Verb kVerbs[] = {
    {"boot", "boot LINE", "the console bytes, then `installed NAME` or `not installed`", boot},
    {"open", "open DEVICE-NAME",
     "`handle N` or `error N`; N numbers the scenario's open devices from 1", openDevice},
    {"close", "close N", "`closed N` or `error N`", closeDevice},
    {"ioctl", "ioctl N CATEGORY FUNCTION [param=HEX] [data=HEX]",
     "`status 0xSSSS param=HEX data=HEX`, the packets after the call", ioctl},
};

}  // namespace

std::span<const Verb> deviceVerbs() { return kVerbs; }

}  // namespace stelo
