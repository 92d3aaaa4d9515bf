// Verbs of the profiles: writing a value as a program would.
#include <string>

#include "host/machine/scenario_verbs.h"
#include "platform/prf.h"
#include "stelo/bytes.h"

namespace stelo {

namespace {

bool profile(VerbCall& c) {
  if (c.words.size() != 5 || c.words[0] != "write") return c.usage();
  std::string bytes;
  if (!fromHex(c.words[4], bytes)) return c.fail("bad hex " + c.words[4]);
  c.machine();
  HINI ini = PrfOpenProfile(0, c.words[1].c_str());
  if (!ini) {
    c.out << "error " << WinGetLastError(0) << "\n";
    return true;
  }
  BOOL32 ok = PrfWriteProfileData(ini, c.words[2].c_str(), c.words[3].c_str(), bytes.data(),
                                  ULONG(bytes.size()));
  ERRORID error = ok ? 0 : WinGetLastError(0);
  PrfCloseProfile(ini);
  if (ok)
    c.out << "written " << bytes.size() << " bytes\n";
  else
    c.out << "error " << error << "\n";
  return true;
}

constexpr Verb kVerbs[] = {
    {"profile", "profile write PATH APP KEY HEX",
     "writes the bytes HEX as the binary value of APP KEY in the profile at PATH; `written N "
     "bytes` or `error ID`",
     profile},
};

}  // namespace

std::span<const Verb> profileVerbs() { return kVerbs; }

}  // namespace stelo
