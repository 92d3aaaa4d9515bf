// Strings and pointers from module resources, system pointers, and the
// pointer's position and shape.
#include <algorithm>
#include <cstring>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"
#include "host/kernel/resources.h"
#include "host/win/winsys.h"
#include "platform/winres.h"

using stelo::WindowSystem;

namespace stelo {

// Loaded pointers get handles counting up from 0x00060001, apart from the system range at
// 0x00050000, so the two kinds can't be mixed up. Loading the same resource twice gives two
// handles, and each needs its own removal.
HPOINTER WindowSystem::addPointer(HMODULE module, ULONG id) {
  HPOINTER h = nextPointer_++;
  pointers_[h] = {module, id};
  return h;
}

// On false, module and id are left as the caller had them.
bool WindowSystem::pointerSource(HPOINTER pointer, HMODULE& module, ULONG& id) const {
  auto it = pointers_.find(pointer);
  if (it == pointers_.end()) return false;
  module = it->second.first;
  id = it->second.second;
  return true;
}

// System pointers have no entry in pointers_, so an attempt to remove one fails like an unknown
// handle.
bool WindowSystem::removePointer(HPOINTER pointer) {
  if (!pointers_.erase(pointer)) {
    fail(PMERR_INVALID_PARAMETER);
    return false;
  }
  // The shape in use must not keep naming a removed entry, so it falls back to the system arrow.
  if (pointerShape_ == pointer) pointerShape_ = 0x00050000u | ULONG(SPTR_ARROW);
  return true;
}

}  // namespace stelo

extern "C" {

LONG WinLoadString(HAB, HMODULE module, ULONG id, LONG length, PSZ buffer) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (!buffer || length <= 0) {
    ws.fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // Emptied before the lookup, so a missing resource still leaves the caller a terminated string.
  buffer[0] = 0;
  std::span<const uint8_t> bytes;
  if (!stelo::findResource(ws.kernel(), module, RT_STRING, id, bytes)) {
    ws.fail(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  // The string ends at its zero or at the resource's end, whichever comes
  // first; it is cut to the caller's room.
  size_t n = 0;
  while (n < bytes.size() && bytes[n] != 0) ++n;
  // length counts the closing zero: "Welcome" with length 5 is cut to "Welc" and answers 4. The
  // check above keeps length - 1 from going negative.
  n = std::min(n, size_t(length - 1));
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = 0;
  return LONG(n);
}

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL32) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (id < 1 || id > 32) {
    ws.fail(PMERR_INVALID_PARAMETER);
    return 0;
  }
  // The id sits in the low part, giving handles 0x00050001 to 0x00050020.
  return HPOINTER(0x00050000u | ULONG(id));
}

HPOINTER WinLoadPointer(HWND, HMODULE module, ULONG id) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  std::span<const uint8_t> bytes;
  // The size is tested before the two signature bytes are read. The image itself is not decoded
  // here; the handle just remembers its module and id.
  if (!stelo::findResource(ws.kernel(), module, RT_POINTER, id, bytes) || bytes.size() < 2 ||
      bytes[0] != 'B' || bytes[1] != 'M') {
    ws.fail(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  return ws.addPointer(module, id);
}

BOOL32 WinDestroyPointer(HPOINTER pointer) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.removePointer(pointer) ? TRUE : FALSE;
}

BOOL32 WinSetPointer(HWND, HPOINTER pointer) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  ws.setPointerShape(pointer);
  return TRUE;
}

HPOINTER WinQueryPointer(HWND) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  return ws.pointerShape();
}

BOOL32 WinQueryPointerPos(HWND, POINTL* point) {
  WindowSystem& ws = stelo::windowSystem();
  auto g = ws.gate();
  if (!point) return FALSE;
  *point = ws.pointerPos();
  return TRUE;
}

}  // extern "C"
