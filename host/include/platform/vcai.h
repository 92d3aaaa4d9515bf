// The capture-adapter interface library as the settings notebook calls it.
// Every call reaches the board's driver only through DosOpen and DosDevIOCtl
// of category 0x8C; the records below are the caller's view and are encoded
// into the driver's packets byte by byte (little-endian) by the library.
//
// How each call reaches the driver (the protocol is platform/vca.h's; "fn" =
// IOCtl function; "0x79/VCA_ESC_x" = a private command: data packet = {d
// parameter length, d command word}, parameter packet = the command's record):
//
//   _VcaiDllVersionQuery    no request; answers VCAI_VERSION
//   _VcaiDeviceOpen         DosOpen("<WORD> <d>$"): the driver's open request
//   _VcaiDeviceConnect      no request; selects the device of later calls
//   _VcaiVarEnum            0x79/VCA_ESC_VARIABLE 0x4553430F, flags 2 (by index, read)
//   _VcaiVarRead            0x79/VCA_ESC_VARIABLE, flags 0 (by name, read)
//   _VcaiVarWrite           0x79/VCA_ESC_VARIABLE, flags 1 (by name, write)
//   _VcaiConfigGet          0x79/VCA_ESC_GET_GEOMETRY 0x45534305, 28-byte reply
//   _VcaiConfigSet          0x79/VCA_ESC_SET_GEOMETRY 0x45534306, 28 bytes
//   _VcaiInfoGet            0x79/VCA_ESC_HARDWARE_INFO 0x45534307, 16-byte reply
//   _VcaiDeviceInfoGet      fn 0x6D, 194-byte data packet, size at +0 from the caller
//   _VcaiScreenInfoSet      fn 0x7C, 1052-byte data packet
//   _VcaiOverlay            fn 0x80 (monitor), data w on
//   _VcaiFreeze             on: fn 0x74 (freeze); off: fn 0x72 (live); no packet
//   _VcaiReset              0x79/VCA_ESC_REINITIALISE 0x45534309, parameter length 0
//   _VcaiRedraw             0x79/VCA_ESC_REAPPLY_WINDOW 0x45534311, parameter length 0
//   _VcaiVideoRectValidate  fn 0x6E, 32 bytes: +16 x, +20 y, +24 cy, +28 cx (sign-extended)
//   _VcaiVideoInputQuery    fn 0x6A, data d -1; the reply is the input
//   _VcaiVideoInputSet      fn 0x6A, data d input
//   _VcaiTunerGet           0x79/VCA_ESC_GET_TUNER 0x4553430E, 20-byte reply
//   _VcaiTunerSet           0x79/VCA_ESC_SET_TUNER 0x4553430D, 20 bytes
//   _VcaiVideoGet/Set       fn 0x75, 32 bytes: requests +0 brightness, +4 hue,
//                           +8 saturation, +12 contrast; replies +16..+28 same order
//   _VcaiAudioGet/Set       fn 0x79 with the 40-byte audio block (tag 0x41554431)
//   _VcaiColourkeyGet/Set   fn 0x82, data d key (-1 asks)
//   _VcaiBt812Set           0x79/VCA_ESC_REGISTER 0x4553430A {space 2, op 2, reg, value}
//   _VcaiVxpGet             0x79/VCA_ESC_REGISTER {space 1, op 1, reg, 0}; value from +6
//   _VcaiVxpSet             0x79/VCA_ESC_REGISTER {space 1, op 2, reg, value}
//   _VcaiImageScaleGet      fn 0x6C, 40 bytes: first a size query (+0 = 0), then,
//                           when the frame fits the caller's buffer, the capture
//                           (+0 = buffer size, +4 address, +24 x, +28 y, +32 h, +36 w)
//
// 16-bit arguments 0xFFFF (keep) and 0xFFFE (default) travel as the 32-bit
// -1 and -2; other 16-bit values are zero-extended, coordinates sign-extended.
// Getters give 0 in every output when the driver refuses the request (a
// board without tuner answers the tuner request so); _VcaiVarEnum and
// _VcaiVarRead return 0 and leave their outputs as they were.
#pragma once
#include <cstdint>

#include "platform/dos.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { VCAI_VERSION = 0x0307 };
enum { VCA_VARIABLE_GENERIC = 0, VCA_VARIABLE_BOARD = 1 };
enum { VCAI_NAME_SIZE = 40 };

// Geometry and sync-lock words (14 words on the wire).
typedef struct {
  USHORT ScreenWidth, ScreenHeight;
  USHORT HScale, VScale;
  USHORT XOffset, YOffset;
  USHORT InputFormat;
  USHORT InterlaceVGA;
  USHORT HSyncVGA, VSyncVGA;
  USHORT SLAuto;
  USHORT SLDivider, SLVCOGain, SLPhDetGain;
} VcaiConfig;

// Board type and clock (8 words on the wire).
typedef struct {
  USHORT BoardType;
  USHORT ClockSource;
  USHORT ClockIndex;
  USHORT PortBase;
  USHORT MemoryPage;
  USHORT NumColours;
  USHORT ScreenWidth, ScreenHeight;
} VcaiInfo;

// The device-information record: the caller sets Size (at least
// VCAI_DEVICE_INFO_SIZE); the texts are NUL-terminated copies of the
// driver's fixed fields, Raw the record as the driver returned it.
enum { VCAI_DEVICE_INFO_SIZE = 194 };
typedef struct {
  ULONG Size;
  char Product[31];
  char Manufacturer[31];
  char Version[11];
  ULONG CaptureFormat;
  USHORT CaptureBPP;
  ULONG Brightness, Hue, Saturation, Contrast;
  USHORT InputCount;
  ULONG Handle;
  BYTE Raw[VCAI_DEVICE_INFO_SIZE];
} VcaiDeviceInfo;

// Screen size, colour count and palette (1052 bytes on the wire).
enum { SCREEN_INFO_SIZE = 1052 };
typedef struct {
  ULONG Size;  // SCREEN_INFO_SIZE
  ULONG Width, Height;
  ULONG Colours;
  ULONG Palette[256];
} ScreenInfo;

USHORT _VcaiDllVersionQuery(void);
int16_t _VcaiDeviceOpen(const char* word, USHORT device);
void _VcaiDeviceConnect(int16_t handle);
USHORT _VcaiVarEnum(char name[VCAI_NAME_SIZE], USHORT cls, USHORT index, ULONG* value);
USHORT _VcaiVarRead(const char* name, USHORT cls, ULONG* value);
USHORT _VcaiVarWrite(const char* name, USHORT cls, ULONG value);
void _VcaiConfigGet(VcaiConfig* config);
void _VcaiConfigSet(const VcaiConfig* config);
void _VcaiInfoGet(VcaiInfo* info);
void _VcaiDeviceInfoGet(VcaiDeviceInfo* info);
void _VcaiScreenInfoSet(const ScreenInfo* screen);
void _VcaiOverlay(ULONG on);
void _VcaiFreeze(ULONG on);
void _VcaiReset(void);
void _VcaiRedraw(void);
void _VcaiVideoRectValidate(int16_t a, int16_t b, int16_t c, int16_t d, int16_t x, int16_t y,
                            int16_t cx, int16_t cy);
ULONG _VcaiVideoInputQuery(void);
void _VcaiVideoInputSet(ULONG input);
void _VcaiTunerGet(ULONG* region, ULONG* channel, ULONG* frequency, ULONG* fineTune);
void _VcaiTunerSet(ULONG region, ULONG channel, ULONG frequency, ULONG fineTune, ULONG afc,
                   ULONG polarization);
void _VcaiVideoGet(USHORT* brightness, USHORT* contrast, USHORT* saturation, USHORT* hue);
void _VcaiVideoSet(USHORT brightness, USHORT contrast, USHORT saturation, USHORT hue);
void _VcaiAudioGet(USHORT* volumeLeft, USHORT* volumeRight, USHORT* bassLeft, USHORT* bassRight,
                   USHORT* trebleLeft, USHORT* trebleRight, USHORT* mute);
void _VcaiAudioSet(USHORT volumeLeft, USHORT volumeRight, USHORT bassLeft, USHORT bassRight,
                   USHORT trebleLeft, USHORT trebleRight, USHORT mute);
ULONG _VcaiColourkeyGet(void);
void _VcaiColourkeySet(ULONG key);
void _VcaiBt812Set(USHORT reg, USHORT value);
USHORT _VcaiVxpGet(USHORT reg);
void _VcaiVxpSet(USHORT reg, USHORT value);
// Answers the driver's status word of the capture (0x0100 when the frame was
// copied; 0 when no capture request was sent).
USHORT _VcaiImageScaleGet(USHORT size, ULONG address, USHORT a, USHORT b, USHORT c, USHORT d,
                          USHORT x, USHORT y, USHORT width, USHORT height);

#ifdef __cplusplus
}
#endif
