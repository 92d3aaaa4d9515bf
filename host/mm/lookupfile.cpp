#include "host/mm/lookupfile.h"

#include <fstream>
#include <string>
#include <vector>

#include "codec/ultimotion/colour.h"
#include "host/kernel/kernel.h"
#include "host/machine/machine.h"

namespace stelo {

uint32_t writeLookupFile(Machine& m, std::string_view platformBase, const uint8_t* data, size_t size) {
  std::string base(platformBase);
  if (base.empty()) {
    const char* mmbase = m.kernel().env("MMBASE");
    if (!mmbase) return ERROR_ENVVAR_NOT_FOUND;
    base = mmbase;
    base = base.substr(0, base.find(';'));
  }
  if (!base.empty() && base.back() == '\\') base.pop_back();
  if (base.empty()) return ERROR_ENVVAR_NOT_FOUND;
  if (uint32_t rc = m.kernel().files().makeDirectories(base)) return rc;
  FileSystem::Resolved target;
  if (uint32_t rc = m.kernel().files().resolve(base + "\\" + ultimotion::kLookupFileName, target))
    return rc;
  std::ofstream out(target.host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  out.close();
  if (!out) return ERROR_WRITE_PROTECT;
  m.log().add("mm", "lookup file written to " + base + "\\" + ultimotion::kLookupFileName);
  return NO_ERROR;
}

uint32_t installLookupFile(Machine& m, std::string_view platformBase) {
  std::vector<uint8_t> bytes(ultimotion::kLookupFileBytes);
  ultimotion::buildLookupFile(bytes.data());
  return writeLookupFile(m, platformBase, bytes.data(), bytes.size());
}

}  // namespace stelo
