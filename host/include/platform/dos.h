// The kernel's programming interface as programs and libraries call it.
// Values of the constants are the host's own; the names follow the platform.
#pragma once
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t APIRET;
typedef uint32_t ULONG;
typedef uint16_t USHORT;
typedef uint8_t BYTE;
typedef uint32_t HFILE;
typedef uint32_t HMODULE;
typedef uint32_t HEV;
typedef uint32_t HMTX;
typedef uint32_t BOOL32;
typedef void* PVOID;
typedef const char* PCSZ;
typedef char* PSZ;
typedef void (*PFN)(void);

// Return codes.
enum {
  NO_ERROR = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_ACCESS = 12,
  ERROR_WRITE_PROTECT = 19,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_DISK_FULL = 112,
  ERROR_INVALID_NAME = 123,
  ERROR_INVALID_LEVEL = 124,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_NEGATIVE_SEEK = 131,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_ENVVAR_NOT_FOUND = 203,
  ERROR_NO_MORE_FILES = 18,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_TIMEOUT = 640,
  ERROR_DUPLICATE_NAME = 285,
  ERROR_SEM_NOT_FOUND = 187,
  ERROR_SEM_OWNER_DIED = 105,
  ERROR_NOT_OWNER = 288,
  ERROR_ALREADY_POSTED = 299,
  ERROR_ALREADY_RESET = 300,
  ERROR_SEM_BUSY = 301,
  ERROR_INTERRUPT = 95,
  ERROR_MAX_THRDS_REACHED = 164,
  ERROR_THREAD_NOT_TERMINATED = 294,
  ERROR_INVALID_THREADID = 309,
  // A device driver's error status comes back as this base plus the status
  // word's low byte.
  ERROR_DEVICE_BASE = 0xFF00,
};

// Open flags: what to do when the file exists / does not exist.
enum {
  OPEN_ACTION_FAIL_IF_EXISTS = 0x0000,
  OPEN_ACTION_OPEN_IF_EXISTS = 0x0001,
  OPEN_ACTION_REPLACE_IF_EXISTS = 0x0002,
  OPEN_ACTION_FAIL_IF_NEW = 0x0000,
  OPEN_ACTION_CREATE_IF_NEW = 0x0010,
};
// Open mode: access and sharing.
enum {
  OPEN_ACCESS_READONLY = 0x0000,
  OPEN_ACCESS_WRITEONLY = 0x0001,
  OPEN_ACCESS_READWRITE = 0x0002,
  OPEN_SHARE_DENYREADWRITE = 0x0010,
  OPEN_SHARE_DENYWRITE = 0x0020,
  OPEN_SHARE_DENYREAD = 0x0030,
  OPEN_SHARE_DENYNONE = 0x0040,
};
// Actions reported by DosOpen.
enum { FILE_EXISTED = 1, FILE_CREATED = 2, FILE_TRUNCATED = 3 };
// Seek origins.
enum { FILE_BEGIN = 0, FILE_CURRENT = 1, FILE_END = 2 };
// File attributes.
enum {
  FILE_NORMAL = 0x0000,
  FILE_READONLY = 0x0001,
  FILE_DIRECTORY = 0x0010,
  FILE_ARCHIVED = 0x0020
};

APIRET DosOpen(PCSZ name, HFILE* file, ULONG* action, ULONG size, ULONG attributes,
               ULONG openFlags, ULONG openMode, PVOID reserved);
APIRET DosRead(HFILE file, PVOID buffer, ULONG length, ULONG* actual);
APIRET DosWrite(HFILE file, const void* buffer, ULONG length, ULONG* actual);
APIRET DosClose(HFILE file);
APIRET DosSetFilePtr(HFILE file, int32_t distance, ULONG origin, ULONG* position);
APIRET DosDelete(PCSZ name);
APIRET DosCreateDir(PCSZ name, PVOID reserved);
// Renames a file; an existing file of the new name is replaced in one step.
APIRET DosMove(PCSZ oldName, PCSZ newName);

// The longest platform path with its terminator.
enum { CCHMAXPATH = 260 };

// Directory search. The result record is the host's own small layout.
typedef struct {
  ULONG attributes;
  ULONG size;
  char name[260];
} FILEFINDBUF;
typedef uint32_t HDIR;
enum { HDIR_CREATE = 0xFFFFFFFFu };
APIRET DosFindFirst(PCSZ pattern, HDIR* dir, ULONG attributes, FILEFINDBUF* buffer,
                    ULONG length, ULONG* count, ULONG level);
APIRET DosFindNext(HDIR dir, FILEFINDBUF* buffer, ULONG length, ULONG* count);
APIRET DosFindClose(HDIR dir);

// What a path names: a file's size and attributes, or a directory. The
// record is the host's own small layout.
enum { FIL_STANDARD = 1 };
typedef struct {
  ULONG cbFile;       // the file's size in bytes (0 for a directory)
  ULONG cbFileAlloc;  // the same, rounded up to whole 512-byte units
  ULONG attrFile;     // FILE_NORMAL, FILE_READONLY, FILE_DIRECTORY
} FILESTATUS3;
// ERROR_FILE_NOT_FOUND for a name that is not there (ERROR_PATH_NOT_FOUND
// when its folder is missing), ERROR_INVALID_LEVEL for a level other than
// FIL_STANDARD, ERROR_BUFFER_OVERFLOW for a buffer smaller than the record.
APIRET DosQueryPathInfo(PCSZ path, ULONG level, PVOID buffer, ULONG length);
// Searches the directories of a list ("C:\A;C:\B") for a file and writes
// its full path. SEARCH_ENVIRONMENT: path names an environment variable that
// holds the list; SEARCH_CUR_DIRECTORY: the current directory comes first.
// ERROR_FILE_NOT_FOUND when no directory has it, ERROR_BUFFER_OVERFLOW when
// the path does not fit, ERROR_ENVVAR_NOT_FOUND for an unknown variable.
enum {
  SEARCH_PATH = 0x0,
  SEARCH_ENVIRONMENT = 0x1,
  SEARCH_CUR_DIRECTORY = 0x2,
  SEARCH_IGNORENETERRS = 0x4
};
APIRET DosSearchPath(ULONG control, PCSZ path, PCSZ name, PSZ result, ULONG length);
// The calling program's current directory (each program has its own):
// DosQueryCurrentDir writes it without drive and leading "\" ("MMOS2\DLL";
// disk 0: the current drive) and sets *length to the bytes needed.
APIRET DosSetCurrentDir(PCSZ directory);
APIRET DosQueryCurrentDir(ULONG disk, PSZ buffer, ULONG* length);

// Environment.
APIRET DosScanEnv(PCSZ name, PCSZ* value);

// Console messages (handle 1) with an explicit length; keyboard is DosRead of handle 0.
APIRET DosPutMessage(HFILE file, ULONG length, const char* message);

// Devices.
APIRET DosDevIOCtl(HFILE device, ULONG category, ULONG function, PVOID param, ULONG paramMax,
                   ULONG* paramLength, PVOID data, ULONG dataMax, ULONG* dataLength);

// Modules, by platform name ("FRAMEPAK") or platform path.
APIRET DosLoadModule(PSZ failName, ULONG failLength, PCSZ name, HMODULE* module);
APIRET DosQueryProcAddr(HMODULE module, ULONG ordinal, PCSZ name, PFN* address);
APIRET DosQueryModuleName(HMODULE module, ULONG length, PSZ name);
APIRET DosQueryModuleHandle(PCSZ name, HMODULE* module);
APIRET DosFreeModule(HMODULE module);

// Memory in the 32-bit linear address space. Addresses handed out here are
// linear addresses: (ULONG)(uintptr_t)pointer is the address the 16-bit side sees.
enum { PAG_READ = 0x1, PAG_WRITE = 0x2, PAG_COMMIT = 0x10 };
APIRET DosAllocMem(PVOID* base, ULONG size, ULONG flags);
APIRET DosFreeMem(PVOID base);
// The 16:16 far pointer through which a 16-bit driver reaches the program's
// memory at p (for far pointers inside records); 0 when p is not in the
// linear space.
ULONG DosFlatToFar16(const void* p);

// Semaphores.
enum { SEM_INDEFINITE_WAIT = 0xFFFFFFFFu, SEM_IMMEDIATE_RETURN = 0 };
APIRET DosCreateEventSem(PCSZ name, HEV* sem, ULONG attributes, BOOL32 posted);
APIRET DosOpenEventSem(PCSZ name, HEV* sem);
APIRET DosCloseEventSem(HEV sem);
APIRET DosPostEventSem(HEV sem);
APIRET DosResetEventSem(HEV sem, ULONG* postCount);
APIRET DosWaitEventSem(HEV sem, ULONG timeout);
APIRET DosQueryEventSem(HEV sem, ULONG* postCount);
APIRET DosCreateMutexSem(PCSZ name, HMTX* sem, ULONG attributes, BOOL32 owned);
APIRET DosOpenMutexSem(PCSZ name, HMTX* sem);
APIRET DosCloseMutexSem(HMTX sem);
APIRET DosRequestMutexSem(HMTX sem, ULONG timeout);
APIRET DosReleaseMutexSem(HMTX sem);

// Threads. A thread runs fn(argument) and ends when fn returns; the
// argument is pointer-sized here so that an address always fits. The stack
// size asked for is a minimum. DosWaitThread with *tid 0 waits for any
// thread of the machine and answers its id.
typedef uint32_t TID;
typedef void (*PFNTHREAD)(uintptr_t argument);
enum { CREATE_READY = 0, CREATE_SUSPENDED = 1, STACK_SPARSE = 0, STACK_COMMITTED = 2 };
enum { DCWW_WAIT = 0, DCWW_NOWAIT = 1 };
APIRET DosCreateThread(TID* tid, PFNTHREAD fn, uintptr_t argument, ULONG flags, ULONG stackSize);
APIRET DosResumeThread(TID tid);
APIRET DosWaitThread(TID* tid, ULONG option);

// Time and sound.
APIRET DosSleep(ULONG milliseconds);
APIRET DosBeep(ULONG frequency, ULONG duration);

#ifdef __cplusplus
}
#endif
