// Calls of the interface library that only the host's own multimedia
// devices make (no program imports them): each sends its request on the
// device the caller connected, records it like every other call, and
// returns the driver's status word (0 when no request reached a driver).
#pragma once
#include <cstdint>

#include "platform/dos.h"

namespace stelo {

// The tuner's whole record (ESC_GET_TUNER): the four values of _VcaiTunerGet
// and the AFC and polarisation words.
struct VcaiTunerRecord {
  ULONG region = 0, channel = 0, frequency = 0, fineTune = 0;
  USHORT afc = 0, polarization = 0;
};
uint16_t vcaiTunerRead(VcaiTunerRecord& out);

// The signal query (function 0x68): 0x810A signal, 0x810B none.
uint16_t vcaiSignalQuery();

// A still picture of the overlay window's rectangle (x, y from the top of the
// screen, w x h pels) into a buffer of size bytes at a linear address, as
// _VcaiImageScaleGet takes it but with a 32-bit size: first the size query
// (its answer in *needed), then the capture when the frame fits.
uint16_t vcaiImageCapture(uint32_t size, ULONG address, int16_t x, int16_t y, uint16_t w,
                          uint16_t h, uint32_t* needed);

// Closes a device _VcaiDeviceOpen opened; its handle is not given out again.
void vcaiDeviceClose(int16_t handle);

}  // namespace stelo
