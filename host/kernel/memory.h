// The machine's memory: a 32-bit linear address space, descriptor tables of
// selectors (base, limit, rights) over it, and the physical ranges that
// devices decode (the board's memory window, the BIOS data area).
//
// Linear memory lives in one arena mapped at its own addresses, so a pointer
// into it, cast to 32 bits, is its linear address; no pointer is truncated.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "host/hw/window_view.h"
#include "host/kernel/spare_nodes.h"

namespace stelo {

class Faults;

class Memory {
 public:
  // Memory belongs to a program or to the system. A program owns the blocks
  // it allocates and the local descriptors made for it; the system owns the
  // kernel's buffers, the drivers' segments and every global descriptor.
  using Owner = uint16_t;
  static constexpr Owner kSystem = 0;
  static constexpr Owner kFirstProgram = 1;  // the machine's own program

  // The arena lies below 512 MiB, so every linear address in it also has a
  // tiled 16:16 form: selector (linear >> 16) << 3 | 7, offset linear & 0xFFFF.
  static constexpr uint32_t kArenaBase = 0x08000000u;
  static constexpr uint32_t kArenaSize = 0x10000000u;  // 256 MiB, committed on use

  // Access byte bits, as the descriptor tables hold them.
  static constexpr uint8_t kWritable = 0x02;
  static constexpr uint8_t kCode = 0x08;
  static constexpr uint8_t kSegment = 0x10;
  static constexpr uint8_t kPresent = 0x80;
  static constexpr uint8_t kData = kPresent | kSegment | kWritable;  // 0x92
  static constexpr uint8_t kReadOnlyData = kPresent | kSegment;      // 0x90

  struct Descriptor {
    uint8_t* host = nullptr;  // where offset 0 lives for this process
    uint32_t base = 0;        // linear base, as GetDescInfo reports it
    uint32_t limit = 0;       // last valid offset
    uint8_t access = 0;
    bool flat = false;        // offsets are linear addresses
    bool tiled = false;       // a tile of the linear space: bytes through at()
    Owner owner = kSystem;    // a tile's bytes belong to the owners of its blocks
    // A device window's: offset 0 lives at view->bytes + viewOffset, wherever
    // the device shows it at the time of the access (host is then null).
    WindowView* view = nullptr;
    uint32_t viewOffset = 0;
  };

  explicit Memory(Faults& faults);
  ~Memory();

  // The program whose calls run now (the machine's own program unless a
  // ProgramScope says otherwise); a new program's number.
  Owner program() const { return program_; }
  Owner newProgram() { return ++lastProgram_; }
  class ProgramScope {
   public:
    ProgramScope(Memory& m, Owner program) : m_(m), saved_(m.program_) { m.program_ = program; }
    ~ProgramScope() { m_.program_ = saved_; }
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

   private:
    Memory& m_;
    Owner saved_;
  };

  // Linear allocations (committed), owned by the current program. 0 when
  // out of memory or failed on demand.
  uint32_t alloc(uint32_t size, const char* faultName = "kernel.DosAllocMem");
  // A block of the system's own (never failed on demand).
  uint32_t allocSystem(uint32_t size);
  // The owner of the block holding the linear address; kSystem where no block is.
  Owner blockOwner(uint32_t linear) const;
  bool free(uint32_t linear);
  // Frees every block the program still holds (its end); answers how many.
  size_t freeProgram(Owner program);
  // Bytes at a linear address when [addr, addr+len) lies inside one block
  // (or an alias of one); else null.
  uint8_t* at(uint32_t linear, uint32_t length);
  size_t liveBlocks() const { return blocks_.size(); }
  // Blocks a program committed without write access; a selector over them
  // is read-only.
  void setReadOnly(uint32_t linear, bool readOnly);
  bool readOnly(uint32_t linear) const;

  // Host bytes outside the arena (a driver's data segment) given a linear
  // address range of their own.
  uint32_t mapExternal(uint8_t* host, uint32_t length);

  // An alias of a linear range at another linear address (global mapping).
  uint32_t alias(uint32_t linear, uint32_t length);
  bool unalias(uint32_t aliasLinear);

  // Descriptor tables. GDT selectors have bit 2 clear; LDT selectors set.
  void setDescriptor(uint16_t selector, const Descriptor& d);
  const Descriptor* descriptor(uint16_t selector) const;
  void freeSelector(uint16_t selector);
  uint16_t allocGdtSelector();  // 0 when none left
  uint16_t allocLdtSelector();
  // A local selector over linear memory (or over any host bytes, for kernel
  // use), owned by the current program or by the owner given.
  uint16_t makeLdtSelector(uint8_t* host, uint32_t base, uint32_t length, uint8_t access);
  uint16_t makeLdtSelector(uint8_t* host, uint32_t base, uint32_t length, uint8_t access,
                           Owner owner);

  // The tiled far pointer of a linear address in the arena (0 when none):
  // what a program hands a 16-bit driver inside a record.
  uint32_t tiledFar(uint32_t linear);

  // Resolves selector:offset for length bytes; null when it would fault.
  uint8_t* resolve(uint16_t selector, uint32_t offset, uint32_t length) const;

  // Physical ranges decoded by devices.
  void mapPhysical(uint32_t physical, uint32_t length, uint8_t* host);
  uint8_t* physical(uint32_t physical, uint32_t length) const;
  // A device window over a physical range, ahead of the ranges above: its
  // bytes lie at view->bytes, which the device moves (a bank switch); a
  // selector's access through it marks the view handed out. window()
  // gives the view holding [physical, physical + length) and the offset into
  // it, or null.
  void mapWindow(uint32_t physical, uint32_t length, WindowView* view);
  WindowView* window(uint32_t physical, uint32_t length, uint32_t* offset) const;

 private:
  Faults& faults_;
  struct Block {
    uint32_t size;
    Owner owner;
    bool readOnly = false;
  };
  std::map<uint32_t, Block> blocks_;  // by linear address
  SpareNodes<std::map<uint32_t, Block>> spareBlocks_;
  const Block* blockAt(uint32_t linear) const;
  uint8_t* blockBytes(uint32_t linear, uint32_t length) const;  // in one block, else null
  uint32_t allocFor(Owner owner, uint32_t size, const char* faultName);
  Owner program_ = kFirstProgram;
  Owner lastProgram_ = kFirstProgram;
  std::map<uint32_t, std::pair<uint32_t, uint32_t>> aliases_;  // alias -> (linear, size)
  SpareNodes<std::map<uint32_t, std::pair<uint32_t, uint32_t>>> spareAliases_;
  // Both tables by selector without its privilege bits: a slot each.
  static constexpr size_t kSelectors = 0x10000 >> 2;
  std::vector<std::unique_ptr<Descriptor>> descriptors_;
  // Descriptors of freed selectors, used again for the next ones made (a
  // request's packet and buffers each get a selector of their own).
  static constexpr size_t kSpareDescriptors = 8;
  std::vector<std::unique_ptr<Descriptor>> spareDescriptors_;
  // A selector's slot, made (cleared) when empty.
  Descriptor& slot(uint16_t selector);
  std::map<uint32_t, std::pair<uint8_t*, uint32_t>> external_;  // linear -> (host, size)
  struct PhysRange {
    uint32_t start, length;
    uint8_t* host;
  };
  std::vector<PhysRange> physical_;
  struct WindowRange {
    uint32_t start, length;
    WindowView* view;
  };
  std::vector<WindowRange> windows_;
  uint16_t nextGdt_ = 0x0300;
  static constexpr uint16_t kFirstDynamicLdt = 0xC007;  // above the tiles
  uint16_t nextLdt_ = kFirstDynamicLdt;
  // Where aliases and external ranges are placed: above the arena and the
  // programs' tiles.
  static constexpr uint64_t kMappedBase = 0xA0000000u, kMappedEnd = 0xFFFFF000u;
  static_assert(uint64_t(kArenaBase) + kArenaSize <= kMappedBase);
  uint32_t freeMappedRange(uint32_t length) const;  // 0 when none is left
};

// The process-wide arena all machines allocate from.
uint8_t* arenaBase();

}  // namespace stelo
