/*
 * Resolves both platform names to host paths, then lets one host rename do the move, with every
 * rename error answered as ERROR_ACCESS_DENIED.
 */
#include "platform/dos.h"

#include <filesystem>
#include <system_error>

#include "host/base/machine_base.h"
#include "host/kernel/kernel.h"

extern "C" APIRET DosMove(PCSZ oldName, PCSZ newName) {
  if (!oldName || !newName) return ERROR_INVALID_PARAMETER;
  stelo::MachineBase& m = stelo::MachineBase::current();
  m.log().add("kernel", std::string("DosMove ") + oldName + " -> " + newName);
  if (uint32_t rc = m.faults().check("kernel.DosMove")) return rc;
  stelo::FileSystem& files = m.service<stelo::Kernel>().files();
  stelo::FileSystem::Resolved from, to;
  if (uint32_t rc = files.resolve(oldName, from)) return rc;
  if (!from.exists) return ERROR_FILE_NOT_FOUND;
  // A new name not there yet resolves too, but its folder must exist.
  if (uint32_t rc = files.resolve(newName, to)) return rc;
  if (to.directory) return ERROR_ACCESS_DENIED;
  std::error_code ec;
  std::filesystem::rename(from.host, to.host, ec);
  return ec ? ERROR_ACCESS_DENIED : NO_ERROR;
}
