// The profile functions as programs and libraries call them. A profile is a
// file of applications, each holding keys with string or binary values; the
// file's format is described in host/prf/store.h. Values of the constants
// are the host's own; the names follow the platform.
#pragma once
#include <cstdint>

#include "platform/dos.h"
#include "platform/win.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HINI;
typedef int32_t LONG;

// Standing profiles: the user profile (also handle 0) and the system profile.
enum : uint32_t {
  HINI_PROFILE = 0x00000000u,
  HINI_USERPROFILE = 0xFFFFFFFFu,
  HINI_SYSTEMPROFILE = 0xFFFFFFFEu,
};

// Opens the profile at a platform path; its folder must exist, the file need
// not (it is created by the first write). A file that is not a well-formed
// profile is refused: NULLHANDLE, and WinGetLastError gives
// PMERR_INI_FILE_CORRUPT. The anchor block is not examined.
HINI PrfOpenProfile(HAB hab, PCSZ fileName);
BOOL32 PrfCloseProfile(HINI ini);

// Writes a string (value NULL deletes the key) or binary data (value NULL
// deletes the key); key NULL deletes the whole application. Each write
// replaces the file atomically. TRUE on success, also for a deletion that
// finds nothing to delete.
BOOL32 PrfWriteProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ value);
BOOL32 PrfWriteProfileData(HINI ini, PCSZ app, PCSZ key, const void* value, ULONG length);

// Copies the value (or, when the key is missing, the default) as a
// terminated string of at most bufferMax bytes; returns the bytes copied
// with the terminator, 0 when there is neither.
ULONG PrfQueryProfileString(HINI ini, PCSZ app, PCSZ key, PCSZ defaultValue, PVOID buffer,
                            ULONG bufferMax);
// Copies at most *length bytes of the value and sets *length to the count.
// FALSE when the key is missing.
BOOL32 PrfQueryProfileData(HINI ini, PCSZ app, PCSZ key, PVOID buffer, ULONG* length);
// The size of the value. FALSE when the key is missing.
BOOL32 PrfQueryProfileSize(HINI ini, PCSZ app, PCSZ key, ULONG* length);
// The stored text read as a decimal integer (optional sign, digits up to the
// first other character, 0 without digits, limited to the LONG range); the
// default when the key is missing.
LONG PrfQueryProfileInt(HINI ini, PCSZ app, PCSZ key, LONG defaultValue);

// Enumeration: with app NULL the query functions return the names of the
// applications, with key NULL the names of the application's keys: each
// name terminated, the list ended by one more NUL (a list with no names is a
// single NUL). PrfQueryProfileSize gives the list's size.

#ifdef __cplusplus
}
#endif
