// The media control interface as programs and libraries call it: command
// strings (mciSendString), command messages (mciSendCommand, declared with
// the device configuration query), the error texts (mciGetErrorString) and
// the notify message. Values of the constants are the host's own; the names
// follow the platform.
//
// The digital-video devices ("Digitalvideo02" and up, one for each capture
// driver the machine booted) understand these command strings; keywords and
// names are matched without regard to case, A is the alias the device was
// opened under, and every command may end in "wait" and/or "notify":
//
//   open N [alias A] [shareable]       reply: the new device id
//   close A
//   connector A enable number K type video in          K 0..3
//   settuner A tv channel K [region R]                 R: a region file's name
//   settuner A frequency F                             F in 10 kHz units, > 0
//   settuner A region R
//   status A tuner frequency           reply: the frequency, "59925"
//   status A tuner low tv channel      reply: the region's first channel
//   status A tuner high tv channel     reply: the region's last channel
//   status A valid signal              reply: "TRUE" or "FALSE"
//   status A transparent color         reply: the key colour, "13"
//   info A region text                 reply: the region's description
//   info A product                     reply: the board's product text
//   window A monitor handle H          H: the monitor window, unsigned decimal
//   put A monitor destination at L B R T   corners in the monitor window
//   set A monitor on|off
//   set A saturation|contrast|brightness|hue V        V 0..100
//   acquire A [exclusive] [instance]
//
// "notify" posts MM_MCINOTIFY to the callback window when the command ends:
// mp1 = notify code (MCI_NOTIFY_SUCCESSFUL, or the error code) in the low
// 16 bits and the user parameter in the high 16 bits; mp2 = device id in the
// low 16 bits and the command message in the high 16 bits.
//
// A reply is cut to the caller's length and always terminated; a reply
// buffer of length 0 receives nothing.
#pragma once
#include <cstdint>

#include "platform/dos.h"
#include "platform/mciconfig.h"
#include "platform/vca.h"
#include "platform/window.h"

#ifdef __cplusplus
extern "C" {
#endif

// Command messages.
enum {
  MCI_OPEN = 0x01,
  MCI_SET_AUDIO_LEVELS = 0x03,  // the 40-byte audio-level block
  MCI_GET_IMAGE = 0x2A,         // the monitor's picture as a bitmap file in memory
  // MCI_SYSINFO (0x0F) is declared with the configuration query.
};

// Flags of every message.
enum { MCI_NOTIFY = 0x0001, MCI_WAIT = 0x0002 };
// Open flags.
enum { MCI_OPEN_ALIAS = 0x0200, MCI_OPEN_SHAREABLE = 0x2000 };
// System information: how many devices of a type.
enum { MCI_SYSINFO_QUANTITY = 0x0100 };
enum { MCI_DEVTYPE_DIGITAL_VIDEO = 12 };
// Image flags: a bitmap file (24 bits a pel) of the monitor's destination.
enum { MCI_IMAGE_BITMAP_FILE = 0x0400, MCI_IMAGE_MONITOR = 0x1000 };

// The notify message and its codes.
enum { MM_MCINOTIFY = 0x0500 };
enum { MCI_NOTIFY_SUCCESSFUL = 0x0001 };

// Error codes beside those of the configuration query (0x1501..0x1505).
enum {
  MCIERR_UNRECOGNIZED_KEYWORD = 0x1506,     // a word the command does not take
  MCIERR_MISSING_COMMAND_STRING = 0x1507,   // no command text
  MCIERR_INVALID_DEVICE_NAME = 0x1508,      // no device is open under the alias
  MCIERR_INVALID_DEVICE_ID = 0x1509,        // no device is open with the id
  MCIERR_DUPLICATE_ALIAS = 0x150A,          // the alias is taken
  MCIERR_DEVICE_NOT_READY = 0x150B,         // the device has no board or its driver does not answer
  MCIERR_DEVICE_LOCKED = 0x150C,            // open without "shareable" while open, or the reverse
  MCIERR_OUTOFRANGE = 0x150D,               // a number outside what the command takes
  MCIERR_INVALID_INTEGER = 0x150E,          // a number that is not one
  MCIERR_INVALID_BUFFER = 0x150F,           // a reply buffer, block or record that cannot be used
  MCIERR_INVALID_WINDOW_HANDLE = 0x1510,    // the monitor window does not exist
  MCIERR_INVALID_CALLBACK_HANDLE = 0x1511,  // "notify" without a window to post to
  MCIERR_REGION_NOT_FOUND = 0x1512,         // no region file of that name
  MCIERR_NO_REGION = 0x1513,                // no region selected for the alias
  MCIERR_DRIVER = 0x1514,                   // the capture driver refused the request
  MCIERR_MONITOR_OFF = 0x1515,              // no picture: the monitor is off or has no destination
  MCIERR_OUT_OF_MEMORY = 0x1516,
};

// Sends a command string; the reply (if any) goes to reply, cut to
// replyLength bytes with the terminator.
ULONG mciSendString(PCSZ command, PSZ reply, USHORT replyLength, HWND callbackWindow,
                    USHORT userParm);

// The text of an error code, cut to length bytes with the terminator.
// MCIERR_SUCCESS, MCIERR_INVALID_BUFFER for no buffer, MCIERR_OUTOFRANGE for
// a code that has no text (the buffer is then left as it was).
ULONG mciGetErrorString(ULONG error, PSZ buffer, USHORT length);

// The open message's parameters: the device id comes back in usDeviceID.
typedef struct {
  HWND hwndCallback;
  USHORT usDeviceID;
  USHORT usReserved;
  PCSZ pszDeviceType;   // the logical device name, "digitalvideo02"
  PCSZ pszElementName;  // not used by the digital-video devices
  PCSZ pszAlias;        // with MCI_OPEN_ALIAS
} MCI_OPEN_PARMS;

// The audio-level block of MCI_SET_AUDIO_LEVELS is the capture adapter's
// audio block (platform/vca.h; 40 bytes, little-endian): +0 length 40, +4
// tag 0x41554431, +8 mute, +12 reserved, +16..+36 volume left/right, bass
// left/right, treble left/right; each value 0..255, -1 keeps it, -2 takes
// the default.
enum { MCI_AUDIO_LEVELS_SIZE = VCA_AUDIO_BLOCK_SIZE };
#define MCI_AUDIO_LEVELS_TAG VCA_AUDIO_TAG

// The image message's parameters. With no buffer (or a length of 0) the
// device answers the length the bitmap file needs in ulBufLen; with a buffer
// of at least that length it fills it and sets ulBufLen to the bytes written.
typedef struct {
  HWND hwndCallback;
  ULONG ulPelFormat;
  USHORT usBitCount;
  USHORT usReserved;
  ULONG ulReserved;
  int32_t rect[4];
  PVOID pPelBuffer;
  ULONG ulPelBufferHeight;
  ULONG ulPelBufferWidth;
  ULONG ulBufLen;
} MCI_IMAGE_PARMS;

#ifdef __cplusplus
}
#endif
