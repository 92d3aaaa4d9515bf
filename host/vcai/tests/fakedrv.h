// Test-side handle on the recording driver VCAITEST: boots it on a machine
// under a device name and reaches its controls through the module's exports.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/devkit/drivers.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/machine/scenario.h"

namespace stelo {

// Boots the recording driver on a machine and then talks to it behind the interface library's
// back. Its controls are looked up by export name in the loaded module and called directly, so
// using them adds nothing to the recorded requests. The machine is held by reference and the
// driver by a plain pointer into the machine's list, so the machine must outlive this object.
class FakeVcaiDriver {
 public:
  struct Request {
    uint8_t function = 0;
    std::vector<uint8_t> param, data;
  };

  // Boots "VCAITEST.SYS <word> <digit> [<profile>]": the device "<word> <digit>$";
  // the profile "CORVO" is the test device of the Corvo board.
  FakeVcaiDriver(Machine& m, const std::string& word, int digit, const std::string& profile = "")
      : m_(m) {
    bootDriver(m, "VCAITEST.SYS " + word + " " + std::to_string(digit) +
                      (profile.empty() ? "" : " " + profile));
    // The driver just booted is taken to be the last in the list, so this must directly follow the
    // boot.
    driver_ = m.drivers().drivers().back().get();
  }
  bool installed() const { return driver_ && driver_->installed; }

  std::vector<Request> requests() {
    std::vector<Request> out;
    auto count = sym<uint32_t (*)()>("FakeVcaiRequestCount");
    auto get = sym<int (*)(uint32_t, uint8_t*, uint8_t*, uint32_t*, uint8_t*, uint32_t*)>("FakeVcaiRequest");
    for (uint32_t k = 0; count && get && k < count(); ++k) {
      Request r;
      r.param.resize(2048);
      r.data.resize(2048);
      uint32_t pl = 2048, dl = 2048;
      get(k, &r.function, r.param.data(), &pl, r.data.data(), &dl);
      r.param.resize(pl);
      r.data.resize(dl);
      out.push_back(std::move(r));
    }
    return out;
  }
  void clear() { sym<void (*)()>("FakeVcaiClear")(); }
  // Replies are used up in the order queued, one per IOCtl of the library's category, and take the
  // place of the driver's own handling. An empty vector goes as null and leaves that packet
  // untouched.
  void queueReply(uint16_t status, std::vector<uint8_t> param = {}, std::vector<uint8_t> data = {}) {
    sym<void (*)(uint16_t, const uint8_t*, uint32_t, const uint8_t*, uint32_t)>("FakeVcaiQueueReply")(
        status, param.empty() ? nullptr : param.data(), uint32_t(param.size()),
        data.empty() ? nullptr : data.data(), uint32_t(data.size()));
  }
  // Replaces the whole table; any nonzero class means table 1. The name pointers borrow from rows,
  // which is enough because the driver copies them into its own strings.
  void setTable(uint32_t cls, const std::vector<std::pair<std::string, uint32_t>>& rows) {
    std::vector<const char*> names;
    std::vector<uint32_t> values;
    for (auto& r : rows) {
      names.push_back(r.first.c_str());
      values.push_back(r.second);
    }
    sym<void (*)(uint32_t, const char* const*, const uint32_t*, uint32_t)>("FakeVcaiSetTable")(
        cls, names.data(), values.data(), uint32_t(rows.size()));
  }
  // Leaves value unchanged and returns false when the table has no such name.
  bool variable(uint32_t cls, const std::string& name, uint32_t& value) {
    return sym<int (*)(uint32_t, const char*, uint32_t*)>("FakeVcaiGetVariable")(cls, name.c_str(), &value) != 0;
  }
  uint32_t opens() { return sym<uint32_t (*)()>("FakeVcaiOpens")(); }
  uint32_t input() { return sym<uint32_t (*)()>("FakeVcaiInput")(); }

 private:
  template <class F>
  F sym(const char* name) {
    // The cast is unchecked, so F must match the export's signature exactly.
    return reinterpret_cast<F>(m_.kernel().symbol(driver_->module, name));
  }
  Machine& m_;
  DeviceDriver* driver_ = nullptr;
};

}  // namespace stelo
