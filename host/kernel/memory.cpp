/*
 * Hands out zeroed, page-rounded blocks of linear memory and turns linear, selector:offset and
 * physical addresses into host pointers. A process-wide arena keeps the free stretches under a
 * lock; a Memory records the blocks it took and gives them back when it dies. A selector resolves
 * through its descriptor to host bytes, to a device window, or through at(), which looks up
 * blocks, aliases and external ranges at each access. The lock covers the arena alone, so calls
 * that change one Memory must not overlap.
 */
#include "host/kernel/memory.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/base/faults.h"

namespace stelo {

namespace {

// One arena per process, mapped at its own linear addresses. Blocks are
// handed out first-fit from a free list shared by all machines.
struct Arena {
  uint8_t* base = nullptr;
  std::mutex lock;
  std::map<uint32_t, uint32_t> free;  // linear -> size
  Arena() {
    void* want = reinterpret_cast<void*>(uintptr_t(Memory::kArenaBase));
    void* p = mmap(want, Memory::kArenaSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    // A failed mapping and one placed elsewhere both differ from want. Another address will not
    // do: a block's linear address is used directly as its host pointer.
    if (p != want) {
      std::fprintf(stderr, "stelo: cannot map the linear address space at 0x%08X\n",
                   Memory::kArenaBase);
      std::abort();
    }
    base = static_cast<uint8_t*>(p);
    // Linear address 0 of the arena's first page is never handed out.
    free[Memory::kArenaBase + 0x10000] = Memory::kArenaSize - 0x10000;
  }
  // The free list's stretches come and go at every kernel buffer: their
  // nodes are used again.
  SpareNodes<std::map<uint32_t, uint32_t>> spare;
  // Cuts the request from the front of the first stretch that is large enough: 0x1000 bytes from a
  // stretch of 0x10000 at 0x08010000 give 0x08010000 and leave 0xF000 at 0x08011000. 0 means no
  // single stretch suffices, even if the total would.
  uint32_t take(uint32_t size) {
    std::lock_guard g(lock);
    for (auto it = free.begin(); it != free.end(); ++it) {
      if (it->second < size) continue;
      uint32_t at = it->first;
      uint32_t left = it->second - size;
      auto node = free.extract(it);
      if (left) {
        node.key() = at + size;
        node.mapped() = left;
        free.insert(std::move(node));
      } else {
        spare.keep(std::move(node));
      }
      // The stretch may have held an earlier block, of this machine or another, so its old bytes
      // are cleared.
      std::memset(reinterpret_cast<void*>(uintptr_t(at)), 0, size);
      return at;
    }
    return 0;
  }
  void give(uint32_t at, uint32_t size) {
    std::lock_guard g(lock);
    // The stretch joins the free ones it touches.
    auto next = free.lower_bound(at);
    auto prev = next == free.begin() ? free.end() : std::prev(next);
    // Joining keeps large requests possible: 0x1000 bytes given back at 0x08011000, between
    // stretches that end there and start at 0x08012000, leave one stretch instead of three.
    const bool joinsPrev = prev != free.end() && prev->first + prev->second == at;
    const bool joinsNext = next != free.end() && at + size == next->first;
    if (joinsPrev) {
      prev->second += size;
      if (joinsNext) {
        prev->second += next->second;
        spare.erase(free, next);
      }
    } else if (joinsNext) {
      // The joined stretch starts lower, and a map key can change only while its node is out of
      // the map.
      auto node = free.extract(next);
      node.key() = at;
      node.mapped() += size;
      free.insert(std::move(node));
    } else if (next == free.end() || next->first != at) {
      spare.put(free, next, at, size);
    }
  }
};

Arena& arena() {
  static Arena a;
  return a;
}

// Rounds up to 4 KiB pages: 0x1001 becomes 0x2000. A size above 0xFFFFF000 would wrap to 0;
// allocFor refuses such sizes first.
uint32_t roundUp(uint32_t size) { return (size + 0xFFF) & ~0xFFFu; }

}  // namespace

uint8_t* arenaBase() { return arena().base; }

Memory::Memory(Faults& faults) : faults_(faults), descriptors_(kSelectors) {
  spareDescriptors_.reserve(kSpareDescriptors);
  // Maps the arena now, so a failure to map ends the process here and not at a later allocation.
  arena();
}

Memory::~Memory() {
  // The arena outlives this machine, and blocks not given back would stay lost to the others.
  for (auto& [at, block] : blocks_) arena().give(at, block.size);
}

uint32_t Memory::allocFor(Owner owner, uint32_t size, const char* faultName) {
  if (faultName && faults_.check(faultName)) return 0;
  if (size == 0 || size > kArenaSize) return 0;
  uint32_t rounded = roundUp(size);
  uint32_t at = arena().take(rounded);
  // The recorded size is the rounded one, so at() accepts bytes up to the end of the last page,
  // and free() gives back exactly what was taken.
  if (at) spareBlocks_.put(blocks_, at, Block{rounded, owner});
  return at;
}

uint32_t Memory::alloc(uint32_t size, const char* faultName) {
  return allocFor(program_, size, faultName);
}

uint32_t Memory::allocSystem(uint32_t size) { return allocFor(kSystem, size, nullptr); }

const Memory::Block* Memory::blockAt(uint32_t linear) const {
  // Blocks do not overlap, so only the last one starting at or below the address can hold it.
  auto it = blocks_.upper_bound(linear);
  if (it == blocks_.begin()) return nullptr;
  --it;
  if (uint64_t(linear) >= uint64_t(it->first) + it->second.size) return nullptr;
  return &it->second;
}

Memory::Owner Memory::blockOwner(uint32_t linear) const {
  const Block* b = blockAt(linear);
  return b ? b->owner : kSystem;
}

// Takes only the start address of a block and ignores others, while readOnly() answers for an
// address anywhere inside one.
void Memory::setReadOnly(uint32_t linear, bool ro) {
  auto it = blocks_.find(linear);
  if (it != blocks_.end()) it->second.readOnly = ro;
}

bool Memory::readOnly(uint32_t linear) const {
  const Block* b = blockAt(linear);
  return b && b->readOnly;
}

// Only a block's start address frees it. Selectors and aliases over the block stay, but at() finds
// no bytes through them until another block lies there.
bool Memory::free(uint32_t linear) {
  auto it = blocks_.find(linear);
  if (it == blocks_.end()) return false;
  arena().give(it->first, it->second.size);
  spareBlocks_.erase(blocks_, it);
  return true;
}

size_t Memory::freeProgram(Owner program) {
  size_t n = 0;
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    if (it->second.owner != program) {
      ++it;
      continue;
    }
    arena().give(it->first, it->second.size);
    it = blocks_.erase(it);
    ++n;
  }
  return n;
}

uint32_t Memory::freeMappedRange(uint32_t length) const {
  // The lowest stretch above the arena that no alias or external range
  // holds, with a page between it and the next: an alias's addresses are
  // given back when it is removed.
  auto span = [](uint64_t bytes) { return ((bytes + 0xFFF) & ~uint64_t(0xFFF)) + 0x1000; };
  // A length of 0x1800 needs 0x3000: two pages and the page kept between ranges.
  const uint64_t need = span(length);
  uint64_t a = kMappedBase;
  // Each pass moves the candidate past the last range that reaches into it. Moving past an alias
  // can run into an external range and the reverse, so both maps are checked until neither moves
  // it.
  for (bool moved = true; moved && a + need <= kMappedEnd;) {
    moved = false;
    auto pastBlocker = [&](const auto& ranges) {
      auto it = ranges.upper_bound(uint32_t(a + need - 1));
      if (it == ranges.begin()) return;
      --it;
      const uint64_t end = it->first + span(it->second.second);
      if (end > a) {
        a = end;
        moved = true;
      }
    };
    pastBlocker(aliases_);
    pastBlocker(external_);
  }
  return a + need <= kMappedEnd ? uint32_t(a) : 0;
}

uint32_t Memory::mapExternal(uint8_t* host, uint32_t length) {
  const uint32_t a = freeMappedRange(length);
  if (a) external_[a] = {host, length};
  return a;
}

uint8_t* Memory::at(uint32_t linear, uint32_t length) {
  // Aliases and external ranges lie above the arena's blocks.
  if (linear < kMappedBase) return blockBytes(linear, length);
  auto x = external_.upper_bound(linear);
  if (x != external_.begin()) {
    --x;
    uint32_t off = linear - x->first;
    if (off < x->second.second) {
      // An access that starts in a range must also end in it; it never runs on into a neighbour.
      if (uint64_t(off) + length > x->second.second) return nullptr;
      return x->second.first + off;
    }
  }
  auto a = aliases_.upper_bound(linear);
  if (a != aliases_.begin()) {
    --a;
    uint32_t off = linear - a->first;
    if (off < a->second.second) {
      if (uint64_t(off) + length > a->second.second) return nullptr;
      // An alias holds a linear address, not a host pointer, so the target is looked up again.
      // This also serves an alias made over an external range or another alias.
      return at(a->second.first + off, length);
    }
  }
  return blockBytes(linear, length);
}

uint8_t* Memory::blockBytes(uint32_t linear, uint32_t length) const {
  auto it = blocks_.upper_bound(linear);
  if (it == blocks_.begin()) return nullptr;
  --it;
  uint64_t end = uint64_t(it->first) + it->second.size;
  if (linear < it->first || uint64_t(linear) + length > end) return nullptr;
  return reinterpret_cast<uint8_t*>(uintptr_t(linear));
}

uint32_t Memory::alias(uint32_t linear, uint32_t length) {
  if (!at(linear, length)) return 0;
  const uint32_t a = freeMappedRange(length);
  if (a) spareAliases_.put(aliases_, a, {linear, length});
  return a;
}

bool Memory::unalias(uint32_t aliasLinear) {
  auto it = aliases_.find(aliasLinear);
  if (it == aliases_.end()) return false;
  spareAliases_.erase(aliases_, it);
  return true;
}

// Dropping the two privilege bits lets 0xC004 to 0xC007 share slot 0x3001, while bit 2 still keeps
// global and local selectors apart.
Memory::Descriptor& Memory::slot(uint16_t selector) {
  std::unique_ptr<Descriptor>& d = descriptors_[selector >> 2];
  if (!d) {
    if (spareDescriptors_.empty()) return *(d = std::make_unique<Descriptor>());
    d = std::move(spareDescriptors_.back());
    spareDescriptors_.pop_back();
    *d = Descriptor{};
  }
  return *d;
}

void Memory::setDescriptor(uint16_t selector, const Descriptor& d) { slot(selector) = d; }

// The pointer must not be kept across freeSelector(), after which the same object may describe
// another selector.
const Memory::Descriptor* Memory::descriptor(uint16_t selector) const {
  return descriptors_[selector >> 2].get();
}

void Memory::freeSelector(uint16_t selector) {
  std::unique_ptr<Descriptor>& d = descriptors_[selector >> 2];
  // Past the spare limit the descriptor is destroyed by the reset below; either way the slot ends
  // up empty, which marks the selector free.
  if (d && spareDescriptors_.size() < kSpareDescriptors) spareDescriptors_.push_back(std::move(d));
  d.reset();
}

uint16_t Memory::allocGdtSelector() {
  while (nextGdt_ < 0xFFF8) {
    uint16_t s = nextGdt_;
    nextGdt_ = uint16_t(nextGdt_ + 8);
    if (!descriptor(s)) {
      slot(s) = Descriptor{};  // reserved, not present until set
      return s;
    }
  }
  return 0;
}

uint16_t Memory::allocLdtSelector() {
  // The cursor runs from 0xC007 to 0xFFF7 and starts over, so freed selectors come round again.
  // That ring has 2047 selectors, so the tries cover it fully before giving up.
  for (uint32_t tries = 0; tries < 0x2000; ++tries) {
    uint16_t s = nextLdt_;
    nextLdt_ = uint16_t(nextLdt_ < 0xFFF0 ? nextLdt_ + 8 : kFirstDynamicLdt);
    if (!descriptor(s)) {
      slot(s) = Descriptor{};
      return s;
    }
  }
  return 0;
}

uint16_t Memory::makeLdtSelector(uint8_t* host, uint32_t base, uint32_t length, uint8_t access) {
  return makeLdtSelector(host, base, length, access, program_);
}

uint16_t Memory::makeLdtSelector(uint8_t* host, uint32_t base, uint32_t length, uint8_t access,
                                 Owner owner) {
  uint16_t s = allocLdtSelector();
  if (!s) return 0;
  setDescriptor(s, Descriptor{host, base, length ? length - 1 : 0, access, false, false, owner});
  // A limit of 0 still admits one byte, so an empty segment is marked not present instead, and
  // resolve() gives null for it.
  if (!length) slot(s).access &= uint8_t(~kPresent);
  return s;
}

uint32_t Memory::tiledFar(uint32_t linear) {
  if (linear < kArenaBase || linear >= kArenaBase + kArenaSize || !at(linear, 1)) return 0;
  // For 0x08012345 the selector is 0x0801 << 3 | 7 = 0x400F and the far pointer 0x400F2345. Arena
  // tiles end at 0xBFFF, below the dynamic selectors.
  uint16_t sel = uint16_t(((linear >> 16) << 3) | 7);
  if (!descriptor(sel)) {
    uint32_t base = linear & 0xFFFF0000u;
    setDescriptor(sel, Descriptor{nullptr, base, 0xFFFF, readOnly(linear) ? kReadOnlyData : kData, false, true});
  }
  return (uint32_t(sel) << 16) | (linear & 0xFFFF);
}

uint8_t* Memory::resolve(uint16_t selector, uint32_t offset, uint32_t length) const {
  const Descriptor* d = descriptor(selector);
  if (!d || !(d->access & kPresent)) return nullptr;
  if (d->tiled) {
    // The tile spans 64 KiB whatever blocks lie in it, so the limit is checked here and the block
    // bounds by at().
    if (uint64_t(offset) + length > uint64_t(d->limit) + 1) return nullptr;
    return const_cast<Memory*>(this)->at(d->base + offset, length);
  }
  if (d->flat) {
    // Offsets are linear addresses in this process.
    return const_cast<Memory*>(this)->at(offset, length);
  }
  uint8_t* host = d->host;
  if (d->view) {
    // The mark is set before the limit checks, so even an access that then gives null leaves the
    // view handed out.
    d->view->handedOut = true;
    host = d->view->bytes ? d->view->bytes + d->viewOffset : nullptr;
  }
  if (!host) return nullptr;
  // The limit is the last valid offset: with 0xFFF, two bytes at 0xFFE pass and three do not. An
  // empty access may also stand just past the end, at 0x1000.
  if (length && uint64_t(offset) + length - 1 > d->limit) return nullptr;
  if (!length && offset > uint64_t(d->limit) + 1) return nullptr;
  return host + offset;
}

void Memory::mapPhysical(uint32_t physical, uint32_t length, uint8_t* host) {
  physical_.push_back({physical, length, host});
}

void Memory::mapWindow(uint32_t physical, uint32_t length, WindowView* view) {
  windows_.push_back({physical, length, view});
}

// The first window added that holds the whole range wins; on null, offset is left unset.
WindowView* Memory::window(uint32_t physical, uint32_t length, uint32_t* offset) const {
  for (auto& w : windows_)
    if (physical >= w.start && uint64_t(physical) + length <= uint64_t(w.start) + w.length) {
      *offset = physical - w.start;
      return w.view;
    }
  return nullptr;
}

// Searches the plain ranges only, so a caller that wants device windows to come first must ask
// window() before this.
uint8_t* Memory::physical(uint32_t physical, uint32_t length) const {
  for (auto& r : physical_)
    if (physical >= r.start && uint64_t(physical) + length <= uint64_t(r.start) + r.length)
      return r.host + (physical - r.start);
  return nullptr;
}

}  // namespace stelo
