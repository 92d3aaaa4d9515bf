// The machine's event and mutex semaphores (a service the machine wires);
// the calls are in platform/dos.h.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace stelo {

struct Semaphores {
  struct Event {
    std::string name;
    bool posted = false;
    uint32_t count = 0;
    int opens = 1;
  };
  struct Mutex {
    std::string name;
    std::thread::id owner;
    uint32_t depth = 0;
    int opens = 1;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::map<uint32_t, Event> events;
  std::map<uint32_t, Mutex> mutexes;
  uint32_t next = 0x100;
};

}  // namespace stelo
