// What every host area knows of a machine: its virtual clock, its log, its
// faults on demand and the services it owns.
//
// A service is any host object that holds per-machine state (the kernel,
// the driver model, the window system, the profile handles...). The machine
// creates each service when it is wired (addService<T>), keeps it for its
// whole life and destroys the services in the reverse order of their
// creation. Host code finds a service by its type:
//
//   Kernel& k = MachineBase::current().service<Kernel>();
//
// The current machine is the one platform calls reach. It is per thread: a
// thread the system starts for a machine (startThread) keeps that machine;
// any other thread sees the most recently built machine still alive.
// Machines may be destroyed in any order; a thread whose machine is gone
// has no current machine.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

#include "host/base/clock.h"
#include "host/base/faults.h"
#include "host/base/log.h"

namespace stelo {

class MachineBase {
 public:
  MachineBase();
  virtual ~MachineBase();
  MachineBase(const MachineBase&) = delete;
  MachineBase& operator=(const MachineBase&) = delete;

  // The calling thread's current machine. current() ends the process with a
  // message when there is none: a platform call with no machine running is
  // a fault of its caller, and nothing of a machine that is gone is touched.
  static MachineBase& current();
  // Inline: every platform call asks, a driver's port access several times.
  static MachineBase* currentOrNull() {
    if (tAnswer_.generation == generation_.load()) return tAnswer_.machine;
    return currentAfresh();
  }

  Clock& clock() { return clock_; }
  Log& log() { return log_; }
  Faults& faults() { return faults_; }

  // The machine's service of type T; ends the process with a message when
  // the machine was wired without one.
  template <class T>
  T& service() {
    if (T* s = findService<T>()) return *s;
    missingService(typeid(T));
  }
  // The service of type T, or null (also while it is being destroyed).
  template <class T>
  T* findService() {
    return static_cast<T*>(find(typeid(T)));
  }

  // Makes this machine the calling thread's current one while it lives (and
  // gives the thread back its earlier one after).
  class ThreadScope {
   public:
    explicit ThreadScope(MachineBase& m);
    ~ThreadScope();
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;

   private:
    MachineBase* previous_;
    uint64_t previousSerial_;
    void* previousContext_;
  };
  // Makes m the calling thread's current machine while it lives, unless it
  // already is: for a call into m's own code, or a service of m that makes
  // platform calls, from a thread whose calls would otherwise reach another
  // machine (on a thread no machine owns, the newest alive).
  class OwnScope {
   public:
    explicit OwnScope(MachineBase& m) {
      if (currentOrNull() != &m) scope_.emplace(m);
    }

   private:
    std::optional<ThreadScope> scope_;
  };

  // What a call into the current machine's code found for the platform
  // calls made within it (a driver's call: its kernel and port bus), so that
  // they need not ask which machine is current at every port access. The
  // caller sets it once its thread's current machine is the one it found
  // them in; any change of the thread's machine hides it (null) until that
  // change is undone, so a context seen is always the current machine's.
  static void* callContext() { return tCallContext_; }
  // Sets the context and gives the one it replaces (to be set back after).
  static void* setCallContext(void* context) {
    void* previous = tCallContext_;
    tCallContext_ = context;
    return previous;
  }

  // Starts a thread that runs fn with this machine as its current one, as
  // the system starts a thread for a program of the machine.
  std::thread startThread(std::function<void()> fn);

 protected:
  // Creates a service; at most one of each type.
  template <class T, class... Args>
  T& addService(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    adopt({&typeid(T), object, [](void* p) { delete static_cast<T*>(p); }});
    return *object;
  }
  // Destroys every service, the newest first. A derived machine calls it
  // from its destructor, while its own members are still alive.
  void destroyServices();

 private:
  struct Slot {
    const std::type_info* type;
    void* object;
    void (*destroy)(void*);
  };
  Clock clock_;
  Log log_;
  Faults faults_;
  std::vector<Slot> services_;
  uint64_t serial_ = 0;  // unique in the process: tells a new machine from a dead one
  std::atomic<uint64_t> wiring_{0};  // counts the services' additions and removals

  // The thread's last answer to currentOrNull and the generation of the
  // machines' list it holds for; a change of the list or of the thread's
  // own machine makes it answer afresh. (The library is loaded with the
  // program, so the thread variable sits at a fixed offset from the thread
  // pointer: one load, not a call to find it.)
  struct CurrentAnswer {  // trivial: zero at a thread's start, reached without a wrapper
    MachineBase* machine;
    uint64_t generation;
  };
  __attribute__((tls_model("initial-exec"))) static constinit thread_local CurrentAnswer tAnswer_;
  __attribute__((tls_model("initial-exec"))) static constinit thread_local void* tCallContext_;
  static std::atomic<uint64_t> generation_;  // counts every change of the machines alive
  static MachineBase* currentAfresh();
  friend void bindThread(MachineBase* m, uint64_t serial);

  void adopt(Slot slot);
  void* find(const std::type_info& type) const;
  [[noreturn]] static void missingService(const std::type_info& type);
};

}  // namespace stelo
