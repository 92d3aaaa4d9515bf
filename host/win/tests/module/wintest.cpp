// A module with window resources for the window manager's tests: dialog
// templates, strings, a menu bar, an accelerator table and a pointer, made
// with the platform's resource builders as any module would.
#include <vector>

#include "platform/winctl.h"
#include "platform/winres.h"
#include "stelo/export.h"

namespace {

using winres::Item;

// A dialog: a frame with a title and a dialog border, four controls.
const winres::Bytes
    kDialog100 =
        winres::dialog(
            Item{
                .cls = WC_FRAME,
                .text = "Test Dialog",
                .style = FS_DLGBORDER,
                .x = 100,
                .y = 80,
                .cx = 200,
                .cy = 150,
                .id = 100,
                .children =
                    {
                        Item{.cls = "TestControl",
                             .text = "first",
                             .style = WS_VISIBLE | WS_TABSTOP,
                             .x = 10,
                             .y = 10,
                             .cx = 60,
                             .cy = 20,
                             .id = 101},
                        Item{.cls = "TestControl",
                             .text = "second",
                             .style = WS_VISIBLE | WS_TABSTOP,
                             .x = 80,
                             .y = 10,
                             .cx = 60,
                             .cy = 20,
                             .id = 102},
                        Item{.cls = "TestControl",
                             .text = "frame",
                             .style = WS_VISIBLE,
                             .x = 10,
                             .y = 40,
                             .cx = 160,
                             .cy = 90,
                             .id = 103,
                             .children = {Item{.cls = "TestControl",
                                               .text = "inner",
                                               .style = WS_VISIBLE,
                                               .x = 5,
                                               .y = 5,
                                               .cx = 20,
                                               .cy = 10,
                                               .id = 104}}},
                    },
                .frameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
            });

// A visible dialog (for modal runs) with one control.
const winres::Bytes kDialog200 = winres::dialog(Item{
    .cls = WC_FRAME,
    .text = "Modal",
    .style = WS_VISIBLE | FS_DLGBORDER,
    .x = 10,
    .y = 10,
    .cx = 120,
    .cy = 90,
    .id = 200,
    .children = {Item{.cls = "TestControl",
                      .text = "ok",
                      .style = WS_VISIBLE | WS_TABSTOP,
                      .x = 10,
                      .y = 10,
                      .cx = 40,
                      .cy = 20,
                      .id = 201}},
    .frameFlags = FCF_DLGBORDER,
});

// A page-like secondary window: no frame controls, hidden.
const winres::Bytes kDialog300 = winres::dialog(Item{
    .cls = WC_FRAME,
    .style = 0,
    .x = 0,
    .y = 0,
    .cx = 160,
    .cy = 120,
    .id = 300,
    .children = {Item{.cls = "TestControl",
                      .text = "a",
                      .style = WS_VISIBLE | WS_TABSTOP,
                      .x = 4,
                      .y = 4,
                      .cx = 30,
                      .cy = 12,
                      .id = 301},
                 Item{.cls = "TestControl",
                      .text = "b",
                      .style = WS_VISIBLE | WS_TABSTOP,
                      .x = 40,
                      .y = 4,
                      .cx = 30,
                      .cy = 12,
                      .id = 302}},
});

// A dialog naming a class nobody registered.
const winres::Bytes kDialog400 =
    winres::dialog(Item{.cls = WC_FRAME,
                        .style = 0,
                        .cx = 50,
                        .cy = 50,
                        .id = 400,
                        .children = {Item{.cls = "NoSuchClass", .cx = 10, .cy = 10, .id = 401}}});

// A damaged template: cut short.
const winres::Bytes kDialog500 = [] {
  // The template is built whole first, so the cut on the next line is its only damage. The work is
  // done on a local because kDialog500 is const and can't be shortened once it is set.
  winres::Bytes b = winres::dialog(Item{.cls = WC_FRAME, .cx = 50, .cy = 50, .id = 500});
  // Takes the last three bytes off the end and leaves the start as the builder wrote it. The size
  // is unsigned, so the template must be at least three bytes long or the subtraction would wrap
  // to a huge length. The resource table takes its length from size(), so a reader is told the
  // short length and has to notice that the content runs out before it does.
  b.resize(b.size() - 3);
  return b;
}();

// The items with ids 11 and 12 are inside the submenu of item 10, so finding them by id means
// going down one level, while 10, 20 and 30 are on the bar itself. "~Help" is the one item that
// starts out disabled, through its attribute and not its style.
const winres::Bytes kMenu1000 = winres::menu({
    {.text = "~File",
     .id = 10,
     .style = MIS_TEXT,
     .submenu = {{.text = "~Open", .id = 11, .style = MIS_TEXT},
                 {.text = "~Close", .id = 12, .style = MIS_TEXT}}},
    {.text = "~Edit", .id = 20, .style = MIS_TEXT},
    {.text = "~Help", .id = 30, .style = MIS_TEXT, .attribute = MIA_DISABLED},
});

// The letter 'c' is there twice, told apart only by AF_CONTROL: plain it gives 1005, with Ctrl
// 1016. A match that ignored the modifiers would give 1005 for both. Command 1029 is reached from
// the character '+' as well as from the virtual key VK_UP, so a command does not lead back to a
// single key.
const winres::Bytes kAccel1000 = winres::accelTable({
    {.flags = AF_CHAR, .key = 'c', .command = 1005},
    {.flags = AF_CHAR | AF_CONTROL, .key = 'c', .command = 1016},
    {.flags = AF_CHAR, .key = '+', .command = 1029},
    {.flags = AF_CHAR, .key = '-', .command = 1030},
    {.flags = AF_VIRTUALKEY, .key = VK_UP, .command = 1029},
    {.flags = AF_VIRTUALKEY, .key = VK_F3, .command = 1048},
    {.flags = AF_VIRTUALKEY | AF_SHIFT, .key = VK_PRINTSCRN, .command = 1020},
});

// The tilde is part of the string's data here, just as in the menu texts above.
const winres::Bytes kString1 = winres::string("~Default Size");
// The text has 41 characters, so a buffer needs 42 bytes to hold it with its terminating zero; a
// smaller one gets only the beginning.
const winres::Bytes kString2 = winres::string("A string of some length, cut at the limit");
// A string resource without its terminating zero ends with the resource.
const char kString3[] = {'n', 'o', ' ', 'e', 'n', 'd'};

// A pointer: a bitmap file's first bytes are enough for the window manager.
const unsigned char kPointer1005[] = {'B', 'M', 0, 0, 0, 0};

}  // namespace

// Each row gives type, id, size and data, and the row of zeros marks the end, so new rows go
// before it. An id is unique only within its type: 1000 is both the menu and the accelerator
// table. The rows point into the constants above and own nothing. Those constants must stay above
// the table, because objects of one source file are initialized in order and size() and data() are
// read while the table is filled. kString3 has no zero to stop at, so its length, 6, has to come
// from sizeof.
STELO_EXPORT const RESOURCEENTRY SteloResourceTable[] = {
    {RT_DIALOG, 100, ULONG(kDialog100.size()), kDialog100.data()},
    {RT_DIALOG, 200, ULONG(kDialog200.size()), kDialog200.data()},
    {RT_DIALOG, 300, ULONG(kDialog300.size()), kDialog300.data()},
    {RT_DIALOG, 400, ULONG(kDialog400.size()), kDialog400.data()},
    {RT_DIALOG, 500, ULONG(kDialog500.size()), kDialog500.data()},
    {RT_MENU, 1000, ULONG(kMenu1000.size()), kMenu1000.data()},
    {RT_ACCELTABLE, 1000, ULONG(kAccel1000.size()), kAccel1000.data()},
    {RT_STRING, 1, ULONG(kString1.size()), kString1.data()},
    {RT_STRING, 2, ULONG(kString2.size()), kString2.data()},
    {RT_STRING, 3, sizeof kString3, kString3},
    {RT_POINTER, 1005, sizeof kPointer1005, kPointer1005},
    {0, 0, 0, nullptr},
};
