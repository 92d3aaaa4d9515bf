#include "host/hw/portbus.h"

#include <algorithm>
#include <cstdio>

namespace stelo {

void PortBus::claim(uint16_t first, uint16_t last, PortDevice* device) {
  ranges_.push_back({first, last, device});
}

void PortBus::release(PortDevice* device) {
  std::erase_if(ranges_, [&](const Range& r) { return r.device == device; });
}

void PortBus::setQuiet(uint16_t port, bool quiet) {
  std::erase(quiet_, port);
  if (quiet) quiet_.push_back(port);
}

void PortBus::recordAccess(uint16_t port, bool write, uint8_t value) {
  if (std::find(quiet_.begin(), quiet_.end(), port) != quiet_.end()) return;
  log_.push_back({now_ ? now_->load() : 0, port, write, value});
}

uint8_t PortBus::in(uint16_t port) {
  if (hook_) hook_({now_ ? now_->load() : 0, port, false, 0});
  PortDevice* d = find(port);
  uint8_t v = d ? d->read(port) : 0xFF;
  record(port, false, v);
  return v;
}

void PortBus::out(uint16_t port, uint8_t value) {
  if (hook_) hook_({now_ ? now_->load() : 0, port, true, value});
  record(port, true, value);
  if (PortDevice* d = find(port)) d->write(port, value);
}

std::string formatAccess(const PortBus::Access& a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s 0x%03X %02X", a.write ? "out" : "in", a.port, a.value);
  return buf;
}

}  // namespace stelo
