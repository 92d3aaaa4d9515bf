// The capture adapter's request protocol, as the capture driver answers it
// and its callers (the interface library, the media-control device, the
// stream handler, tools) send it: generic IOCtls of category 0x8C, the
// private commands inside function 0x79, the records each carries with
// their sizes and field offsets (all little-endian), the driver's status
// words, and the stream interface of its inter-driver entry.
#pragma once
#include <stdint.h>

// ---- Requests -----------------------------------------------------------------
enum { VCA_IOCTL_CATEGORY = 0x8C };

// IOCtl functions; the data packet each takes is named beside it.
enum VcaFunction {
  VCA_FN_IGNORED_60 = 0x60,
  VCA_FN_IGNORED_61 = 0x61,
  VCA_FN_RESET_SETTINGS = 0x62,  // no packet: back to the built-in settings
  VCA_FN_IGNORED_64 = 0x64,
  VCA_FN_SIGNAL_STATUS = 0x68,      // no packet: answers VCA_ST_SIGNAL or VCA_ST_NO_SIGNAL
  VCA_FN_TUNER = 0x69,              // tuner block
  VCA_FN_VIDEO_INPUT = 0x6A,        // one word: the input, or VCA_KEEP to ask
  VCA_FN_IGNORED_6B = 0x6B,         // 32 bytes, unread
  VCA_FN_CAPTURE = 0x6C,            // capture request
  VCA_FN_DEVICE_INFO = 0x6D,        // device information
  VCA_FN_WINDOW = 0x6E,             // window request
  VCA_FN_LIVE = 0x72,               // no packet
  VCA_FN_FREEZE = 0x74,             // no packet
  VCA_FN_COLOUR = 0x75,             // colour block
  VCA_FN_FRAME_RATE = 0x76,         // frame-rate block
  VCA_FN_AUDIO = 0x79,              // audio block, or a private command's header
  VCA_FN_SCREEN_INFO = 0x7C,        // screen information
  VCA_FN_MONITOR = 0x80,            // one 16-bit on/off
  VCA_FN_COLOUR_KEY_ENABLE = 0x81,  // one 16-bit on/off
  VCA_FN_COLOUR_KEY = 0x82,         // one word: the key, or VCA_KEEP to ask
  VCA_FN_CHROMA_KEY_ENABLE = 0x83,  // one 16-bit on/off
  VCA_FN_TELETEXT_DETECT = 0x92,    // teletext detection
  VCA_FN_TELETEXT_REQUEST = 0x93,   // teletext page request
  VCA_FN_TELETEXT_FOUND = 0x94,     // teletext found
  VCA_FN_TELETEXT_READ = 0x95,      // teletext read (parameter packet) and its buffer
};

// 32-bit request values that keep the current value (and ask for it) or
// restore the default.
#define VCA_KEEP 0xFFFFFFFFu
#define VCA_DEFAULT 0xFFFFFFFEu

// The driver's status words: done, or error + done + a code.
enum VcaStatus {
  VCA_ST_DONE = 0x0100,
  VCA_ST_NOT_ACCESSIBLE = 0x8101,  // a packet the caller may not read and write
  VCA_ST_OUTSIDE = 0x8102,         // a rectangle outside the screen or the window
  VCA_ST_REFUSED = 0x8103,
  VCA_ST_UNSUPPORTED = 0x8104,  // no such function or private command
  VCA_ST_SIGNAL = 0x810A,
  VCA_ST_NO_SIGNAL = 0x810B,
  VCA_ST_TELETEXT_LENGTH = 0x810C,
};
// The status of a failed capture is this plus the capture's error code.
enum { VCA_ST_CAPTURE_ERROR = 0x8100 };

// ---- Records of the functions ----------------------------------------------------
// Tuner block (function 0x69): mode 1 sets, 2 asks.
enum {
  VCA_TUNER_BLOCK_SIZE = 20,
  VCA_TB_MODE = 0,        // 32
  VCA_TB_FLAGS = 4,       // 32: bit 2 AFC, bit 3 the frequency is given, bit 4 polarisation
  VCA_TB_REGION = 8,      // 16, reply
  VCA_TB_CHANNEL = 10,    // 16, reply
  VCA_TB_FINE_TUNE = 12,  // 32
  VCA_TB_FREQUENCY = 16,  // 32, 10 kHz units
};
enum { VCA_TB_MODE_SET = 1, VCA_TB_MODE_GET = 2 };
enum { VCA_TB_FLAG_AFC = 0x04, VCA_TB_FLAG_FREQUENCY = 0x08, VCA_TB_FLAG_POLARIZATION = 0x10 };

// Capture request (function 0x6C): size 0 asks the frame's size, which
// comes back in the same field; else the frame is copied to the address.
enum {
  VCA_CAPTURE_REQUEST_SIZE = 40,
  VCA_CR_SIZE = 0,     // 32: the caller's buffer size (0 asks), reply the frame's size
  VCA_CR_ADDRESS = 4,  // 32: linear address of the buffer
  VCA_CR_SOURCE = 8,   // 4 x 32, unused
  VCA_CR_X = 24,       // 32, signed
  VCA_CR_Y = 28,       // 32, signed
  VCA_CR_HEIGHT = 32,  // 32: the height comes before the width
  VCA_CR_WIDTH = 36,   // 32
};

// Device information (function 0x6D): the caller sets the size.
enum {
  VCA_DEVICE_INFO_SIZE = 194,
  VCA_DI_SIZE = 0,             // 32, at least VCA_DEVICE_INFO_SIZE
  VCA_DI_PRODUCT = 4,          // 30 bytes of text
  VCA_DI_MANUFACTURER = 34,    // 30
  VCA_DI_VERSION = 64,         // 10
  VCA_DI_CAPTURE_FORMAT = 74,  // 32
  VCA_DI_CAPTURE_BPP = 78,     // 16
  VCA_DI_BRIGHTNESS = 82,      // 32
  VCA_DI_HUE = 86,             // 32
  VCA_DI_SATURATION = 90,      // 32
  VCA_DI_CONTRAST = 94,        // 32
  VCA_DI_INPUT_COUNT = 166,    // 16
  VCA_DI_HANDLE = 182,         // 32
  VCA_DI_PRODUCT_WIDTH = 30,
  VCA_DI_MANUFACTURER_WIDTH = 30,
  VCA_DI_VERSION_WIDTH = 10,
};

// Window request (function 0x6E): the video window on the screen.
enum {
  VCA_WINDOW_REQUEST_SIZE = 32,
  VCA_WR_SOURCE = 0,   // 4 x 32, unused
  VCA_WR_X = 16,       // 32, signed
  VCA_WR_Y = 20,       // 32, signed
  VCA_WR_HEIGHT = 24,  // 32: the height comes before the width
  VCA_WR_WIDTH = 28,   // 32
};

// Colour block (function 0x75): four requests (VCA_KEEP, VCA_DEFAULT or a
// value), then the four values after the request, in the same order.
enum {
  VCA_COLOUR_BLOCK_SIZE = 32,
  VCA_CB_BRIGHTNESS = 0,
  VCA_CB_HUE = 4,
  VCA_CB_SATURATION = 8,
  VCA_CB_CONTRAST = 12,
  VCA_CB_REPLY = 16,  // the same four fields again
};

// Frame-rate block (function 0x76).
enum { VCA_FRAME_RATE_BLOCK_SIZE = 8, VCA_FR_RATE = 0, VCA_FR_PERIOD = 4 };

// Audio block (function 0x79 with this tag): levels 0-100 or VCA_KEEP.
enum {
  VCA_AUDIO_BLOCK_SIZE = 40,
  VCA_AB_LENGTH = 0,   // 32, VCA_AUDIO_BLOCK_SIZE
  VCA_AB_TAG = 4,      // 32, VCA_AUDIO_TAG
  VCA_AB_MUTE = 8,     // 32
  VCA_AB_LEVELS = 16,  // 6 x 32: volume left, right, bass left, right, treble left, right
};
#define VCA_AUDIO_TAG 0x41554431u

// Screen information (function 0x7C).
enum {
  VCA_SCREEN_INFO_SIZE = 1052,
  VCA_SI_SIZE = 0,      // 32, VCA_SCREEN_INFO_SIZE
  VCA_SI_WIDTH = 8,     // 32
  VCA_SI_HEIGHT = 12,   // 32
  VCA_SI_COLOURS = 16,  // 32
  VCA_SI_PALETTE = 28,  // 256 x 32
};

// ---- Private commands (function 0x79) -----------------------------------------------
// The data packet is the header {record length, command word}; the parameter
// packet is the command's record, at least as long as the size below.
enum { VCA_PRIVATE_HEADER_SIZE = 8, VCA_PH_LENGTH = 0, VCA_PH_WORD = 4 };

#define VCA_ESC_GET_OVERLAY 0x45534301u
#define VCA_ESC_SET_OVERLAY 0x45534302u
#define VCA_ESC_GET_SYNC_LOCK 0x45534303u
#define VCA_ESC_SET_SYNC_LOCK 0x45534304u
#define VCA_ESC_GET_GEOMETRY 0x45534305u
#define VCA_ESC_SET_GEOMETRY 0x45534306u
#define VCA_ESC_HARDWARE_INFO 0x45534307u
#define VCA_ESC_I2C 0x45534308u
#define VCA_ESC_REINITIALISE 0x45534309u
#define VCA_ESC_REGISTER 0x4553430Au
#define VCA_ESC_SET_CHROMA_KEY 0x4553430Bu
#define VCA_ESC_GET_CHROMA_KEY 0x4553430Cu
#define VCA_ESC_SET_TUNER 0x4553430Du
#define VCA_ESC_GET_TUNER 0x4553430Eu
#define VCA_ESC_VARIABLE 0x4553430Fu
#define VCA_ESC_READ_PALETTE 0x45534310u
#define VCA_ESC_REAPPLY_WINDOW 0x45534311u

enum {
  VCA_OVERLAY_RECORD_SIZE = 104,   // 26 x 32
  VCA_SYNC_LOCK_RECORD_SIZE = 18,  // 9 x 16
  VCA_GEOMETRY_RECORD_SIZE = 28,   // 14 x 16, in the order of VcaiConfig
  VCA_HARDWARE_INFO_SIZE = 16,     // 8 x 16, in the order of VcaiInfo
  VCA_I2C_RECORD_SIZE = 16,
  VCA_REGISTER_RECORD_SIZE = 8,
  VCA_CHROMA_KEY_RECORD_SIZE = 30,  // 15 x 16
  VCA_TUNER_RECORD_SIZE = 20,
  VCA_VARIABLE_RECORD_SIZE = 50,
  VCA_READ_PALETTE_RECORD_SIZE = 10,
};

// Sync-lock record: nine 16-bit fields.
enum {
  VCA_SL_REG1 = 0,
  VCA_SL_REG2 = 2,
  VCA_SL_RESERVED = 4,  // 0
  VCA_SL_DIVIDER = 6,
  VCA_SL_VCO_GAIN = 8,
  VCA_SL_PHASE_GAIN = 10,
  VCA_SL_PLL_N1 = 12,
  VCA_SL_SPARE = 14,  // stored and returned
  VCA_SL_PLL_FLAG = 16,
};

// Serial-bus record: a write and/or a read to one bus address.
enum {
  VCA_I2C_ADDRESS = 0,       // 16
  VCA_I2C_WRITE_COUNT = 2,   // 16
  VCA_I2C_WRITE_BUFFER = 4,  // far
  VCA_I2C_READ_COUNT = 8,    // 16
  VCA_I2C_READ_BUFFER = 10,  // far
  VCA_I2C_ERROR = 14,        // 16, reply
};

// Register record: space 1 the video processor, 2 the decoder; op 1 reads
// (the value comes back at +6), 2 writes.
enum {
  VCA_RR_SPACE = 0,
  VCA_RR_OP = 2,
  VCA_RR_INDEX = 4,
  VCA_RR_VALUE = 6,
};
enum { VCA_SPACE_VIDEO_PROCESSOR = 1, VCA_SPACE_DECODER = 2, VCA_OP_READ = 1, VCA_OP_WRITE = 2 };

// Tuner record (VCA_ESC_GET_TUNER, VCA_ESC_SET_TUNER).
enum {
  VCA_TR_REGION = 0,         // 32
  VCA_TR_CHANNEL = 4,        // 32
  VCA_TR_FREQUENCY = 8,      // 32
  VCA_TR_FINE_TUNE = 12,     // 32
  VCA_TR_AFC = 16,           // 16
  VCA_TR_POLARIZATION = 18,  // 16
};

// Variable record: flags bit 0 writes, bit 1 finds the name by index.
enum {
  VCA_VR_FLAGS = 0,   // 16
  VCA_VR_CLASS = 2,   // 16: 0 generic, 1 board
  VCA_VR_NAME = 4,    // 40 bytes of text, NUL-terminated
  VCA_VR_VALUE = 44,  // 32
  VCA_VR_INDEX = 48,  // 16
  VCA_VR_NAME_WIDTH = 40,
};
enum { VCA_VR_WRITE = 1, VCA_VR_BY_INDEX = 2 };

// Read-palette record.
enum { VCA_RP_COUNT = 0, VCA_RP_ARRAY = 4, VCA_RP_SOURCE = 8 };

// ---- The stream interface (the inter-driver entry) -----------------------------------
// A stream command is a 64-byte packet whose first word is the command.
enum { VCA_STREAM_PACKET_SIZE = 64 };
enum VcaStreamCommand {
  VCA_STREAM_SETUP = 0,
  VCA_STREAM_READ = 1,
  VCA_STREAM_WRITE = 2,
  VCA_STREAM_STATUS = 3,
  VCA_STREAM_CONTROL = 4,
  VCA_STREAM_REGISTER = 5,
  VCA_STREAM_DEREGISTER = 6,
};
enum VcaStreamControl {
  VCA_STREAM_START = 1,
  VCA_STREAM_STOP = 2,
  VCA_STREAM_PAUSE = 3,
  VCA_STREAM_RESUME = 4
};
enum {
  VCA_SP_COMMAND = 0,  // 32
  VCA_SP_HANDLE = 4,   // 32, every command but setup's parameters
  // register
  VCA_SP_SFN = 8,            // 32, the system file number of the open device
  VCA_SP_REPORT_ENTRY = 12,  // far code the driver reports each buffer to
  VCA_SP_STREAM_OP = 16,     // 32: VCA_STREAM_PRODUCER (or bit 15 alone: consuming)
  VCA_SP_BUFFER_SIZE = 32,   // 32, reply
  VCA_SP_BUFFER_COUNT = 36,  // 32, reply
  VCA_SP_ADDRESS_KIND = 40,  // 32, reply
  VCA_SP_REPLY_END = 52,     // the reply fields end here
  // setup: a far pointer to {32 start time in ms, 32 flags (reply)}
  VCA_SP_SETUP_PARAMS = 8,
  VCA_SETUP_PARAMS_SIZE = 8,
  // read: a buffer to fill
  VCA_SP_BUFFER = 8,   // 32, linear
  VCA_SP_LENGTH = 12,  // 32
  // status: reply a far pointer to the stream time and its length
  VCA_SP_TIME = 8,          // far
  VCA_SP_TIME_LENGTH = 12,  // 32
  // control
  VCA_SP_CONTROL = 12,  // 32, VcaStreamControl
};
#define VCA_STREAM_PRODUCER 0xC000u
#define VCA_STREAM_CONSUMER 0x8000u

// A filled buffer starts with this header; the frame follows it.
enum {
  VCA_BUFFER_HEADER_SIZE = 32,
  VCA_BH_TIMER_CALLS = 0,
  VCA_BH_MISSED = 4,
  VCA_BH_STREAM_TIME = 8,
  VCA_BH_LENGTH = 12,  // the frame's bytes after the header
  VCA_BH_NOW = 28,
};

// The report the driver sends its report entry (by far pointer) for each
// buffer: filled, or a frame it missed.
enum {
  VCA_STREAM_REPORT_SIZE = 24,
  VCA_SR_FUNCTION = 0,
  VCA_SR_HANDLE = 4,
  VCA_SR_BUFFER = 8,
  VCA_SR_FLAGS = 12,   // VCA_REPORT_FILLED or VCA_REPORT_MISSED
  VCA_SR_LENGTH = 16,  // the frame's length, or the miss's status
  VCA_SR_STREAM_TIME = 20,
};
enum { VCA_REPORT_FILLED = 1, VCA_REPORT_MISSED = 0x80 };

// Results of the inter-driver entry.
enum VcaStreamResult {
  VCA_STREAM_OK = 0,
  VCA_STREAM_BAD_TIMING = 5130,   // frame rate 0, or an interval of 0 ms
  VCA_STREAM_BAD_HANDLE = 5501,   // handle or system file number not ours
  VCA_STREAM_BAD_COMMAND = 5510,  // command or sub-command refused
  VCA_STREAM_PAUSE_STATE = 5607,  // pause while paused, resume while not paused
  VCA_STREAM_NOT_RUNNING = 5608,
  VCA_STREAM_REFUSED = 5619,       // consuming stream, no memory window
  VCA_STREAM_FRAME_MISSED = 5626,  // status of a missed-frame report
  VCA_STREAM_QUEUE_FULL = 5901,
};
