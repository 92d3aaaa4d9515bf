// What the interface library sent to the driver and what came back, for
// host code and tests. The library keeps one record per request of the
// current machine, in order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace stelo {

class MachineBase;

struct VcaiRequest {
  std::string call;                 // the _Vcai function that sent it
  uint8_t function = 0;             // IOCtl function (category 0x8C)
  std::vector<uint8_t> paramSent, dataSent;      // packets as sent
  std::vector<uint8_t> paramReply, dataReply;    // packets after the request
  APIRET rc = 0;                    // DosDevIOCtl's return code
  uint16_t status = 0;              // the driver's status word (0 when nothing was sent)
};

// The library's state on a machine (a service the machine wires).
struct VcaiLibrary {
  std::vector<HFILE> devices;  // handle k -> the open device (0 once closed)
  int current = -1;
  std::vector<VcaiRequest> requests;
  std::string lastCall;
  // What _VcaiDllVersionQuery answers (a test may stand in an older library).
  uint16_t version = 0x0307;
};

// The requests of the current machine since the last clear.
const std::vector<VcaiRequest>& vcaiRequests(MachineBase& m);
void vcaiClearRequests(MachineBase& m);
// The status word of the last request (0 when the last call sent none).
uint16_t vcaiLastStatus(MachineBase& m);
// Call name and result of the last _Vcai call, whether or not it reached the driver.
std::string vcaiLastCall(MachineBase& m);

}  // namespace stelo
