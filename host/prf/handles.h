// The profiles the machine's programs opened (a service the machine wires).
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "platform/prf.h"

namespace stelo {

struct ProfileHandles {
  std::mutex lock;
  std::map<HINI, std::string> open;  // handle -> absolute platform path
  HINI next = 0x00001001;
};

}  // namespace stelo
