// SCRUBINI: removes the settings-page entry of the older Solstrand driver
// from the multimedia setup profile. No arguments, no window, no output;
// the exit code is always 0.
#include <cstring>

#include "platform/dos.h"
#include "platform/prf.h"
#include "platform/win.h"

namespace {

// The program's description, as the module records it: an ELF note of the
// owner "STELO", type 1, whose text is the description with its NUL.
#define SCRUBINI_DESCRIPTION "Cleanup Old Tolvarine Solstrand (VIDTOLV.SYS) settings"
static_assert(sizeof SCRUBINI_DESCRIPTION == 55);
asm(".pushsection .note.stelo.description, \"a\", @note\n"
    ".balign 4\n"
    ".long 6\n"    // owner size, with its NUL
    ".long 55\n"   // description size, with its NUL
    ".long 1\n"    // type
    ".asciz \"STELO\"\n"
    ".balign 4\n"
    ".asciz \"" SCRUBINI_DESCRIPTION "\"\n"
    ".balign 4\n"
    ".popsection\n");

constexpr ULONG kPathSize = 100;

}  // namespace

int main() {
  PCSZ base = nullptr;
  if (DosScanEnv("MMBASE", &base) != NO_ERROR || !base || !*base) return 0;
  // MMBASE without its trailing separator, then the profile's name; a value
  // too long for the buffer leaves everything as it is.
  constexpr char kTail[] = "\\RUMO.INI";
  size_t keep = std::strlen(base) - 1;
  if (keep + sizeof kTail > kPathSize) return 0;
  char path[kPathSize];
  std::memcpy(path, base, keep);
  std::memcpy(path + keep, kTail, sizeof kTail);

  HAB hab = WinInitialize(0);
  HINI ini = PrfOpenProfile(hab, path);
  if (ini != NULLHANDLE) {
    PrfWriteProfileString(ini, "STPM_SettingsPage:12", "KVD_SetupPage", nullptr);
    PrfCloseProfile(ini);
  }
  WinTerminate(hab);
  return 0;
}
