// A test extension library of the notebook, built twice (as NBEXTA and
// NBEXTB) and placed under MMBASE\DLL with the names the notebook looks for.
// Its add_pages appends a line to C:\EXTCALLS.TXT: its name, the logical
// device name of the page-insertion record and how many pages the notebook
// holds at the call; it answers 0 when the environment variable
// <NAME>_RESULT is "0", else 1.
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/winctl.h"
#include "stelo/export.h"

#ifndef EXTENSION_NAME
#error "EXTENSION_NAME names the build"
#endif

namespace {

uint32_t Word(const void* record, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, static_cast<const uint8_t*>(record) + at, sizeof v);
  return v;
}

void Append(const char* line) {
  HFILE file = 0;
  ULONG action = 0;
  if (DosOpen("C:\\EXTCALLS.TXT", &file, &action, 0, FILE_NORMAL,
              OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
              OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr) != NO_ERROR)
    return;
  ULONG position = 0, written = 0;
  DosSetFilePtr(file, 0, FILE_END, &position);
  DosWrite(file, line, ULONG(std::strlen(line)), &written);
  DosClose(file);
}

}  // namespace

STELO_EXPORT ULONG add_pages(void* instance, void* record) {
  if (!instance || !record) return 0;
  const HWND notebook = Word(record, 4);
  const char* device = reinterpret_cast<const char*>(uintptr_t(Word(record, 10)));
  const ULONG pages = ULONG(WinSendMsg(notebook, BKM_QUERYPAGECOUNT, 0, 0));
  char line[160];
  std::snprintf(line, sizeof line, "%s add_pages %s pages %lu\n", EXTENSION_NAME,
                device ? device : "(none)", static_cast<unsigned long>(pages));
  Append(line);
  PCSZ result = nullptr;
  if (DosScanEnv(EXTENSION_NAME "_RESULT", &result) == NO_ERROR && result && result[0] == '0')
    return 0;
  return 1;
}
