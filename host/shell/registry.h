// The shell's class registry and object store, for host code and tools.
//
// Both live in the machine's system profile (store.h gives its format), so
// every process of the machine sees the same registry:
//   application "Shell:Classes": key = class name, string value = the
//     module's platform path;
//   application "Shell:Objects": key = the handle in decimal, binary value =
//     the object record below;
//   application "Shell:State": key "NextHandle", the next handle in decimal.
//
// Object record (little-endian): u16 version 1, u16 reserved 0, u32 handle,
// then five texts, each u16 length and bytes: class, title, setup string,
// location, OBJECTID (empty when the setup string names none).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace stelo {

class MachineBase;

struct ShellClass {
  std::string name;
  std::string module;
};

struct ShellObject {
  uint32_t handle = 0;
  std::string className;
  std::string title;
  std::string setup;
  std::string location;
  std::string objectId;
};

inline constexpr uint32_t kFirstObjectHandle = 0x00020001;

std::string encodeShellObject(const ShellObject& o);
bool decodeShellObject(std::string_view bytes, ShellObject& o);

// The value of a setup string's KEY (compared without regard to case), or
// empty.
std::string setupValue(std::string_view setup, std::string_view key);

// Reads the registry. False (with a reason) when the store is unreadable.
bool readShellRegistry(MachineBase& m, std::vector<ShellClass>& classes,
                       std::vector<ShellObject>& objects, std::string& error);

// One object or one class of the store: false when there is none (or the
// store cannot be read).
bool findShellObject(MachineBase& m, HOBJECT handle, ShellObject& o);
bool findShellObjectById(MachineBase& m, std::string_view objectId, ShellObject& o);
bool findShellClass(MachineBase& m, std::string_view name, ShellClass& c);
// Writes an object's record (its handle names it); false when the store
// cannot be written.
bool storeShellObject(MachineBase& m, const ShellObject& o);
// Removes an object's record; false when there was none.
bool eraseShellObject(MachineBase& m, HOBJECT handle);

// Lines for people: "class NAME MODULE" and
// "object HANDLE CLASS "TITLE" OBJECTID LOCATION" ("-" for no OBJECTID).
std::string formatShellRegistry(const std::vector<ShellClass>& classes,
                                const std::vector<ShellObject>& objects);

}  // namespace stelo
