/*
 * Routes port accesses to the devices that claimed them and keeps a log. Each claim() or release()
 * rebuilds the look-up tables from ranges_, which stays the authority. The traced calls add the
 * hook and the log around the same look-up that the inline path uses.
 */
#include "host/hw/portbus.h"

#include <algorithm>
#include <cstdio>

namespace stelo {

void PortBus::claim(uint16_t first, uint16_t last, PortDevice* device) {
  ranges_.push_back({first, last, device});
  mapPorts();
}

void PortBus::release(PortDevice* device) {
  std::erase_if(ranges_, [&](const Range& r) { return r.device == device; });
  mapPorts();
}

void PortBus::mapPorts() {
  owner_.fill(0);
  claimant_.fill(nullptr);
  // Where claims overlap, the earlier one answers; a claim past the table's
  // reach answers through findPastTable's search.
  for (size_t i = std::min(ranges_.size(), size_t(0xFF)); i-- > 0;) {
    // Walking from the last claim to the first lets earlier claims overwrite later ones: if claim
    // 0 covers 0x300-0x30F and claim 1 0x308-0x317, port 0x308 ends up with owner 1, which is
    // claim 0.
    const Range& r = ranges_[i];
    claimant_[i + 1] = r.device;
    if (r.first <= r.last)
      std::fill(owner_.begin() + r.first, owner_.begin() + r.last + 1, uint8_t(i + 1));
  }
}

PortDevice* PortBus::findPastTable(uint16_t port) const {
  for (size_t i = 0xFF; i < ranges_.size(); ++i)
    if (port >= ranges_[i].first && port <= ranges_[i].last) return ranges_[i].device;
  return nullptr;
}

void PortBus::setQuiet(uint16_t port, bool quiet) {
  std::erase(quiet_, port);
  if (quiet) quiet_.push_back(port);
}

void PortBus::recordAccess(uint16_t port, bool write, uint8_t value) {
  if (std::find(quiet_.begin(), quiet_.end(), port) != quiet_.end()) return;
  log_.push_back({now_ ? now_->load() : 0, port, write, value});
}

uint8_t PortBus::inTraced(uint16_t port) {
  // The hook sees value 0, as the device has not been read yet. The look-up comes after it, so
  // claims changed by the hook already count.
  if (hook_) hook_({now_ ? now_->load() : 0, port, false, 0});
  PortDevice* d = find(port);
  uint8_t v = d ? d->read(port) : 0xFF;
  record(port, false, v);
  return v;
}

void PortBus::outTraced(uint16_t port, uint8_t value) {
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
