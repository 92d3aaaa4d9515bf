// A file read one byte at a time; a failed read counts as the end.
#pragma once
#include "platform/dos.h"

namespace nb {

struct ByteReader {
  HFILE file;
  bool end = false;
  // The next byte, or -1 at the end of the file.
  int get() {
    if (end) return -1;
    BYTE b = 0;
    ULONG actual = 0;
    if (DosRead(file, &b, 1, &actual) != NO_ERROR || actual != 1) {
      end = true;
      return -1;
    }
    return b;
  }
};

inline bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace nb
