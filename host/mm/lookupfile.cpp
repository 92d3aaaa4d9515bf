#include "host/mm/lookupfile.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"

namespace stelo {
namespace {

// The folder the file goes to: the one given, else MMBASE up to its first ';'.
uint32_t baseFolder(MachineBase& m, std::string_view platformBase, std::string& base) {
  base = std::string(platformBase);
  if (base.empty()) {
    const char* mmbase = m.service<Kernel>().env("MMBASE");
    if (!mmbase) return ERROR_ENVVAR_NOT_FOUND;
    base = mmbase;
    base = base.substr(0, base.find(';'));
  }
  if (!base.empty() && base.back() == '\\') base.pop_back();
  return base.empty() ? uint32_t(ERROR_ENVVAR_NOT_FOUND) : uint32_t(NO_ERROR);
}

}  // namespace

uint32_t writeLookupFile(MachineBase& m, std::string_view platformBase, const uint8_t* data,
                         size_t size) {
  std::string base;
  if (uint32_t rc = baseFolder(m, platformBase, base)) return rc;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (uint32_t rc = m.service<Kernel>().files().writeFile(base + "\\" + kLookupFileName, bytes))
    return rc;
  m.log().add("mm", "lookup file written to " + base + "\\" + kLookupFileName);
  return NO_ERROR;
}

uint32_t installLookupFile(MachineBase& m, std::string_view platformBase) {
  std::string base;
  if (uint32_t rc = baseFolder(m, platformBase, base)) return rc;
  // The build generates the file with the tool (tools/lutgen) and keeps it
  // beside the built modules, as an installation medium would carry it.
  std::ifstream in(Kernel::moduleDirectory() / kLookupFileName, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() != kLookupFileBytes) return ERROR_FILE_NOT_FOUND;
  return writeLookupFile(m, base, bytes.data(), bytes.size());
}

}  // namespace stelo
