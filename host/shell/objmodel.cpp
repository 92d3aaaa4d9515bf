// The object model runtime (see objmodel.h) and its platform calls.
#include "host/shell/objmodel.h"

#include <cstdarg>
#include <cstdio>

#include "host/base/machine_base.h"

namespace stelo {

namespace {

// Version 1.2 serves requests for 1.0, 1.1 and 1.2, but not for 1.3 or 2.0.
bool serves(ULONG haveMajor, ULONG haveMinor, ULONG major, ULONG minor) {
  if (major == 0 && minor == 0) return true;
  return haveMajor == major && haveMinor >= minor;
}

std::string version(ULONG major, ULONG minor) {
  return std::to_string(major) + "." + std::to_string(minor);
}

}  // namespace

// The two roots point at each other, so both are allocated before either is filled in. idLocked
// runs without the lock, as no other thread can have the model yet.
ObjectModel::ObjectModel(MachineBase& m) : m_(m) {
  auto object = std::make_unique<omClassStruct>();
  auto meta = std::make_unique<omClassStruct>();
  object->name = "OMObject";
  object->id = idLocked(object->name);
  object->major = 1;
  object->cls = meta.get();
  meta->name = "OMClass";
  meta->id = idLocked(meta->name);
  meta->major = 1;
  meta->parent = object.get();
  meta->parentTabs.parents = {object.get()};
  // Set by hand only here; define() copies the flag from the parent, so every class derived from
  // OMClass is a metaclass too.
  meta->metaclass = true;
  meta->cls = meta.get();
  // The plain pointers are taken before the owners move into classes_.
  root_ = object.get();
  rootMeta_ = meta.get();
  objects_.insert(root_);
  objects_.insert(rootMeta_);
  classes_.push_back(std::move(object));
  classes_.push_back(std::move(meta));
}

ObjectModel::~ObjectModel() = default;

// The caller holds lock_. Ids count from 1 and 0 stands for no name: the constructor gives
// OMObject 1 and OMClass 2. Class names and method tokens share this one numbering, and a name
// keeps its id.
omId ObjectModel::idLocked(std::string_view name) {
  if (name.empty()) return 0;
  auto it = ids_.find(std::string(name));
  if (it != ids_.end()) return it->second;
  names_.emplace_back(name);
  omId id = omId(names_.size());
  ids_.emplace(names_.back(), id);
  return id;
}

omId ObjectModel::id(std::string_view name) {
  std::lock_guard g(lock_);
  return idLocked(name);
}

const char* ObjectModel::name(omId id) const {
  std::lock_guard g(lock_);
  if (id == 0 || id > names_.size()) return nullptr;
  return names_[id - 1].c_str();
}

void ObjectModel::refuse(const std::string& what, const std::string& why) {
  m_.log().add("classes", "refused " + what + ": " + why);
}

omClass* ObjectModel::findLocked(std::string_view name) const {
  for (auto& c : classes_)
    if (c->name == name) return c.get();
  return nullptr;
}

omClass* ObjectModel::find(std::string_view name) const {
  std::lock_guard g(lock_);
  return findLocked(name);
}

// Takes the lock twice in turn, inside name() and inside find(), since the mutex cannot be taken
// again by its holder. The id of a method has a name but no class, and gives null.
omClass* ObjectModel::find(omId classId) const {
  const char* n = name(classId);
  return n ? find(n) : nullptr;
}

std::vector<omClass*> ObjectModel::classes() const {
  std::lock_guard g(lock_);
  std::vector<omClass*> out;
  for (auto& c : classes_) out.push_back(c.get());
  return out;
}

// A class descends from itself. No lock is taken, so define() can call this while holding it;
// parent links are set before a class is published.
bool ObjectModel::descends(const omClass* cls, const omClass* ancestor) {
  for (const omClass* c = cls; c; c = c->parent)
    if (c == ancestor) return true;
  return false;
}

bool ObjectModel::versionServes(const omClass* cls, ULONG major, ULONG minor) {
  return serves(cls->major, cls->minor, major, minor);
}

// The error must come in empty, as it also marks failure between the steps. The name check and the
// final insertion happen under one lock, so two threads cannot both define the same name.
omClass* ObjectModel::define(const Definition& d, std::string& error) {
  std::unique_lock g(lock_);
  if (d.name.empty()) {
    error = "no class name";
  } else if (findLocked(d.name)) {
    error = "a class " + d.name + " exists already";
  } else if (!d.parent || !objects_.count(d.parent) || d.parent->cls == nullptr) {
    error = "no parent class";
  } else if (d.metaclass && (!objects_.count(d.metaclass) || !d.metaclass->metaclass)) {
    // Without this rule the new class object could lack class methods that the parent's class
    // object answers.
    error = "the metaclass is not a metaclass";
  } else if (d.metaclass && !descends(d.metaclass, d.parent->cls)) {
    error = "the metaclass " + d.metaclass->name +
            " does not descend from the parent's metaclass " + d.parent->cls->name;
  }
  if (!error.empty()) {
    // The lock is released before the refusal is logged.
    g.unlock();
    refuse(d.name.empty() ? std::string("a class") : d.name, error);
    return nullptr;
  }
  auto c = std::make_unique<omClassStruct>();
  c->name = d.name;
  c->id = idLocked(d.name);
  c->major = d.major;
  c->minor = d.minor;
  c->parent = d.parent;
  c->parentTabs.parents = {d.parent};
  // The parent's whole table is copied, so a lookup needs just one table and never climbs the
  // parents.
  c->methods = d.parent->methods;
  c->metaclass = d.parent->metaclass;
  c->cls = d.metaclass ? d.metaclass : d.parent->cls;
  for (auto& [method, proc] : d.introduces) {
    // The class's own name is part of the token: "Folder::open" and "File::open" are two methods,
    // and only an override replaces an inherited procedure.
    omMToken token = idLocked(d.name + "::" + method);
    if (c->methods.count(token) || !proc) {
      error = "method " + method + (proc ? " is introduced twice" : " has no procedure");
      break;
    }
    c->methods[token] = proc;
  }
  // Comes after the introductions, so a class may also override what it has just introduced. The
  // token must already be in the table; an override never adds a method.
  for (auto& [token, proc] : d.overrides) {
    if (!error.empty()) break;
    // The token may be any number, so it is checked before names_ is read; one never given, such
    // as 900, is shown as "#900". Calling name() here would lock the mutex a second time.
    std::string method =
        token && token <= names_.size() ? names_[token - 1] : "#" + std::to_string(token);
    if (!c->methods.count(token))
      error = "overrides " + method + ", which " + d.parent->name + " does not have";
    else if (!proc)
      error = "the override of " + method + " has no procedure";
    else
      c->methods[token] = proc;
  }
  // Nothing is published yet, so a refusal only drops c. Ids given on the way stay given.
  if (!error.empty()) {
    g.unlock();
    refuse(d.name, error);
    return nullptr;
  }
  omClass* out = c.get();
  objects_.insert(out);
  classes_.push_back(std::move(c));
  g.unlock();
  m_.log().add("classes", "built " + d.name + " " + version(d.major, d.minor) + " parent " +
                              d.parent->name + " metaclass " + out->cls->name + " introduces " +
                              std::to_string(d.introduces.size()) + " overrides " +
                              std::to_string(d.overrides.size()));
  return out;
}

// Checks the static information, then hands back a class that exists already or turns the
// information into a Definition for define(). The inheritVars argument is not used.
omClass* ObjectModel::build(ULONG, omStaticClassInfo* info, ULONG major, ULONG minor) {
  if (!info) {
    refuse("a class", "no static class information");
    return nullptr;
  }
  const char* className = name(info->classId);
  std::string what = className ? className : "a class";
  // The first test that fails gives the reason. The pointers read further down (parents,
  // overrides, cds and ccds) are all tested here first.
  std::string why;
  if (!className)
    why = "no class name";
  else if (info->layoutVersion != OM_STATIC_CLASS_INFO_LAYOUT)
    why = "layout version " + std::to_string(info->layoutVersion);
  else if (info->numStaticMethods || info->numNonInternalData || info->numProcMethods ||
           info->numVarargsFuncs || info->instanceDataSize || info->staticMethods)
    why = "introduces methods or data of its own";
  else if (info->numParents != 1 || !info->parents)
    why = std::to_string(info->numParents) + " parents";
  else if (info->numStaticOverrides && !info->overrides)
    why = "no override table";
  else if (!info->cds || !info->ccds)
    why = "no class data records";
  if (!why.empty()) {
    refuse(what, why);
    return nullptr;
  }
  m_.log().add("classes", "build " + what + " " + version(info->majorVersion, info->minorVersion) +
                              " for " + version(major, minor));
  // Building a class again gives the same class object, provided its version serves the request: a
  // class built as 1.2 is refused to a caller who asks for 1.3. The caller's records are filled in
  // either way a class is returned.
  if (omClass* existing = find(className)) {
    if (!versionServes(existing, major, minor)) {
      refuse(what, "version " + version(existing->major, existing->minor) + " does not serve " +
                       version(major, minor));
      return nullptr;
    }
    info->cds->classObject = existing;
    // parentResolve recognises a class by this very address, so it must point into the class
    // itself and not at a copy.
    info->ccds->parentMtab = &existing->parentTabs;
    return existing;
  }
  Definition d;
  d.name = className;
  d.major = info->majorVersion;
  d.minor = info->minorVersion;
  // The parent has to be built before its child; nothing here builds it on demand.
  d.parent = find(info->parents[0]);
  const char* parentName = name(info->parents[0]);
  if (!d.parent) {
    refuse(what,
           std::string("the parent ") + (parentName ? parentName : "(no name)") + " is not built");
    return nullptr;
  }
  // With 0 the metaclass stays null and define() takes the parent's.
  if (info->explicitMetaId) {
    d.metaclass = find(info->explicitMetaId);
    if (!d.metaclass) {
      const char* metaName = name(info->explicitMetaId);
      refuse(what,
             std::string("the metaclass ") + (metaName ? metaName : "(no name)") + " is not built");
      return nullptr;
    }
  }
  // Tested before define(), because a class once defined is not taken back.
  if (!serves(d.major, d.minor, major, minor)) {
    refuse(what,
           "version " + version(d.major, d.minor) + " does not serve " + version(major, minor));
    return nullptr;
  }
  for (ULONG i = 0; i < info->numStaticOverrides; ++i)
    d.overrides.emplace_back(info->overrides[i].methodId, info->overrides[i].method);
  std::string error;
  omClass* c = define(d, error);
  // define() has already logged the refusal with its reason.
  if (!c) return nullptr;
  info->cds->classObject = c;
  info->ccds->parentMtab = &c->parentTabs;
  return c;
}

// Inherited procedures are in the class's own table, so a miss means that no ancestor has the
// method either. The table is read without the lock, which relies on it not changing after
// define().
omMethodProc ObjectModel::lookup(const omClass* cls, omMToken token) {
  if (!cls) return nullptr;
  auto it = cls->methods.find(token);
  return it == cls->methods.end() ? nullptr : it->second;
}

// Finds the class whose parentTabs lies at the given address, then looks the method up in the
// chosen parent's table. An unknown address is only compared, never read, and gives null.
omMethodProc ObjectModel::parentResolve(omMethodTabs tabs, ULONG parentNum, omMToken token) {
  const omClass* owner = nullptr;
  {
    std::lock_guard g(lock_);
    for (auto& c : classes_)
      if (&c->parentTabs == tabs) owner = c.get();
  }
  // name() takes the lock itself, so the block above has to release it first.
  const char* method = name(token);
  std::string what = std::string(owner ? owner->name : "(no class)") + " parent " +
                     std::to_string(parentNum) + " " + (method ? method : "(no method)");
  omMethodProc proc = nullptr;
  // Parents count from 1. The lower bound keeps 0 from wrapping round in parentNum - 1, and as
  // define() records a single parent, 2 and above give null.
  if (owner && parentNum >= 1 && parentNum <= owner->parentTabs.parents.size())
    proc = lookup(owner->parentTabs.parents[parentNum - 1], token);
  // Counted for the owner even when the parent has no such method.
  if (owner) {
    std::lock_guard g(lock_);
    ++resolutions_[owner->name];
  }
  m_.log().add("classes", "resolve " + what + (proc ? "" : " -> none"));
  return proc;
}

size_t ObjectModel::parentResolutions(std::string_view className) const {
  std::lock_guard g(lock_);
  // A find, so that asking about a class with no resolutions does not add an entry for it.
  auto it = resolutions_.find(std::string(className));
  return it == resolutions_.end() ? 0 : it->second;
}

// The model does not own the object; whoever adds it must remove it before freeing it.
void ObjectModel::addObject(omObject* object) {
  std::lock_guard g(lock_);
  objects_.insert(object);
}

void ObjectModel::removeObject(omObject* object) {
  std::lock_guard g(lock_);
  objects_.erase(object);
}

// The address is compared and not read, so it may be any pointer. Classes count as objects too.
bool ObjectModel::isObject(const void* p) const {
  std::lock_guard g(lock_);
  return p && objects_.count(p);
}

// The set turns away unknown addresses first; the list then tells classes from plain instances.
bool ObjectModel::isClass(const void* p) const {
  std::lock_guard g(lock_);
  if (!p || !objects_.count(p)) return false;
  for (auto& c : classes_)
    if (c.get() == p) return true;
  return false;
}

void ObjectModel::print(std::string text) { m_.log().add("om", std::move(text)); }

}  // namespace stelo

using stelo::ObjectModel;

namespace {
// Looked up afresh at each call, since every model has its own ids and classes: an id from one
// machine means nothing on another.
ObjectModel& model() { return stelo::MachineBase::current().service<ObjectModel>(); }
}  // namespace

extern "C" omId omIdFromString(PCSZ name) { return name ? model().id(name) : 0; }

extern "C" PCSZ omStringFromId(omId id) { return model().name(id); }

extern "C" omClass* omBuildClass(ULONG inheritVars, omStaticClassInfo* info, ULONG majorVersion,
                                 ULONG minorVersion) {
  return model().build(inheritVars, info, majorVersion, minorVersion);
}

extern "C" omMethodProc omParentNumResolve(omMethodTabs parentMtab, ULONG parentNum,
                                           omMToken token) {
  return model().parentResolve(parentMtab, parentNum, token);
}

// The object is read only once the model knows it. For a class object cls is the metaclass, so the
// same call resolves class methods.
extern "C" omMethodProc omResolve(omObject* object, omMToken token) {
  if (!model().isObject(object)) return nullptr;
  return ObjectModel::lookup(object->cls, token);
}

extern "C" omClass* omGetClass(omObject* object) {
  return model().isObject(object) ? object->cls : nullptr;
}

extern "C" PCSZ omGetClassName(omClass* cls) {
  return model().isClass(cls) ? cls->name.c_str() : nullptr;
}

extern "C" omClass* omGetParent(omClass* cls) {
  return model().isClass(cls) ? cls->parent : nullptr;
}

// Both pointers must be known classes before the parent chain is walked. A class counts as its own
// descendant.
extern "C" BOOL32 omDescendsFrom(omClass* cls, omClass* ancestor) {
  ObjectModel& om = model();
  return om.isClass(cls) && om.isClass(ancestor) && ObjectModel::descends(cls, ancestor);
}

// Either output may be null. Neither is written when the answer is 0.
extern "C" BOOL32 omGetVersion(omClass* cls, ULONG* majorVersion, ULONG* minorVersion) {
  if (!model().isClass(cls)) return 0;
  if (majorVersion) *majorVersion = cls->major;
  if (minorVersion) *minorVersion = cls->minor;
  return 1;
}

extern "C" omClass* omFindClass(omId classId) { return model().find(classId); }

extern "C" LONG omTraceLevel(void) { return model().traceLevel(); }

// Formats twice, first to measure and then to write. Returns the length of the text, or 0 for a
// null format or a formatting error; an empty text is not printed.
extern "C" int omPrintf(PCSZ format, ...) {
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so the second needs a copy made beforehand.
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (n > 0) {
    // One extra place is for the terminator that vsnprintf writes. For "%d" with 42, n is 2, the
    // buffer 3, and the text is cut back to 2.
    text.resize(size_t(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(size_t(n));
  }
  va_end(again);
  if (n > 0) model().print(std::move(text));
  return n < 0 ? 0 : n;
}
