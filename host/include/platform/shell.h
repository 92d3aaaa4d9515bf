// The desktop shell's programming interface as programs and libraries call
// it: the class registry and the objects. Values of the constants are the
// host's own; the names follow the platform.
#pragma once
#include <cstdint>

#include "platform/dos.h"
#include "platform/win.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HOBJECT;

// What WinCreateObject does when an object with the setup string's OBJECTID
// exists already.
enum {
  CO_FAILIFEXISTS = 0,
  CO_REPLACEIFEXISTS = 1,
  CO_UPDATEIFEXISTS = 2,
};

// Registers (or re-registers) a class by name with its module's platform
// path. The module is loaded when the class is first used.
BOOL32 WinRegisterObjectClass(PCSZ className, PCSZ moduleName);
BOOL32 WinDeregisterObjectClass(PCSZ className);

// Creates an object of a registered class in a location: "<WP_DESKTOP>", the
// OBJECTID of another object, or the platform path of a folder. The setup
// string is "KEY=VALUE" pairs separated by ";"; its OBJECTID names the
// object. Returns the object's handle (never 0), or 0 on failure.
HOBJECT WinCreateObject(PCSZ className, PCSZ title, PCSZ setupString, PCSZ location, ULONG options);
// The handle of the object with the OBJECTID, or 0.
HOBJECT WinQueryObject(PCSZ objectId);
BOOL32 WinDestroyObject(HOBJECT object);

#ifdef __cplusplus
}
#endif
