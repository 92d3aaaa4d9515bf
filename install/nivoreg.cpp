// NIVOREG: the registration library that the multimedia installer calls.
//
// The board entries name a board's settings-page provider in the
// multimedia setup profile; RegisterZephTv registers the TV class and puts
// the TV object on the desktop. The library keeps no state, has no
// initialisation routine and uses nothing of the language runtime but
// string copying. Exports and their ordinals: StelOrdinalNames below (and
// NIVOREG.def).
#include <cstring>

#include "platform/dos.h"
#include "platform/prf.h"
#include "platform/shell.h"
#include "platform/win.h"
#include "stelo/export.h"

namespace {

constexpr ULONG kPathSize = 100;
constexpr char kApplication[] = "STPM_SettingsPage:12";

// Builds MMBASE without its last character (the trailing separator) and
// then the tail. False when MMBASE is unset or empty, or when the path would
// not fit the buffer: nothing may be written or registered then.
bool mmbasePath(char (&path)[kPathSize], const char* tail) {
  PCSZ base = nullptr;
  if (DosScanEnv("MMBASE", &base) != NO_ERROR || !base || !*base) return false;
  size_t keep = std::strlen(base) - 1;
  size_t tailLength = std::strlen(tail);
  if (keep + tailLength + 1 > kPathSize) return false;
  std::memcpy(path, base, keep);
  std::memcpy(path + keep, tail, tailLength + 1);
  return true;
}

// One board entry: enters key = value under the setup profile's settings
// page application and returns the result of releasing the anchor block.
// Without a usable MMBASE nothing is done and the result is FALSE.
BOOL32 enterSettingsPage(const char* key, const char* value, bool beepWithoutAnchor) {
  char path[kPathSize];
  if (!mmbasePath(path, "\\RUMO.INI")) return 0;
  HAB hab = WinInitialize(0);
  if (hab == NULLHANDLE && beepWithoutAnchor) DosBeep(200, 600);
  HINI ini = PrfOpenProfile(hab, path);
  if (ini != NULLHANDLE) {
    PrfWriteProfileString(ini, kApplication, key, value);
    PrfCloseProfile(ini);
  }
  return WinTerminate(hab);
}

}  // namespace

// The exports by ordinal, as the platform's loader asks for them.
STELO_EXPORT const char* const StelOrdinalNames[] = {
    "VantaDLLEntry", "CorvoDLLEntry", "RegisterZephTv", "SolstrandDLLEntry", nullptr};

STELO_EXPORT BOOL32 VantaDLLEntry(USHORT, ULONG) {
  return enterSettingsPage("VantaPage", "VANTANB,InsertPage", false);
}

STELO_EXPORT BOOL32 CorvoDLLEntry(USHORT, ULONG) {
  return enterSettingsPage("CorvoPage", "CORVONB,InsertPage", true);
}

STELO_EXPORT HOBJECT RegisterZephTv(USHORT, ULONG) {
  char path[kPathSize];
  if (!mmbasePath(path, "\\DLL\\NIVO.DLL")) return 0;
  WinRegisterObjectClass("wpTelevision", path);
  return WinCreateObject("wpTelevision", "ZephTv", "TITLE=ZephTv;OBJECTID=<WP_TV>;NODELETE=NO;R",
                         "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
}

STELO_EXPORT BOOL32 SolstrandDLLEntry(USHORT, ULONG) {
  return enterSettingsPage("SolstrandPage", "SOLSTNB,InsertPage", true);
}
