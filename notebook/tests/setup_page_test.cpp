// The Setup page: what it shows of the board, the display profiles it
// applies, Reset and Undo All, the Corvo board's digitizer choice, and the
// driver initialisation file it leaves.
#include <gtest/gtest.h>

#include <map>

#include "host/display/screen.h"
#include "host/hw/board.h"
#include "host/hw/videoproc_regs.h"
#include "host/win/trace.h"
#include "notebook/tests/page_fixture.h"
#include "platform/vcai.h"
#include "stelo/bytes.h"

namespace {

using nbtest::PageFixture;
using Record = stelo::Kernel::IoctlRecord;
namespace s = nb::ids::setup;
namespace sc = nb::ids::setup::corvo;

std::string Text(HWND window) {
  char text[128] = {};
  WinQueryWindowText(window, sizeof text, text);
  return text;
}

// The device as a second program sees it.
struct Device {
  int16_t handle;
  explicit Device(const char* word) : handle(_VcaiDeviceOpen(word, 1)) {}
  std::map<std::string, ULONG> variables() {
    std::map<std::string, ULONG> out;
    _VcaiDeviceConnect(handle);
    for (USHORT cls : {0, 1})
      for (USHORT j = 0; j < 128; ++j) {
        char name[VCAI_NAME_SIZE] = {};
        ULONG value = 0;
        if (!_VcaiVarEnum(name, cls, j, &value)) break;
        out[std::to_string(cls) + ":" + name] = value;
      }
    return out;
  }
  void write(const char* name, USHORT cls, ULONG value) {
    _VcaiDeviceConnect(handle);
    _VcaiVarWrite(name, cls, value);
  }
  ULONG read(const char* name, USHORT cls) {
    ULONG v = 0;
    _VcaiDeviceConnect(handle);
    _VcaiVarRead(name, cls, &v);
    return v;
  }
  VcaiDeviceInfo info() {
    VcaiDeviceInfo i{};
    i.Size = VCAI_DEVICE_INFO_SIZE;
    _VcaiDeviceConnect(handle);
    _VcaiDeviceInfoGet(&i);
    return i;
  }
};

// The private command word of a request of function 0x79, or 0.
uint32_t Command(const Record& r) {
  return r.function == VCA_FN_AUDIO && r.data.size() >= 8 ? stelo::get32(r.data.data() + 4) : 0;
}
// The name of a variable write (its parameter packet), or "".
std::string VariableName(const Record& r) {
  if (Command(r) != VCA_ESC_VARIABLE || r.param.size() < VCA_VARIABLE_RECORD_SIZE ||
      stelo::get16(r.param.data() + VCA_VR_FLAGS) != VCA_VR_WRITE)
    return "";
  return std::string(reinterpret_cast<const char*>(r.param.data() + VCA_VR_NAME));
}

class SetupPage : public ::testing::TestWithParam<const char*> {};

TEST_P(SetupPage, ShowsTheProductTheVersionsAndTheVideoCard) {
  PageFixture f(GetParam());
  const std::string build = GetParam();
  const bool corvo = build == "CORVONB";
  const char* word = build == "VANTANB" ? "VANTA" : build == "SOLSTNB" ? "SOLST" : "CORVO";
  Device d(word);
  const VcaiDeviceInfo info = d.info();
  const char* ours = build == "VANTANB" ? "1.3" : build == "SOLSTNB" ? "3.5" : "1.4";
  EXPECT_EQ(Text(f.control(nb::kSetup, s::kProduct)), info.Product);
  EXPECT_EQ(Text(f.control(nb::kSetup, s::kManufacturer)), info.Manufacturer);
  EXPECT_EQ(Text(f.control(nb::kSetup, s::kVersion)), std::string(info.Version) + ", " + ours);
  const uint32_t chip = corvo ? sc::kChip : s::kChip;
  EXPECT_EQ(Text(f.control(nb::kSetup, chip)), "VGA Adapter Indeterminate chip type 0");
  if (corvo) {
    // No board line, no Reset.
    EXPECT_EQ(Text(f.control(nb::kSetup, 1010)), "Video Card :");
    EXPECT_EQ(f.control(nb::kSetup, s::kReset), 0u);
  } else {
    VcaiInfo board{};
    _VcaiDeviceConnect(d.handle);
    _VcaiInfoGet(&board);
    const char* source = board.ClockSource == 0 ? "Crystal" : "Oscillator";
    EXPECT_EQ(Text(f.control(nb::kSetup, s::kBoard)),
              "Type " + std::to_string(board.BoardType) + ", 27 MHz, " + source);
    EXPECT_NE(f.control(nb::kSetup, s::kReset), 0u);
  }
}

TEST_P(SetupPage, ListsTheMatchingProfilesInFileOrder) {
  PageFixture f(GetParam(), {.profileFile = "; Version 2\n; profiles\n; 2\n; SLDIVIDER,1\n"
                                            "; SLVCOGAIN,1\n"
                                            "\"first\" 1024 768 256 900 2\n"
                                            "\"other mode\" 800 600 256 700 1\n"
                                            "\"second\" 1024 768 256 1000 3\n"});
  const bool corvo = std::string(GetParam()) == "CORVONB";
  const HWND combo = f.control(nb::kSetup, corvo ? sc::kProfiles : s::kProfiles);
  ASSERT_EQ(f.send(combo, LM_QUERYITEMCOUNT), 2u);
  char item[80] = {};
  f.send(combo, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof item), MPFROMP(item));
  EXPECT_STREQ(item, "first");
  f.send(combo, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof item), MPFROMP(item));
  EXPECT_STREQ(item, "second");
  EXPECT_EQ(Text(combo), "No Change");
}

INSTANTIATE_TEST_SUITE_P(Builds, SetupPage, nbtest::AllBuilds(), nbtest::BuildName);

const char kTwoProfiles[] =
    "; Version 2\n; profiles\n; 2\n; CROPTOP,1\n; CROPLEFT,1\n"
    "\"first\" 1024 768 256 20 30\n\"second\" 1024 768 256 35 45\n";

TEST(SetupPageProfiles, APickThenOkWritesTheColumnsThenResetsAndRedraws) {
  PageFixture f("SOLSTNB", {.profileFile = kTwoProfiles});
  const HWND combo = f.control(nb::kSetup, s::kProfiles);
  f.send(combo, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  f.settle();
  EXPECT_EQ(Text(combo), "second");
  f.markIoctls();
  f.ws().trace().start();
  f.click(nb::kSetup, nb::ids::kOkButton);
  f.ws().trace().stop();
  std::vector<std::string> sent;
  for (const Record& r : f.boardIoctls()) {
    if (const std::string name = VariableName(r); !name.empty())
      sent.push_back(name + "=" + std::to_string(stelo::get32(r.param.data() + VCA_VR_VALUE)));
    else if (Command(r) == VCA_ESC_REINITIALISE)
      sent.push_back("reset");
    else if (Command(r) == VCA_ESC_REAPPLY_WINDOW)
      sent.push_back("redraw");
  }
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
            (std::vector<std::string>{"CROPTOP=35", "CROPLEFT=45", "reset", "redraw"}));
  // The driver keeps what it was given (it may round a crop value).
  Device d("SOLST");
  EXPECT_NEAR(double(d.read("CROPTOP", 1)), 35, 1);
  EXPECT_NEAR(double(d.read("CROPLEFT", 1)), 45, 1);
  // The VGA Sync page is told to read its values again.
  bool refreshed = false;
  for (const auto& e : f.ws().trace().entries())
    refreshed |= e.kind == stelo::TraceEntry::Kind::Post && e.hwnd == f.page(nb::kVgaSync) &&
                 e.msg == nb::UM_REFRESH;
  EXPECT_TRUE(refreshed);
}

TEST(SetupPageProfiles, OkWithoutAPickSendsNothing) {
  PageFixture f("SOLSTNB", {.profileFile = kTwoProfiles});
  f.markIoctls();
  f.click(nb::kSetup, nb::ids::kOkButton);
  EXPECT_TRUE(f.boardIoctls().empty());
}

TEST(SetupPageReset, UndoAllAfterResetRestoresTheValuesReadAfterTheReset) {
  PageFixture f("SOLSTNB");
  Device d("SOLST");
  d.write("XOFFSET", 0, 200);
  f.click(nb::kSetup, s::kReset);
  const auto afterReset = d.variables();
  d.write("XOFFSET", 0, 300);
  d.write("CROPLEFT", 1, 55);
  f.click(nb::kSetup, s::kUndoAll);
  auto restored = d.variables();
  // The tuner is set again with AFC and polarisation 0 after the values.
  auto restoredBut = [](std::map<std::string, ULONG> v) {
    v.erase("0:TUNERAFC");
    v.erase("0:TUNERPOLARIZATION");
    return v;
  };
  EXPECT_EQ(restoredBut(restored), restoredBut(afterReset));
  EXPECT_EQ(restored["0:XOFFSET"], afterReset.at("0:XOFFSET"));
  EXPECT_EQ(restored["1:CROPLEFT"], afterReset.at("1:CROPLEFT"));
}

// The video processor's window rectangle (left, right, top, bottom).
std::vector<uint16_t> VideoRectangle(PageFixture& f) {
  const stelo::VideoProcessor& vp = f.m().board()->vp();
  namespace r = stelo::vpreg;
  return {vp.reg16(r::RECT_LEFT), vp.reg16(r::RECT_RIGHT), vp.reg16(r::RECT_TOP),
          vp.reg16(r::RECT_BOTTOM)};
}

// Screen pels inside the Setup page's preview that show the key colour
// instead of the video (every fourth pel, off the dialog frame's edge).
unsigned KeyedPreviewPels(PageFixture& f) {
  const HWND preview = f.control(nb::kSetup, s::kPreview);
  RECTL r{};
  WinQueryWindowRect(preview, &r);
  WinMapWindowPoints(preview, HWND_DESKTOP, reinterpret_cast<POINTL*>(&r), 2);
  stelo::Screen& screen = f.m().service<stelo::Screen>();
  const uint32_t key = screen.paletteEntry(13);
  const LONG cx = WinQuerySysValue(HWND_DESKTOP, SV_CXDLGFRAME);
  const LONG cy = WinQuerySysValue(HWND_DESKTOP, SV_CYDLGFRAME);
  unsigned keyed = 0;
  for (LONG y = r.yBottom + cy + 2; y < r.yTop - 2; y += 4)
    for (LONG x = r.xLeft + cx + 2; x < r.xRight - 2; x += 4)
      keyed += screen.pixel(int32_t(x), int32_t(y)) == key;
  return keyed;
}

TEST(SetupPageUndoAll, TheVideoStaysOnThePreviewAtTheToldScreen) {
  // At 1024 x 768 the driver halves what it writes for the screen it was
  // told. Undo All puts the board's settings back, the board starts again
  // and the page repaints: the video window is where it was, over the
  // preview, at the scaling for that screen, also when something had left
  // the driver's scaling variables at another value before.
  enum class Before { Nothing, Reset, ScalingWritten };
  for (Before before : {Before::Nothing, Before::Reset, Before::ScalingWritten}) {
    SCOPED_TRACE(int(before));
    PageFixture f("SOLSTNB");
    ASSERT_EQ(WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN), 1024);
    Device d("SOLST");
    if (before == Before::Reset) f.click(nb::kSetup, s::kReset);
    const std::vector<uint16_t> placed = VideoRectangle(f);
    EXPECT_EQ(KeyedPreviewPels(f), 0u);
    if (before == Before::ScalingWritten) {
      d.write("SCALEHORIZ", 0, 1);
      d.write("SCALEVERT", 0, 1);
    }
    f.click(nb::kSetup, s::kUndoAll);
    EXPECT_EQ(VideoRectangle(f), placed);
    EXPECT_EQ(KeyedPreviewPels(f), 0u);
    EXPECT_EQ(d.read("SCALEHORIZ", 0), 2u);
    EXPECT_EQ(d.read("SCALEVERT", 0), 2u);
  }
}

TEST(SetupPageReset, TheTestCardIsNoSettingAfterReset) {
  // Reset keeps the board on its test card while the page shows it; the
  // other pages and Undo All go back to the input the board had.
  PageFixture f("SOLSTNB");
  f.click(nb::kSetup, s::kReset);
  f.click(nb::kSetup, s::kUndoAll);
  f.markIoctls();
  f.turnTo(nb::kSource);
  std::vector<uint32_t> inputs;
  for (const Record& r : f.boardIoctls())
    if (r.function == VCA_FN_VIDEO_INPUT) inputs.push_back(stelo::get32(r.data.data()));
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs.back(), 2u);
}

TEST(SetupPageFile, ClosingFromTheSetupPageLeavesTheRealInputInTheFile) {
  // The page shows the test card (input 4) while the board's input is 2;
  // the preview's placement alone changes the driver's window position.
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "a value changed" : "only the preview placed");
    PageFixture f("SOLSTNB");
    if (changed) Device("SOLST").write("XOFFSET", 0, 200);
    f.close();
    const std::string ini = f.file("C:\\MMOS2\\solst 1.INI");
    EXPECT_EQ(ini.find("VIDEOINPUT=4"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\nVIDEOINPUT=2\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("\nXOFFSET=200\n") != std::string::npos, changed) << ini;
  }
}

TEST(SetupPageCorvo, ADigitizerChoiceWritesTheVariableAndRefreshesAlignAndPreferences) {
  PageFixture f("CORVONB");
  EXPECT_EQ(f.send(f.control(nb::kSetup, sc::kSaa7151), BM_QUERYCHECK), 1u);
  f.markIoctls();
  f.ws().trace().start();
  f.click(nb::kSetup, sc::kSaa7191);
  f.ws().trace().stop();
  uint32_t digitizer = 9;
  ASSERT_TRUE(f.fake()->variable(1, "DIGITIZER", digitizer));
  EXPECT_EQ(digitizer, 1u);
  std::vector<HWND> refreshed;
  for (const auto& e : f.ws().trace().entries())
    if (e.kind == stelo::TraceEntry::Kind::Post && e.msg == nb::UM_REFRESH)
      refreshed.push_back(e.hwnd);
  EXPECT_EQ(refreshed, (std::vector<HWND>{f.page(nb::kAlign), f.page(nb::kPreferences)}));
  // Then the board starts again: reset, redraw, the video window cleared
  // and placed on the preview again.
  std::vector<std::string> steps;
  for (const Record& r : f.boardIoctls()) {
    if (Command(r) == VCA_ESC_REINITIALISE) steps.push_back("reset");
    if (Command(r) == VCA_ESC_REAPPLY_WINDOW) steps.push_back("redraw");
    if (r.function == VCA_FN_WINDOW)
      steps.push_back(stelo::get32(r.data.data() + 28) == 0 ? "window 0" : "window");
  }
  ASSERT_GE(steps.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 4),
            (std::vector<std::string>{"reset", "redraw", "window 0", "window"}));
}

TEST(SetupPageCorvo, OkAndUndoAllPostNothingToVgaSync) {
  PageFixture f("CORVONB", {.profileFile = kTwoProfiles});
  const HWND combo = f.control(nb::kSetup, sc::kProfiles);
  f.send(combo, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  f.settle();
  f.ws().trace().start();
  f.click(nb::kSetup, nb::ids::kOkButton);
  f.click(nb::kSetup, sc::kUndoAll);
  f.ws().trace().stop();
  std::vector<HWND> refreshed;
  for (const auto& e : f.ws().trace().entries())
    if (e.kind == stelo::TraceEntry::Kind::Post && e.msg == nb::UM_REFRESH)
      refreshed.push_back(e.hwnd);
  EXPECT_EQ(refreshed, (std::vector<HWND>{f.page(nb::kAlign), f.page(nb::kPreferences)}));
}

}  // namespace
