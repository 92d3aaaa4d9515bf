// Resources of a module as the window manager reads them. A module exports
// its table under RESOURCE_TABLE_EXPORT (platform/resource.h): records of
// (type, id, size, bytes). The types are the host's numbers; every format
// is little-endian bytes, read with bounds checks (a damaged resource is
// refused as if it were missing).
//
// RT_STRING: one string per id, its bytes and a terminating zero.
//
// RT_DIALOG: a dialog or secondary-window template.
//   u16 version (1), u16 item count, then the items in pre-order (the
//   window, then each of its children with their own children). An item:
//     u16 size of the item record, u16 number of direct children,
//     u32 window style, u32 frame creation flags (FCF_*, for a frame),
//     i16 x, y, cx, cy (pels, in the parent's coordinates), u16 id,
//     u16 class length, u16 text length, u16 control-data length,
//     u16 presentation-parameter length, then those bytes in that order.
//   The class is a registered name or a built-in WC_* name. Presentation
//   parameters are records u32 attribute, u32 length, bytes.
//   Item 0 is the dialog window itself (class WC_FRAME for a dialog).
//
// RT_MENU: u16 version (1), u16 item count, then per item:
//     u16 size of the item record (without a submenu), u16 style (MIS_*),
//     u16 attributes (MIA_*), u16 id, u16 text length, text bytes;
//   an item of style MIS_SUBMENU is followed by its submenu in the same
//   form.
//
// RT_ACCELTABLE: u16 count, u16 code page, then per entry u16 flags (AF_*),
//   u16 key (a character, or a VK_* value with AF_VIRTUALKEY), u16 command.
//
// RT_HELPTABLE: which help panel serves which window (platform/help.h).
//   u16 version (1), u16 window count, then per window: u16 window id (the
//   application window's id: a frame's is its resource id), u16 its panel,
//   u16 item count, then per item u16 id (a control or command of the
//   window), u16 its panel.
//
// RT_POINTER and RT_BITMAP: the bytes of a bitmap file in the platform's
//   bitmap format (file header "BM", 64-byte information header, colour
//   table, bottom-up rows padded to 32 bits); a pointer's hot spot is its
//   centre.
#pragma once
#include <cstdint>

#include "platform/resource.h"
#include "platform/window.h"

#ifdef __cplusplus
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Builders of the formats above, for modules that carry their resources as
// data: each returns the bytes for one table record.
namespace winres {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void putBytes(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

struct PresParam {
  ULONG attribute = 0;
  Bytes value = {};
};

// One window of a template: a control, or the dialog window itself.
struct Item {
  std::string cls = {};
  std::string text = {};
  ULONG style = 0;
  LONG x = 0, y = 0, cx = 0, cy = 0;
  USHORT id = 0;
  Bytes ctlData = {};
  std::vector<PresParam> presParams = {};
  std::vector<Item> children = {};
  ULONG frameFlags = 0;
};

namespace detail {
inline size_t countItems(const Item& i) {
  size_t n = 1;
  for (const Item& c : i.children) n += countItems(c);
  return n;
}
inline void putItem(Bytes& b, const Item& i) {
  Bytes pp;
  for (const PresParam& p : i.presParams) {
    put32(pp, p.attribute);
    put32(pp, uint32_t(p.value.size()));
    pp.insert(pp.end(), p.value.begin(), p.value.end());
  }
  const size_t size = 30 + i.cls.size() + i.text.size() + i.ctlData.size() + pp.size();
  put16(b, uint32_t(size));
  put16(b, uint32_t(i.children.size()));
  put32(b, i.style);
  put32(b, i.frameFlags);
  put16(b, uint16_t(int16_t(i.x)));
  put16(b, uint16_t(int16_t(i.y)));
  put16(b, uint16_t(int16_t(i.cx)));
  put16(b, uint16_t(int16_t(i.cy)));
  put16(b, i.id);
  put16(b, uint32_t(i.cls.size()));
  put16(b, uint32_t(i.text.size()));
  put16(b, uint32_t(i.ctlData.size()));
  put16(b, uint32_t(pp.size()));
  putBytes(b, i.cls);
  putBytes(b, i.text);
  b.insert(b.end(), i.ctlData.begin(), i.ctlData.end());
  b.insert(b.end(), pp.begin(), pp.end());
  for (const Item& c : i.children) putItem(b, c);
}
}  // namespace detail

// A dialog template whose window is `window` (its children the controls).
inline Bytes dialog(const Item& window) {
  Bytes b;
  put16(b, 1);
  put16(b, uint32_t(detail::countItems(window)));
  detail::putItem(b, window);
  return b;
}

struct MenuItem {
  std::string text = {};
  USHORT id = 0;
  USHORT style = 0;      // MIS_*
  USHORT attribute = 0;  // MIA_*
  std::vector<MenuItem> submenu = {};
};

namespace detail {
inline void putMenu(Bytes& b, const std::vector<MenuItem>& items) {
  put16(b, 1);
  put16(b, uint32_t(items.size()));
  for (const MenuItem& m : items) {
    put16(b, uint32_t(10 + m.text.size()));
    put16(b, m.submenu.empty() ? m.style : uint16_t(m.style | 0x0010));
    put16(b, m.attribute);
    put16(b, m.id);
    put16(b, uint32_t(m.text.size()));
    putBytes(b, m.text);
    if (!m.submenu.empty()) putMenu(b, m.submenu);
  }
}
}  // namespace detail

inline Bytes menu(const std::vector<MenuItem>& items) {
  Bytes b;
  detail::putMenu(b, items);
  return b;
}

struct Accel {
  USHORT flags = 0;  // AF_*
  USHORT key = 0;
  USHORT command = 0;
};

inline Bytes accelTable(std::initializer_list<Accel> entries, USHORT codepage = 850) {
  Bytes b;
  put16(b, uint32_t(entries.size()));
  put16(b, codepage);
  for (const Accel& a : entries) {
    put16(b, a.flags);
    put16(b, a.key);
    put16(b, a.command);
  }
  return b;
}

struct HelpItem {
  USHORT id = 0;
  USHORT panel = 0;
};
struct HelpWindow {
  USHORT window = 0;
  USHORT panel = 0;
  std::vector<HelpItem> items = {};
};

inline Bytes helpTable(const std::vector<HelpWindow>& windows) {
  Bytes b;
  put16(b, 1);
  put16(b, uint32_t(windows.size()));
  for (const HelpWindow& w : windows) {
    put16(b, w.window);
    put16(b, w.panel);
    put16(b, uint32_t(w.items.size()));
    for (const HelpItem& i : w.items) {
      put16(b, i.id);
      put16(b, i.panel);
    }
  }
  return b;
}

inline Bytes string(std::string_view text) {
  Bytes b(text.begin(), text.end());
  b.push_back(0);
  return b;
}

}  // namespace winres
#endif
