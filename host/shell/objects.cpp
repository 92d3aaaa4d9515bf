// The shell's classes and objects (see shell.h).
#include <cstdlib>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/shell/registry.h"
#include "host/shell/shell.h"

namespace stelo {

namespace {

using NewClassProc = omClass* (*)(ULONG, ULONG);

// The procedures of host classes: they find the class's hooks by the
// object's (or the class object's) class.
HWND hostOpen(WPObject* self, HWND container, ULONG view, ULONG param) {
  Shell& s = shell();
  // A null self finds no hooks and falls through to the wpAbstract procedure below.
  const Shell::HostClass* hooks = self ? hostClassOf(s, self->cls) : nullptr;
  // The settings view goes to the parent procedure even when the class has an open hook.
  // OPEN_DEFAULT is passed to the hook as it is.
  if (hooks && hooks->open && view != OPEN_SETTINGS) return hooks->open(self, view);
  using Proc = HWND (*)(WPObject*, HWND, ULONG, ULONG);
  // The lookup is made in the table of wpAbstract, not in that of the object's class: there the
  // same token leads back to hostOpen, and the call would never end.
  auto parent = reinterpret_cast<Proc>(ObjectModel::lookup(s.wpAbstract(), s.objectData().wpOpen));
  return parent ? parent(self, container, view, param) : 0;
}

// The text belongs to the hooks entry, so the pointer is good only as long as that entry is.
PCSZ hostTitle(M_WPObject* cls) {
  const Shell::HostClass* hooks = hostClassOf(shell(), cls);
  return hooks ? hooks->title.c_str() : "";
}

ULONG hostDefaultView(M_WPObject* cls) {
  const Shell::HostClass* hooks = hostClassOf(shell(), cls);
  return hooks ? hooks->defaultView : ULONG(OPEN_SETTINGS);
}

// With a null info the caller learns only the size. 0 means the class has no hooks or no icon.
ULONG hostIconData(M_WPObject* cls, ICONINFO* info) {
  const Shell::HostClass* hooks = hostClassOf(shell(), cls);
  if (!hooks || !hooks->iconId) return 0;
  if (info) {
    info->fFormat = ICON_RESOURCE;
    info->hmod = hooks->iconModule;
    info->resid = hooks->iconId;
  }
  return ULONG(sizeof(ICONINFO));
}

}  // namespace

// Walks up the parents, so a class derived from a host class answers with the hooks of its nearest
// ancestor that has some. The pointer is used after the lock is released and relies on the entry
// staying in hostClasses_.
const Shell::HostClass* hostClassOf(Shell& s, const omClass* cls) {
  std::lock_guard g(s.lock_);
  for (const omClass* c = cls; c; c = c->parent) {
    auto it = s.hostClasses_.find(c->name);
    if (it != s.hostClasses_.end()) return &it->second;
  }
  return nullptr;
}

// Sets view only when it returns true. Numbers are read in base 0, so "16", "0x10" and "020" all
// give 16.
bool parseShellView(std::string_view word, ULONG& view) {
  if (word == "default") {
    view = OPEN_DEFAULT;
    return true;
  }
  if (word == "settings") {
    view = OPEN_SETTINGS;
    return true;
  }
  // Ten characters hold the largest value either way it is usually written: "4294967295" and
  // "0xFFFFFFFF".
  if (word.empty() || word.size() > 10) return false;
  std::string text(word);
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // Text left after the number, as in "12x", is refused. The length test lets "9999999999"
  // through, so the range is tested here before the cast could cut it.
  if (!end || *end || text[0] == '-' || text[0] == '+' || v > 0xFFFFFFFFull) return false;
  view = ULONG(v);
  return true;
}

Shell& shell() { return MachineBase::current().service<Shell>(); }

Shell::Shell(MachineBase& m) : m_(m), model_(m.service<ObjectModel>()) { defineDesktopClasses(); }

// The model holds plain addresses, so each one is taken out before objects_ frees its object.
Shell::~Shell() {
  // The machine ends: objects are dropped as they are, without wpUnInitData.
  for (auto& [h, d] : objects_) model_.removeObject(d.get());
}

// The pointer may be anything: it is cast and read only once the model knows it as a class.
bool Shell::isDesktopClass(const void* p) {
  if (!model_.isClass(p)) return false;
  auto* cls = static_cast<const omClass*>(p);
  return ObjectModel::descends(cls, wpObject());
}

// The pointer is only compared, never read. Classes are objects to the model too, so the search of
// objects_ is what rules them out. The model's lock is taken inside lock_ here, as in wake and
// finish; keep that order.
DesktopObject* Shell::data(const void* p) {
  std::lock_guard g(lock_);
  if (!p || !model_.isObject(p)) return nullptr;
  for (auto& [h, d] : objects_)
    if (d.get() == p) return d.get();
  return nullptr;
}

// The pointers are a snapshot and stay owned by objects_; one is dead once finish has run for its
// object.
std::vector<DesktopObject*> Shell::awake() {
  std::lock_guard g(lock_);
  std::vector<DesktopObject*> out;
  for (auto& [h, d] : objects_) out.push_back(d.get());
  return out;
}

// A class already in the model is used as it is; otherwise the registry names a module, which is
// loaded and asked to build it. The error must come in empty, because its text decides below
// whether the load failed.
omClass* Shell::loadClass(const std::string& name, std::string& error) {
  if (omClass* c = model_.find(name)) {
    if (isDesktopClass(c)) return c;
    error = name + " is not a desktop class";
    return nullptr;
  }
  ShellClass registered;
  if (!findShellClass(m_, name, registered)) {
    error = "class " + name + " is not registered";
    return nullptr;
  }
  // defineHostClass registers its classes under kHostModule. There is no module to load for them,
  // so one that the model does not have cannot be had here.
  if (registered.module == kHostModule) {
    error = "class " + name + " is the host's and not defined on this machine";
    return nullptr;
  }
  Kernel& k = m_.service<Kernel>();
  HMODULE module = 0;
  if (APIRET rc = k.loadModule(registered.module, module)) {
    error = "cannot load " + registered.module + " (" + std::to_string(rc) + ")";
    m_.log().add("shell", "class " + name + ": " + error);
    return nullptr;
  }
  std::string entry = name + "NewClass";
  auto newClass = reinterpret_cast<NewClassProc>(k.symbol(module, entry.c_str()));
  // The entry point is module code, so its answer must pass isClass before the name is read. The
  // name must match, as later calls find the class by it.
  omClass* c = newClass ? newClass(1, 2) : nullptr;
  if (!newClass)
    error = registered.module + " has no " + entry;
  else if (!c || !model_.isClass(c) || c->name != name)
    error = entry + " built no class " + name;
  else if (!isDesktopClass(c))
    error = name + " is not a desktop class";
  if (!error.empty()) {
    // Only a failed load gives the module back; on success it stays loaded, since the class's
    // procedures may lie in it.
    k.freeModule(module);
    m_.log().add("shell", "class " + name + ": " + error);
    return nullptr;
  }
  m_.log().add("shell", "class " + name + " loaded from " + registered.module);
  return c;
}

bool Shell::defineHostClass(const std::string& name, HostClass hooks, std::string& error) {
  if (model_.find(name)) {
    error = "a class " + name + " exists already";
    return false;
  }
  {
    // The hooks go in before the class is defined, so that hostTitle, hostDefaultView and
    // hostIconData find them as soon as anything asks the new class.
    std::lock_guard g(lock_);
    hostClasses_[name] = std::move(hooks);
  }
  ObjectModel::Definition meta;
  meta.name = "M_" + name;
  // define() accepts a metaclass only if it descends from the metaclass of the class's parent, so
  // this one starts from mWpAbstract to fit wpAbstract below.
  meta.parent = mWpAbstract();
  meta.major = 1;
  meta.minor = 2;
  meta.overrides = {
      {metaData_.wpclsQueryTitle, reinterpret_cast<omMethodProc>(hostTitle)},
      {metaData_.wpclsQueryDefaultView, reinterpret_cast<omMethodProc>(hostDefaultView)},
      {metaData_.wpclsQueryIconData, reinterpret_cast<omMethodProc>(hostIconData)}};
  omClass* metaclass = model_.define(meta, error);
  ObjectModel::Definition d;
  d.name = name;
  d.parent = wpAbstract();
  d.metaclass = metaclass;
  d.major = 1;
  d.minor = 2;
  d.overrides = {{objectData_.wpOpen, reinterpret_cast<omMethodProc>(hostOpen)}};
  // The metaclass is tested first: a null one in the definition would mean the parent's metaclass,
  // and the class would be built without the host procedures.
  if (!metaclass || !model_.define(d, error) ||
      !WinRegisterObjectClass(name.c_str(), kHostModule)) {
    // define() gives its own reason; a registration that answers 0 gives none.
    if (error.empty()) error = "cannot register " + name;
    std::lock_guard g(lock_);
    hostClasses_.erase(name);
    return false;
  }
  return true;
}

WPObject* Shell::wake(const ShellObject& record, std::string& error) {
  omClass* cls = loadClass(record.className, error);
  if (!cls) return nullptr;
  auto d = std::make_unique<DesktopObject>();
  d->cls = cls;
  d->handle = record.handle;
  d->title = record.title;
  d->objectId = record.objectId;
  d->location = record.location;
  d->setup = record.setup;
  DesktopObject* out = d.get();
  {
    std::lock_guard g(lock_);
    // Another thread may have woken the same handle while the class was loading. Its object wins,
    // and d is dropped before the model has heard of it.
    if (objects_.count(record.handle)) return objects_[record.handle].get();
    model_.addObject(out);
    objects_[record.handle] = std::move(d);
  }
  m_.log().add("shell", "woke " + std::to_string(int32_t(record.handle)) + " " + record.className +
                            " \"" + record.title + "\"");
  // Runs once the object is in both tables and lock_ is released, so the method can call back into
  // the shell and be found there.
  wpInitData(out);
  return out;
}

WPObject* Shell::object(HOBJECT handle, std::string& error) {
  {
    std::lock_guard g(lock_);
    auto it = objects_.find(handle);
    if (it != objects_.end()) return it->second.get();
  }
  ShellObject record;
  if (!findShellObject(m_, handle, record)) {
    error = "no object " + std::to_string(int32_t(handle));
    return nullptr;
  }
  return wake(record, error);
}

WPObject* Shell::objectById(const std::string& objectId, std::string& error) {
  {
    std::lock_guard g(lock_);
    // Objects without an id hold an empty one, so an empty request must not match the first of
    // them.
    for (auto& [h, d] : objects_)
      if (!objectId.empty() && d->objectId == objectId) return d.get();
  }
  ShellObject record;
  if (!findShellObjectById(m_, objectId, record)) {
    error = "no object " + objectId;
    return nullptr;
  }
  return wake(record, error);
}

// Ends an awake object and frees it; the stored record is left to the caller. The handle is copied
// first because erasing the entry destroys d.
void Shell::finish(DesktopObject* d) {
  HOBJECT handle = d->handle;
  // The views live on the window thread.
  onWindowThread([&] { wpClose(d); }, false);
  // The object is still in both tables here, and lock_ is not held while its method runs.
  wpUnInitData(d);
  std::lock_guard g(lock_);
  // The model forgets the address before the memory behind it is freed.
  model_.removeObject(d);
  objects_.erase(handle);
}

bool Shell::destroy(WPObject* object, std::string& error) {
  DesktopObject* d = data(object);
  if (!d) {
    error = "not a desktop object";
    return false;
  }
  // finish frees d, so the handle is saved for the store and the log.
  HOBJECT handle = d->handle;
  finish(d);
  bool erased = eraseShellObject(m_, handle);
  m_.log().add("shell", "destroyed " + std::to_string(int32_t(handle)));
  desktopChanged();
  // A missing record makes the answer false, but the awake object is gone all the same.
  if (!erased) error = "the store has no object " + std::to_string(int32_t(handle));
  return erased;
}

// A sleeping object is woken first, so that its class's wpUnInitData runs before the record goes.
bool Shell::destroyHandle(HOBJECT handle) {
  std::string error;
  if (WPObject* o = object(handle, error)) return destroy(o, error);
  // An object whose class cannot be had leaves only its record.
  bool erased = eraseShellObject(m_, handle);
  if (erased)
    m_.log().add("shell", "destroyed " + std::to_string(int32_t(handle)) + " (" + error + ")");
  return erased;
}

// Works from the caller's record and does not touch the store. An object that is not awake is
// woken just to be finished.
void Shell::retire(const ShellObject& record) {
  DesktopObject* d = nullptr;
  {
    std::lock_guard g(lock_);
    auto it = objects_.find(record.handle);
    if (it != objects_.end()) d = it->second.get();
  }
  std::string error;
  // A failed wake gives null, which data() passes on, so one test below covers both.
  if (!d) d = data(wake(record, error));
  if (!d) {
    m_.log().add("shell", "retired " + std::to_string(int32_t(record.handle)) + " (" + error + ")");
    return;
  }
  finish(d);
  m_.log().add("shell", "retired " + std::to_string(int32_t(record.handle)));
}

}  // namespace stelo
