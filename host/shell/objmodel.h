// The object model runtime of a machine: ids, classes and their method
// tables, the live objects, the trace level and the trace print. Class
// libraries reach it through platform/om.h; the desktop's own classes are
// defined through define() by host/shell.
//
// What the runtime does is logged as "classes" (each class built, each
// parent method resolved, each refusal with its reason); what omPrintf
// prints is logged as "om", each call's text as it is.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/om.h"

struct omObjectStruct {
  omClass* cls = nullptr;  // for a class: its metaclass
};

struct omMethodTabsStruct {
  std::vector<omClass*> parents;
};

struct omClassStruct : omObjectStruct {
  std::string name;
  omId id = 0;
  ULONG major = 0, minor = 0;
  omClass* parent = nullptr;  // null only for the root class
  omMethodTabsStruct parentTabs;
  // Token -> procedure: the parent's table with this class's overrides.
  std::unordered_map<omMToken, omMethodProc> methods;
  // Instances of a metaclass are classes.
  bool metaclass = false;
};

namespace stelo {

class MachineBase;

class ObjectModel {
 public:
  explicit ObjectModel(MachineBase& m);
  ~ObjectModel();
  ObjectModel(const ObjectModel&) = delete;
  ObjectModel& operator=(const ObjectModel&) = delete;

  // Ids.
  omId id(std::string_view name);
  // The name of an id; null for 0 or an id never given. The text lives as
  // long as the runtime.
  const char* name(omId id) const;

  // The root class "OMObject" and the root metaclass "OMClass" (the class
  // of every metaclass, itself included).
  omClass* rootObject() const { return root_; }
  omClass* rootClass() const { return rootMeta_; }

  // Defines a class: its parent, its metaclass (null: the parent's), the
  // methods it introduces (name -> procedure; the token is the id of
  // "Class::name") and its overrides (token -> procedure). The host's own
  // classes come this way; omBuildClass checks static class information and
  // comes here too. Null with the reason when the definition is refused.
  struct Definition {
    std::string name;
    omClass* parent = nullptr;
    omClass* metaclass = nullptr;
    ULONG major = 0, minor = 0;
    std::vector<std::pair<std::string, omMethodProc>> introduces;
    std::vector<std::pair<omMToken, omMethodProc>> overrides;
  };
  omClass* define(const Definition& d, std::string& error);
  // omBuildClass.
  omClass* build(ULONG inheritVars, omStaticClassInfo* info, ULONG major, ULONG minor);
  // The major version must equal the class's and the minor version must not
  // exceed it; 0, 0 asks for any.
  static bool versionServes(const omClass* cls, ULONG major, ULONG minor);

  omClass* find(omId classId) const;
  omClass* find(std::string_view name) const;
  // Every class, in the order they were built.
  std::vector<omClass*> classes() const;

  // Method tables.
  static omMethodProc lookup(const omClass* cls, omMToken token);
  omMethodProc parentResolve(omMethodTabs tabs, ULONG parentNum, omMToken token);
  // How many parent resolutions of the class's methods the runtime made.
  size_t parentResolutions(std::string_view className) const;

  // Live objects (instances made by host code) and classes.
  void addObject(omObject* object);
  void removeObject(omObject* object);
  bool isObject(const void* p) const;
  bool isClass(const void* p) const;
  static bool descends(const omClass* cls, const omClass* ancestor);

  // Tracing.
  LONG traceLevel() const { return traceLevel_.load(); }
  void setTraceLevel(LONG level) { traceLevel_.store(level); }
  void print(std::string text);

 private:
  MachineBase& m_;
  mutable std::mutex lock_;
  std::deque<std::string> names_;  // id - 1 -> name; entries never move
  std::unordered_map<std::string, omId> ids_;
  std::vector<std::unique_ptr<omClassStruct>> classes_;
  std::set<const void*> objects_;
  std::unordered_map<std::string, size_t> resolutions_;
  omClass* root_ = nullptr;
  omClass* rootMeta_ = nullptr;
  std::atomic<LONG> traceLevel_{0};

  omId idLocked(std::string_view name);
  omClass* findLocked(std::string_view name) const;
  void refuse(const std::string& what, const std::string& why);
};

}  // namespace stelo
