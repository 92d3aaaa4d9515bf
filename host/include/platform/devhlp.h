// The physical-device-driver model shared by the kernel and the drivers it
// loads: the loader's view of a driver image, request packet offsets, the
// driver services called by number through the entry point the init request
// hands over, and the few processor operations a 16-bit driver performs
// directly (ports, interrupt flag, far pointers, far calls, segment limits).
#pragma once
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

// ---- Driver image -----------------------------------------------------------
// A driver's code segment is a table of entry points at fixed offsets; its
// data segment is a block whose first bytes are the device header. Every code
// entry takes one 32-bit argument (a far pointer or a value) and returns one.
typedef uint32_t (*DriverCodeFn)(uint32_t argument);
typedef struct {
  uint16_t offset;
  DriverCodeFn fn;
} DriverCodeEntry;
typedef struct {
  uint8_t* data;            // data segment; the device header at offset 0
  uint32_t dataSize;
  const DriverCodeEntry* code;
  uint32_t codeCount;
  uint32_t codeSize;        // size of the code segment, in bytes
} DriverImage;
// The one symbol the kernel's loader looks up in a driver module.
typedef const DriverImage* (*DriverImageQueryFn)(void);
#define STELO_DRIVER_IMAGE_SYMBOL "DriverImageQuery"

// Device header fields (offsets into the data segment).
enum {
  DH_NEXT = 0,          // 32
  DH_ATTRIBUTE = 4,     // 16
  DH_STRATEGY = 6,      // 16, code offset
  DH_IDC = 8,           // 16, code offset
  DH_NAME = 10,         // 8 bytes
  DH_RESERVED = 18,     // 8 bytes
  DH_CAPABILITIES = 26, // 32
  DH_SIZE = 30,
};

// ---- Request packets ----------------------------------------------------------
enum {
  RP_LENGTH = 0,        // byte
  RP_UNIT = 1,          // byte
  RP_COMMAND = 2,       // byte
  RP_STATUS = 3,        // 16
  RP_HEADER_SIZE = 13,
  // init (command 0)
  RP_INIT_UNITS = 13,       // byte
  RP_INIT_DEVHLP = 14,      // far, request
  RP_INIT_CODE_END = 14,    // 16, reply
  RP_INIT_DATA_END = 16,    // 16, reply
  RP_INIT_ARGS = 18,        // far, argument text (NUL-ended)
  RP_INIT_SIZE = 23,
  // open / close (13, 14)
  RP_OPEN_SFN = 13,         // 16
  RP_OPEN_SIZE = 15,
  // read / write (4, 8, ...): the host's own fields after the header
  RP_RW_MEDIA = 13,         // byte
  RP_RW_BUFFER = 14,        // 32, linear
  RP_RW_COUNT = 18,         // 16
  RP_RW_SIZE = 26,
  // generic IOCtl (16)
  RP_IOCTL_CATEGORY = 13,   // byte
  RP_IOCTL_FUNCTION = 14,   // byte
  RP_IOCTL_PARAM = 15,      // far
  RP_IOCTL_DATA = 19,       // far
  RP_IOCTL_SFN = 23,        // 16
  RP_IOCTL_PARAM_LEN = 25,  // 16, the host's addition
  RP_IOCTL_DATA_LEN = 27,   // 16, the host's addition
  RP_IOCTL_SIZE = 29,
};
enum {
  CMD_INIT = 0, CMD_READ = 4, CMD_NDREAD = 5, CMD_INPUT_STATUS = 6, CMD_INPUT_FLUSH = 7,
  CMD_WRITE = 8, CMD_WRITE_VERIFY = 9, CMD_OUTPUT_STATUS = 10, CMD_OUTPUT_FLUSH = 11,
  CMD_OPEN = 13, CMD_CLOSE = 14, CMD_REMOVABLE = 15, CMD_IOCTL = 16, CMD_RESET = 17,
  CMD_SHUTDOWN = 28, CMD_INIT_COMPLETE = 31,
};
enum { STATUS_DONE = 0x0100, STATUS_ERROR = 0x8000 };

// ---- Driver services ------------------------------------------------------------
// Called through the far entry point of the init request:
//   cpu_far_call(devhlp, &regs) with regs.function set; 0 = success.
enum DevHlpFunction {
  DevHlp_AllocGDTSelector = 1,  // in a = count                 out r0 = first selector
  DevHlp_PhysToGDTSelector = 2, // in a = physical, b = length, c = selector
  DevHlp_GetDescInfo = 3,       // in a = selector             out r0 = access byte, r1, r2
  DevHlp_VerifyAccess = 4,      // in a = far, b = length, c = 0 read / 1 read-write
  DevHlp_SetIRQ = 5,            // in a = level, b = handler code offset, c = shared
  DevHlp_EOI = 6,               // in a = level
  DevHlp_ProcBlock = 7,         // in a = event id, b = timeout ms, c = 1 interruptible
                                // out r0 = 0 woken, 1 time-out, 2 interrupted
  DevHlp_ProcRun = 8,           // in a = event id             out r0 = threads woken
  DevHlp_GetDOSVar = 9,         // in a = variable             out r0 = far pointer
  DevHlp_Yield = 10,
  DevHlp_TickCount = 11,        // in a = handler code offset, b = ticks (0xFFFF pauses)
  DevHlp_ResetTimer = 12,       // in a = handler code offset
  DevHlp_VirtToLin = 13,        // in a = far                  out r0 = linear
  DevHlp_VMLock = 14,           // in a = linear, b = length, c = flags, d = lock handle linear
  DevHlp_VMProcessToGlobal = 15,// in a = linear, b = length, c = flags  out r0 = global linear
  DevHlp_VMFree = 16,           // in a = global linear
  DevHlp_VMUnlock = 17,         // in a = lock handle linear
  DevHlp_UnSetIRQ = 18,         // in a = level
  DevHlp_FreeGDTSelector = 19,  // in a = selector
};
enum { DOSVAR_YIELD_FLAG = 8 };
enum { VMDHL_LOCK_FLAGS = 0x18 };

typedef struct {
  uint32_t function;
  uint32_t a, b, c, d;   // inputs
  uint32_t r0, r1, r2;   // outputs
} DevHlpRegs;

// Start-up calls the ordinary kernel interface (dos.h) for console, keyboard
// and file. The information segment:
enum {
  INFOSEG_SECONDS = 0,      // 32, time since start
  INFOSEG_MILLISECONDS = 4, // 32, millisecond counter
  INFOSEG_SIZE = 16,
};
uint32_t DosGetInfoSeg(uint16_t* globalSelector, uint16_t* localSelector);

// ---- Processor operations ---------------------------------------------------------
uint8_t cpu_inb(uint16_t port);
void cpu_outb(uint16_t port, uint8_t value);
// Clears the interrupt flag and returns the previous flags word; a timer tick
// that falls due while the flag is clear waits until it is restored.
uint32_t cpu_cli(void);
void cpu_restore_flags(uint32_t flags);
// Resolves selector:offset (a 16:16 far pointer, or a selector with a 32-bit
// offset) to the bytes it designates; 0 when the access would fault (no such
// selector, or the range passes the limit). No rights are checked: that is
// what VerifyAccess is for.
uint8_t* cpu_far(uint32_t far, uint32_t length);
uint8_t* cpu_far32(uint16_t selector, uint32_t offset, uint32_t length);
// Calls the code a far pointer designates with one argument.
uint32_t cpu_far_call(uint32_t far, void* argument);
// The limit of a segment (the LSL instruction); 0 when the selector is not readable.
int cpu_lsl(uint16_t selector, uint32_t* limit);
// The selectors of the running driver's code and data segments.
uint16_t cpu_cs(void);
uint16_t cpu_ds(void);

#define FAR_SEL(f) ((uint16_t)((f) >> 16))
#define FAR_OFF(f) ((uint16_t)((f) & 0xFFFF))
#define MAKE_FAR(s, o) (((uint32_t)(s) << 16) | (uint16_t)(o))

// The BIOS data area is reached through this selector (base physical 0x400).
enum { BIOS_DATA_SELECTOR = 0x0040 };

#ifdef __cplusplus
}
#endif
