// Verbs of the profiles: writing and reading a value as a program would.
#include <cstdint>
#include <string>
#include <vector>

#include "host/machine/scenario_verbs.h"
#include "platform/prf.h"
#include "stelo/bytes.h"

namespace stelo {

namespace {

// profile read PATH APP KEY: "value N bytes HEX", "no value", or "error ID".
bool readValue(VerbCall& c) {
  // The profile calls below take no machine argument, so the machine must exist before the first
  // of them.
  c.machine();
  HINI ini = PrfOpenProfile(0, c.words[1].c_str());
  if (!ini) {
    // A profile that does not open is a result to print, not a failure of the line.
    c.out << "error " << WinGetLastError(0) << "\n";
    return true;
  }
  const char* app = c.words[2].c_str();
  const char* key = c.words[3].c_str();
  ULONG size = 0;
  std::vector<uint8_t> bytes;
  // Two steps: the first query gives the size for the buffer, the second fills it.
  bool found = PrfQueryProfileSize(ini, app, key, &size);
  if (found) {
    bytes.resize(size);
    // A value of zero bytes counts as found and skips the read, as there is no buffer to fill; it
    // prints `value 0 bytes`, distinct from `no value`.
    found = size == 0 || PrfQueryProfileData(ini, app, key, bytes.data(), &size);
    // The read may have changed `size`, so the buffer is cut to what it reports.
    bytes.resize(size);
  }
  PrfCloseProfile(ini);
  if (found)
    c.out << "value " << bytes.size() << " bytes " << toHex(bytes) << "\n";
  else
    c.out << "no value\n";
  return true;
}

bool profile(VerbCall& c) {
  if (c.words.size() == 4 && c.words[0] == "read") return readValue(c);
  if (c.words.size() != 5 || c.words[0] != "write") return c.usage();
  std::string bytes;
  // The hex is checked before the profile is opened, so a bad line touches no profile.
  if (!fromHex(c.words[4], bytes)) return c.fail("bad hex " + c.words[4]);
  c.machine();
  HINI ini = PrfOpenProfile(0, c.words[1].c_str());
  if (!ini) {
    c.out << "error " << WinGetLastError(0) << "\n";
    return true;
  }
  BOOL32 ok = PrfWriteProfileData(ini, c.words[2].c_str(), c.words[3].c_str(), bytes.data(),
                                  ULONG(bytes.size()));
  // The error is fetched before the profile is closed, since the close is a call of its own and
  // could replace the last error.
  ERRORID error = ok ? 0 : WinGetLastError(0);
  PrfCloseProfile(ini);
  if (ok)
    c.out << "written " << bytes.size() << " bytes\n";
  else
    c.out << "error " << error << "\n";
  return true;
}

constexpr Verb kVerbs[] = {
    {"profile", "profile write PATH APP KEY HEX | read PATH APP KEY",
     "`write` writes the bytes HEX as the binary value of APP KEY in the profile at PATH: "
     "`written N bytes` or `error ID`; `read` prints it: `value N bytes HEX`, `no value` or "
     "`error ID`",
     profile},
};

}  // namespace

std::span<const Verb> profileVerbs() { return kVerbs; }

}  // namespace stelo
