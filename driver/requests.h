// The request interface: generic IOCtls of category 0x8C, the private
// commands inside function 0x79 (their codes and records are the protocol's,
// platform/vca.h), and the whole-board operations.
#pragma once
#include <cstdint>

#include "platform/vca.h"

namespace drv {

// The driver's copy of the last ScreenInfo.
extern uint8_t gScreenInfo[VCA_SCREEN_INFO_SIZE];

uint16_t HandlePrivateCommand(uint32_t dataFar, uint32_t paramFar);
uint16_t QueryTunerStatus();
void FillCapabilities(uint32_t fileNumber, uint8_t* record);

// Access to a caller's packet: verified for reading and writing over its
// length first; null when the caller may not.
uint8_t* VerifiedPacket(uint32_t far, uint32_t length);

}  // namespace drv
