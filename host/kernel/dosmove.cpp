#include "host/kernel/dos.h"

#include <filesystem>
#include <system_error>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"

extern "C" APIRET DosMove(PCSZ oldName, PCSZ newName) {
  if (!oldName || !newName) return ERROR_INVALID_PARAMETER;
  stelo::Machine& m = stelo::Machine::current();
  m.log().add("kernel", std::string("DosMove ") + oldName + " -> " + newName);
  if (uint32_t rc = m.faults().check("kernel.DosMove")) return rc;
  stelo::FileSystem& files = m.kernel().files();
  stelo::FileSystem::Resolved from, to;
  if (uint32_t rc = files.resolve(oldName, from)) return rc;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  if (uint32_t rc = files.resolve(newName, to)) return rc;
  if (to.directory) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  std::filesystem::rename(from.host, to.host, ec);
  return ec ? ERROR_ACCESS_DENIED : NO_ERROR;
}
