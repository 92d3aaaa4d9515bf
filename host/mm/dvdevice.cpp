// The digital-video devices: command strings and messages over the
// interface library. A device is a row of the machine's configuration whose
// driver name is "<WORD> <d>$"; its aliases share one interface-library
// handle per board, opened by the first alias and closed by the last.
//
// Each command runs whole under the machine's gate (host/kernel/threads.h),
// the one lock of the services above the kernel: no other command's request
// comes between a connect and its request, and a window procedure that
// sends a command (it holds the gate already) and the window calls a
// command makes (WinMapWindowPoints, WinPostMsg) take the locks in one order.
#include "host/mm/dvdevice.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/base/machine_base.h"
#include "host/kernel/files.h"
#include "host/kernel/threads.h"
#include "host/mm/dvplatform.h"
#include "host/mm/dvregion.h"
#include "host/mm/fault_points.h"
#include "host/mm/mciconfig.h"
#include "host/mm/y422bmp.h"
#include "host/vcai/hostcalls.h"
#include "host/vcai/requests.h"
#include "platform/vca.h"
#include "platform/vcai.h"
#include "stelo/bytes.h"

namespace stelo {
namespace {

constexpr uint16_t kDone = VCA_ST_DONE;
constexpr uint16_t kSignal = VCA_ST_SIGNAL, kNoSignal = VCA_ST_NO_SIGNAL;
constexpr uint32_t kConnectors = 4;  // video inputs 0..3; 4 and up are the test cards
// Both lie above the levels 0..255, so they can travel in the same USHORT as a real level. runSet
// passes kKeep for the three attributes it does not change.
constexpr uint16_t kKeep = 0xFFFF, kDefault = 0xFFFE;

// One open board, shared by its aliases. It enters the map once the driver has taken the screen
// description and leaves with its last alias, so monitorOn and the destination hold for the whole
// board, whichever alias set them.
struct Board {
  std::string word;  // "SOLST"
  USHORT digit = 0;  // 1..8
  int16_t handle = -1;
  int aliases = 0;
  bool exclusive = false;  // opened without "shareable"
  bool monitorOn = false;
  bool haveDestination = false;
  int16_t x = 0, y = 0, cx = 0, cy = 0;  // the destination on the screen, y from the top
};

// What belongs to one opener rather than to the board. The board is held as a map key, and region
// stays empty until a tuner command names one whose file can be read.
struct Alias {
  std::string name;
  std::string device;
  USHORT id = 0;
  std::string board;  // key into the boards
  std::string region;
  HWND monitor = 0, callback = 0;
  bool active = false, shareable = false;
};

struct DeviceState {
  std::map<std::string, Board> boards;
  std::vector<Alias> aliases;
  USHORT nextId = 1;
  DigitalVideoCommandHook hook;

  // byName and byId return pointers into the vector, which hold only until open adds an alias or
  // close removes one. Id 0 finds nothing, because open never gives it out.
  Alias* byName(std::string_view name) {
    for (auto& a : aliases)
      if (equalsNoCase(a.name, name)) return &a;
    return nullptr;
  }
  Alias* byId(USHORT id) {
    for (auto& a : aliases)
      if (a.id == id) return &a;
    return nullptr;
  }
};

}  // namespace

// Deriving from DeviceState lets the functions here work on the plain struct, while the class
// itself names only State.
struct DigitalVideoDevices::State : DeviceState {};

DigitalVideoDevices::DigitalVideoDevices() : state_(std::make_unique<State>()) {}
DigitalVideoDevices::~DigitalVideoDevices() = default;

namespace {

// The one accessor of the device's per-machine state.
DeviceState& deviceState(MachineBase& m) { return m.service<DigitalVideoDevices>().state(); }

// Asks whether a fault is set for this point. 0 lets the command go on, 1 stands for the general
// driver error, and another value becomes the command's own return code.
ULONG faultCode(MachineBase& m, const std::string& name) {
  uint32_t code = m.faults().check(name);
  return code == 1 ? ULONG(MCIERR_DRIVER) : ULONG(code);
}

std::string hex16(ULONG v) {
  char b[16];
  // Only the low 16 bits are printed: 0x12345 comes out as 0x2345.
  std::snprintf(b, sizeof b, "0x%04X", unsigned(v & 0xFFFF));
  return b;
}

// Copies a reply into the caller's buffer, cut to its length and terminated;
// returns what the caller received.
std::string deliver(const std::string& reply, char* buffer, size_t length) {
  // Without a buffer nothing is written, and the test for zero also keeps length - 1 from wrapping
  // round.
  if (!buffer || length == 0) return {};
  // One byte is kept for the terminator: "12345678" into a buffer of 5 gives "1234", and that
  // shorter text is what the log shows.
  size_t n = std::min(reply.size(), length - 1);
  std::memcpy(buffer, reply.data(), n);
  buffer[n] = '\0';
  return reply.substr(0, n);
}

// Parses a decimal number (an optional '-', then digits only).
ULONG parseNumber(const std::string& text, int64_t min, int64_t max, int64_t& out) {
  size_t i = text.size() && text[0] == '-' ? 1 : 0;
  // An empty word and a lone "-" both end here, since neither has a digit.
  if (i == text.size()) return MCIERR_INVALID_INTEGER;
  int64_t v = 0;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return MCIERR_INVALID_INTEGER;
    // The value stops growing once it reaches 2^40, so a long row of digits cannot overflow. It is
    // by then beyond the 32-bit limits the commands pass, so it still fails the range test, and
    // the later characters are still checked for being digits.
    if (v < (int64_t(1) << 40)) v = v * 10 + (text[k] - '0');
  }
  if (i) v = -v;
  if (v < min || v > max) return MCIERR_OUTOFRANGE;
  out = v;
  return MCIERR_SUCCESS;
}

// The words of a command, taken from the front.
class Words {
 public:
  explicit Words(std::vector<std::string> w) : w_(std::move(w)) {}
  bool done() const { return i_ >= w_.size(); }
  // Takes the next word when it is the keyword (without regard to case).
  bool take(std::string_view keyword) {
    // A word that does not match stays in place, so a caller can try one keyword after another and
    // then ask expected() for the error.
    if (done() || !equalsNoCase(w_[i_], keyword)) return false;
    ++i_;
    return true;
  }
  bool next(std::string& out) {
    if (done()) return false;
    out = w_[i_++];
    return true;
  }
  // The error for a keyword that is not there: missing at the end, else unknown.
  ULONG expected() const {
    return done() ? ULONG(MCIERR_MISSING_PARAMETER) : ULONG(MCIERR_UNRECOGNIZED_KEYWORD);
  }
  // Requires the keywords in order.
  ULONG expect(std::initializer_list<std::string_view> keywords) {
    // Keywords that matched before the failure stay taken, so this suits only a fixed phrase and
    // not a choice between phrases.
    for (auto k : keywords)
      if (!take(k)) return expected();
    return MCIERR_SUCCESS;
  }
  ULONG number(int64_t min, int64_t max, int64_t& out) {
    std::string t;
    if (!next(t)) return MCIERR_MISSING_PARAMETER;
    // The word is used up even when it is not a valid number. out is set only on success.
    return parseNumber(t, min, max, out);
  }
  // Nothing may follow a complete command.
  ULONG end() const { return done() ? ULONG(MCIERR_SUCCESS) : ULONG(MCIERR_UNRECOGNIZED_KEYWORD); }

 private:
  std::vector<std::string> w_;
  size_t i_ = 0;
};

std::vector<std::string> split(std::string_view text) {
  std::vector<std::string> words;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    // Runs of blanks count as one separator, and blanks at either end give no empty words. There
    // is no quoting, so a name with a blank in it cannot be written in a command string.
    size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// One command under the device lock.
class Command {
 public:
  Command(MachineBase& m, DeviceState& d) : m_(m), d_(d) {}

  // Connects the board and runs one interface-library call; the status word
  // of the request it sent (0 when none reached the driver).
  template <class F>
  uint16_t request(const Board& b, F call) {
    // The interface library works on the connected board, so each request connects its own first.
    // That holds only because the gate keeps other commands out in between.
    _VcaiDeviceConnect(b.handle);
    // Counted after the connect, so that only requests made by the call itself are seen.
    size_t before = vcaiRequests(m_).size();
    call();
    // A call that the library turns down sends no request, and the last status would then belong
    // to an earlier one. Comparing the counts keeps that old status from passing for this call's
    // result.
    return vcaiRequests(m_).size() > before ? vcaiLastStatus(m_) : 0;
  }
  template <class F>
  ULONG requestDone(const Board& b, F call) {
    // For calls whose one good answer is kDone. A call that never reached the driver counts as a
    // driver error too.
    return request(b, call) == kDone ? ULONG(MCIERR_SUCCESS) : ULONG(MCIERR_DRIVER);
  }

  // The lookup would create a missing board, so it relies on each alias naming a board in the map.
  // open adds the board before the alias, and close removes it only with the last alias.
  Board& board(const Alias& a) { return d_.boards[a.board]; }

  ULONG open(std::string_view name, std::string alias, bool shareable, HWND callback, USHORT& id);
  ULONG close(Alias& a);

  // A region by name: its number (position in the listing) and table.
  ULONG region(std::string_view name, int& number, RegionTable& table) {
    std::string dir = regionDirectory();
    std::vector<std::string> listing = listRegionFiles(dir);
    // The number is the file's place in the listing read just now, and tuneChannel hands it to the
    // driver. Files added to or removed from the directory can therefore change a region's number.
    number = findRegion(listing, name);
    if (number < 0) return MCIERR_REGION_NOT_FOUND;
    // A file that is listed but cannot be read gives the same error as a name that is not there.
    if (readRegionFile(dir + "\\" + listing[size_t(number)], table) != NO_ERROR)
      return MCIERR_REGION_NOT_FOUND;
    return MCIERR_SUCCESS;
  }

  ULONG tuneChannel(Alias& a, int64_t channel, const std::string& regionName);
  ULONG tuneFrequency(Alias& a, int64_t frequency);
  ULONG putDestination(Alias& a, const int64_t corners[4]);

  MachineBase& m_;
  DeviceState& d_;
};

// "<WORD> <d>$" -> the board word and device number.
bool driverName(const std::string& pdd, std::string& word, USHORT& digit) {
  size_t blank = pdd.find(' ');
  // The word has 1 to 5 characters and exactly a digit and '$' follow the blank. "SOLST 1$" has
  // its blank at 5 and a length of 8, so it gives "SOLST" and 1; a second digit would make the
  // length wrong.
  if (blank == std::string::npos || blank == 0 || blank > 5 || pdd.size() != blank + 3 ||
      pdd.back() != '$')
    return false;
  char d = pdd[blank + 1];
  if (d < '1' || d > '8') return false;
  word = pdd.substr(0, blank);
  digit = USHORT(d - '0');
  return true;
}

ULONG Command::open(std::string_view name, std::string alias, bool shareable, HWND callback,
                    USHORT& id) {
  const MciInstalledDevice* row = nullptr;
  // row points into this local vector, so the vector has to live as long as row is used.
  std::vector<MciInstalledDevice> devices = mciDevices(m_);
  for (auto& dev : devices)
    if (equalsNoCase(dev.logicalName, name)) {
      row = &dev;
      break;
    }
  if (!row) return MCIERR_DEVICE_NOT_INSTALLED;
  // Without an alias the device name serves as one, so opening the same device twice that way
  // fails as a duplicate.
  if (alias.empty()) alias = std::string(name);
  // Checked before the board is touched, so there is nothing to undo.
  if (d_.byName(alias)) return MCIERR_DUPLICATE_ALIAS;
  std::string word;
  USHORT digit = 0;
  if (!driverName(row->pddName, word, digit)) return MCIERR_DEVICE_NOT_READY;
  std::string key = word + " " + char('0' + digit);
  auto found = d_.boards.find(key);
  if (found != d_.boards.end()) {
    // Sharing needs both sides: the board must have been opened shareable and the new opener must
    // ask for it as well. Otherwise the board counts as locked.
    if (found->second.exclusive || !shareable) return MCIERR_DEVICE_LOCKED;
  } else {
    Board b;
    b.word = word;
    b.digit = digit;
    // The first alias opens the board. b is still a local here and enters the map only when the
    // set-up has succeeded.
    b.handle = _VcaiDeviceOpen(word.c_str(), digit);
    if (b.handle < 0) return MCIERR_DEVICE_NOT_READY;
    // The driver is told the screen's size, colours and palette once per board, before any other
    // request to it.
    DvDisplay display = dvQueryDisplay(m_);
    ScreenInfo screen{};
    screen.Size = SCREEN_INFO_SIZE;
    screen.Width = display.width;
    screen.Height = display.height;
    screen.Colours = display.colours;
    for (size_t i = 0; i < 256; ++i) screen.Palette[i] = display.palette[i];
    if (request(b, [&] { _VcaiScreenInfoSet(&screen); }) != kDone) {
      // The board is not in the map yet, so no later close would release this handle.
      vcaiDeviceClose(b.handle);
      return MCIERR_DRIVER;
    }
    found = d_.boards.emplace(key, b).first;
  }
  USHORT fresh = d_.nextId;
  // Looks for the next id not in use, starting after the last one given. Ids run through 16 bits
  // and come round again, so after 65535 the search steps over 0, which messages use for "no
  // device", and over ids still open.
  for (uint32_t tries = 0; d_.byId(fresh) || fresh == 0; ++tries) {
    if (tries > 0x10000) return MCIERR_OUT_OF_MEMORY;
    fresh = USHORT(fresh + 1);
  }
  d_.nextId = USHORT(fresh + 1);
  Board& b = found->second;
  ++b.aliases;
  // On a board that was already open this stays false, since only shareable openers get this far.
  b.exclusive = !shareable;
  Alias a;
  a.name = alias;
  a.device = std::string(name);
  a.id = fresh;
  a.board = key;
  a.callback = callback;
  a.shareable = shareable;
  d_.aliases.push_back(std::move(a));
  id = fresh;
  return MCIERR_SUCCESS;
}

ULONG Command::close(Alias& a) {
  auto it = d_.boards.find(a.board);
  // Only the last alias switches the overlay off and closes the handle. The overlay's status is
  // ignored, so a driver that refuses cannot keep the board open.
  if (it != d_.boards.end() && --it->second.aliases <= 0) {
    request(it->second, [] { _VcaiOverlay(0); });
    vcaiDeviceClose(it->second.handle);
    d_.boards.erase(it);
  }
  // Done last, because the lines above still need a.board. Afterwards the reference no longer
  // stands for this alias, so callers must not use it again; runString copies the id beforehand.
  std::erase_if(d_.aliases, [&](const Alias& x) { return x.id == a.id; });
  return MCIERR_SUCCESS;
}

ULONG Command::tuneChannel(Alias& a, int64_t channel, const std::string& regionName) {
  int number = 0;
  RegionTable table;
  // The region comes from the command or from the alias, and without one a channel number has no
  // frequency.
  if (regionName.empty()) return MCIERR_NO_REGION;
  if (ULONG rc = region(regionName, number, table)) return rc;
  if (channel < table.lowChannel() || channel > table.highChannel()) return MCIERR_OUTOFRANGE;
  uint32_t frequency = table.frequency(uint32_t(channel));
  // A channel between the limits can still have no frequency in the table, and it is refused like
  // one outside them.
  if (frequency == 0) return MCIERR_OUTOFRANGE;
  Board& b = board(a);
  // _VcaiTunerSet writes the whole tuner record, so the present one is read first and its fine
  // tuning, afc and polarization are passed back unchanged.
  VcaiTunerRecord now;
  if (request(b, [&] { vcaiTunerRead(now); }) != kDone) return MCIERR_DRIVER;
  if (ULONG rc = requestDone(b, [&] {
        _VcaiTunerSet(ULONG(number), ULONG(channel), frequency, now.fineTune, now.afc,
                      now.polarization);
      }))
    return rc;
  // Remembered only after the tuner has taken the channel, so a failed command leaves the alias
  // with its earlier region.
  a.region = regionName;
  return MCIERR_SUCCESS;
}

ULONG Command::tuneFrequency(Alias& a, int64_t frequency) {
  Board& b = board(a);
  VcaiTunerRecord now;
  // As in tuneChannel, the record is read so that only the frequency changes. Region and channel
  // go back as the driver reported them, and the alias keeps its own region.
  if (request(b, [&] { vcaiTunerRead(now); }) != kDone) return MCIERR_DRIVER;
  return requestDone(b, [&] {
    _VcaiTunerSet(now.region, now.channel, ULONG(frequency), now.fineTune, now.afc,
                  now.polarization);
  });
}

ULONG Command::putDestination(Alias& a, const int64_t corners[4]) {
  // The corners are left, bottom, right, top. Equal values pass here and give a width or height of
  // 0.
  if (corners[2] < corners[0] || corners[3] < corners[1]) return MCIERR_OUTOFRANGE;
  // The corners from the monitor window (the desktop when none is bound) to
  // the screen, whether or not the window is shown.
  HWND from = a.monitor ? a.monitor : HWND(HWND_DESKTOP);
  POINTL p[2] = {{int32_t(corners[0]), int32_t(corners[1])},
                 {int32_t(corners[2]), int32_t(corners[3])}};
  if (!WinMapWindowPoints(from, HWND_DESKTOP, p, 2)) return MCIERR_INVALID_WINDOW_HANDLE;
  DvDisplay display = dvQueryDisplay(m_);
  // Window coordinates count upwards from the bottom, the driver's downwards from the top, so the
  // upper corner gives the y. On a 480-line display the corners 10 20 330 260 of the desktop
  // become x 10, y 480 - 260 = 220, width 320 and height 240.
  int64_t x = p[0].x, yTop = int64_t(display.height) - p[1].y;
  int64_t cx = int64_t(p[1].x) - p[0].x, cy = int64_t(p[1].y) - p[0].y;
  // The driver call takes 16-bit values. Testing in 64 bits first keeps a large coordinate from
  // being cut to a wrong one that looks valid.
  auto fits = [](int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
  if (!fits(x) || !fits(yTop) || !fits(cx) || !fits(cy)) return MCIERR_OUTOFRANGE;
  Board& b = board(a);
  if (ULONG rc = requestDone(b, [&] {
        _VcaiVideoRectValidate(0, 0, 0, 0, int16_t(x), int16_t(yTop), int16_t(cx), int16_t(cy));
      }))
    return rc;
  // Stored only after the driver has accepted the rectangle. imageMessage takes the size and place
  // of a capture from these fields.
  b.haveDestination = true;
  b.x = int16_t(x);
  b.y = int16_t(yTop);
  b.cx = int16_t(cx);
  b.cy = int16_t(cy);
  return MCIERR_SUCCESS;
}

// ---- Command strings ----

struct StringCommand {
  std::string_view verb;
  // Runs with the verb and alias already removed from w. A reply written before an error is
  // dropped by runString.
  ULONG (*run)(Command& c, Alias& a, Words& w, std::string& reply);
};

ULONG runConnector(Command& c, Alias& a, Words& w, std::string&) {
  int64_t k = 0;
  if (ULONG rc = w.expect({"enable", "number"})) return rc;
  // The wide range lets the rest of the phrase be checked first, so a wrong word is reported
  // before a connector number that is too high.
  if (ULONG rc = w.number(0, UINT32_MAX, k)) return rc;
  if (ULONG rc = w.expect({"type", "video", "in"})) return rc;
  if (ULONG rc = w.end()) return rc;
  if (k >= kConnectors) return MCIERR_OUTOFRANGE;
  return c.requestDone(c.board(a), [&] { _VcaiVideoInputSet(ULONG(k)); });
}

ULONG runSettuner(Command& c, Alias& a, Words& w, std::string&) {
  if (w.take("tv")) {
    int64_t k = 0;
    if (ULONG rc = w.expect({"channel"})) return rc;
    if (ULONG rc = w.number(0, UINT16_MAX, k)) return rc;
    // The alias's region is the default, and a region named in the command replaces it.
    // tuneChannel stores the name once the tuning has worked.
    std::string region = a.region;
    if (w.take("region") && !w.next(region)) return MCIERR_MISSING_PARAMETER;
    if (ULONG rc = w.end()) return rc;
    return c.tuneChannel(a, k, region);
  }
  if (w.take("frequency")) {
    int64_t f = 0;
    if (ULONG rc = w.number(1, INT32_MAX, f)) return rc;
    if (ULONG rc = w.end()) return rc;
    return c.tuneFrequency(a, f);
  }
  if (w.take("region")) {
    std::string name;
    if (!w.next(name)) return MCIERR_MISSING_PARAMETER;
    if (ULONG rc = w.end()) return rc;
    int number = 0;
    RegionTable table;
    // The region file is looked up and read only to prove that it can be used; number and table
    // are then dropped. No request goes to the driver.
    if (ULONG rc = c.region(name, number, table)) return rc;
    a.region = name;
    return MCIERR_SUCCESS;
  }
  return w.expected();
}

ULONG runStatus(Command& c, Alias& a, Words& w, std::string& reply) {
  Board& b = c.board(a);
  if (w.take("tuner")) {
    if (w.take("frequency")) {
      if (ULONG rc = w.end()) return rc;
      VcaiTunerRecord now;
      // The frequency comes from the driver, so it shows what the tuner is set to, whichever alias
      // set it.
      if (c.request(b, [&] { vcaiTunerRead(now); }) != kDone) return MCIERR_DRIVER;
      reply = std::to_string(now.frequency);
      return MCIERR_SUCCESS;
    }
    bool low = w.take("low");
    // "low" or "high" must follow "tuner". The limits are read from the alias's region file
    // without asking the driver.
    if (!low && !w.take("high")) return w.expected();
    if (ULONG rc = w.expect({"tv", "channel"})) return rc;
    if (ULONG rc = w.end()) return rc;
    if (a.region.empty()) return MCIERR_NO_REGION;
    int number = 0;
    RegionTable table;
    if (ULONG rc = c.region(a.region, number, table)) return rc;
    reply = std::to_string(low ? table.lowChannel() : table.highChannel());
    return MCIERR_SUCCESS;
  }
  if (w.take("valid")) {
    if (ULONG rc = w.expect({"signal"})) return rc;
    if (ULONG rc = w.end()) return rc;
    uint16_t st = c.request(b, [] { vcaiSignalQuery(); });
    // This request answers through its status word, with one value for a signal and one for none,
    // so kDone is not the success here and requestDone would not fit.
    if (st != kSignal && st != kNoSignal) return MCIERR_DRIVER;
    reply = st == kSignal ? "TRUE" : "FALSE";
    return MCIERR_SUCCESS;
  }
  if (w.take("transparent")) {
    if (ULONG rc = w.expect({"color"})) return rc;
    if (ULONG rc = w.end()) return rc;
    ULONG key = 0;
    // The colour is the call's return value, and it counts only when the status says that the
    // request was done.
    if (c.request(b, [&] { key = _VcaiColourkeyGet(); }) != kDone) return MCIERR_DRIVER;
    reply = std::to_string(key);
    return MCIERR_SUCCESS;
  }
  return w.expected();
}

ULONG runInfo(Command& c, Alias& a, Words& w, std::string& reply) {
  if (w.take("region")) {
    if (ULONG rc = w.expect({"text"})) return rc;
    if (ULONG rc = w.end()) return rc;
    if (a.region.empty()) return MCIERR_NO_REGION;
    // Answered from the region's name alone, while "product" below has to ask the driver.
    reply = regionDescription(a.region);
    return MCIERR_SUCCESS;
  }
  if (w.take("product")) {
    if (ULONG rc = w.end()) return rc;
    VcaiDeviceInfo info{};
    info.Size = VCAI_DEVICE_INFO_SIZE;
    if (c.request(c.board(a), [&] { _VcaiDeviceInfoGet(&info); }) != kDone) return MCIERR_DRIVER;
    reply = info.Product;
    return MCIERR_SUCCESS;
  }
  return w.expected();
}

ULONG runWindow(Command&, Alias& a, Words& w, std::string&) {
  int64_t h = 0;
  if (ULONG rc = w.expect({"monitor", "handle"})) return rc;
  if (ULONG rc = w.number(0, UINT32_MAX, h)) return rc;
  if (ULONG rc = w.end()) return rc;
  // 0 is refused as well, so a monitor window can be replaced by another but not taken back to
  // none. The window is only noted here; putDestination uses it to map the corners.
  if (h == 0 || !WinIsWindow(0, HWND(h))) return MCIERR_INVALID_WINDOW_HANDLE;
  a.monitor = HWND(h);
  return MCIERR_SUCCESS;
}

ULONG runPut(Command& c, Alias& a, Words& w, std::string&) {
  if (ULONG rc = w.expect({"monitor", "destination", "at"})) return rc;
  int64_t corners[4];
  // Negative corners are allowed, because a rectangle may start left of or below its window.
  for (auto& v : corners)
    if (ULONG rc = w.number(INT32_MIN, INT32_MAX, v)) return rc;
  if (ULONG rc = w.end()) return rc;
  return c.putDestination(a, corners);
}

ULONG runSet(Command& c, Alias& a, Words& w, std::string&) {
  Board& b = c.board(a);
  if (w.take("monitor")) {
    bool on = w.take("on");
    if (!on && !w.take("off")) return w.expected();
    if (ULONG rc = w.end()) return rc;
    if (ULONG rc = c.requestDone(b, [&] { _VcaiOverlay(on ? 1 : 0); })) return rc;
    // Changed only when the driver has obeyed, since imageMessage relies on it to know that there
    // is a picture to capture.
    b.monitorOn = on;
    return MCIERR_SUCCESS;
  }
  // brightness, contrast, saturation, hue: the order of _VcaiVideoSet.
  static constexpr std::string_view kAttributes[] = {"brightness", "contrast", "saturation", "hue"};
  for (size_t i = 0; i < 4; ++i) {
    // The first name that matches ends the loop with a return, so one command changes one
    // attribute.
    if (!w.take(kAttributes[i])) continue;
    int64_t v = 0;
    if (ULONG rc = w.number(0, 100, v)) return rc;
    if (ULONG rc = w.end()) return rc;
    USHORT values[4] = {kKeep, kKeep, kKeep, kKeep};
    // Scales percent to the driver's 0..255, rounding down: 50 gives 12750 / 100 = 127 and 100
    // gives 255.
    values[i] = USHORT(v * 255 / 100);
    return c.requestDone(b, [&] { _VcaiVideoSet(values[0], values[1], values[2], values[3]); });
  }
  return w.expected();
}

ULONG runAcquire(Command& c, Alias& a, Words& w, std::string&) {
  // Both words are optional and change nothing, but they must come in this order: "instance
  // exclusive" leaves a word over and fails at end().
  w.take("exclusive");
  w.take("instance");
  if (ULONG rc = w.end()) return rc;
  // At most one alias of a board is active. Aliases on other boards keep their state, and nothing
  // is sent to the driver.
  for (auto& other : c.d_.aliases)
    if (other.board == a.board) other.active = false;
  a.active = true;
  return MCIERR_SUCCESS;
}

// The commands that need an open alias and leave it open. runString handles "open" and "close"
// itself, because the first has no alias yet and the second removes it. The verb also forms the
// name of the fault point, such as "mci.status".
const StringCommand kStringCommands[] = {
    {"connector", runConnector},
    {"settuner", runSettuner},
    {"status", runStatus},
    {"info", runInfo},
    {"window", runWindow},
    {"put", runPut},
    {"set", runSet},
    {"acquire", runAcquire},
};

// What one command hands to the shared ending: the reply for the buffer, and the values postNotify
// packs into the message.
struct Outcome {
  ULONG rc = MCIERR_SUCCESS;
  std::string reply;
  USHORT id = 0;      // the device the command went to
  HWND notifyTo = 0;  // where the notify message goes, 0 for none
};

Outcome runString(MachineBase& m, DeviceState& d, const std::string& text, HWND callback) {
  Outcome o;
  std::vector<std::string> words = split(text);
  bool notify = false;
  // "wait" and "notify" count only at the end, in any number and order, and are removed before the
  // command is read. An alias with one of these names cannot be the last word. "wait" changes
  // nothing, because the command is finished when the call returns.
  while (!words.empty() &&
         (equalsNoCase(words.back(), "wait") || equalsNoCase(words.back(), "notify"))) {
    notify = notify || equalsNoCase(words.back(), "notify");
    words.pop_back();
  }
  if (words.empty()) {
    o.rc = MCIERR_MISSING_COMMAND_STRING;
    return o;
  }
  std::string verb = words[0];
  std::string alias = words.size() > 1 ? words[1] : std::string();
  // The min keeps the start inside the vector when the command is a single word, and rest is then
  // empty.
  Words rest(
      std::vector<std::string>(words.begin() + std::min<size_t>(2, words.size()), words.end()));
  Command c(m, d);

  // Settles the window before the command runs, so that a bad one stops it before it has changed
  // anything. The window given with the call goes before the one stored at open.
  auto notifyTarget = [&](HWND aliasCallback) -> bool {
    if (!notify) return true;
    HWND to = callback ? callback : aliasCallback;
    if (!to || !WinIsWindow(0, to)) return false;
    o.notifyTo = to;
    return true;
  };

  // For "open" the second word is the device name. The options may follow in any order, and a
  // repeated alias replaces the one before it.
  if (equalsNoCase(verb, "open")) {
    if (alias.empty()) {
      o.rc = MCIERR_MISSING_PARAMETER;
      return o;
    }
    std::string as;
    bool shareable = false;
    while (!rest.done()) {
      if (rest.take("alias")) {
        if (!rest.next(as)) {
          o.rc = MCIERR_MISSING_PARAMETER;
          return o;
        }
      } else if (rest.take("shareable")) {
        shareable = true;
      } else {
        o.rc = MCIERR_UNRECOGNIZED_KEYWORD;
        return o;
      }
    }
    // No alias exists yet, so the call's own window is the only one that can be notified.
    if (!notifyTarget(0)) {
      o.rc = MCIERR_INVALID_CALLBACK_HANDLE;
      return o;
    }
    if ((o.rc = faultCode(m, "mci.open"))) return o;
    o.rc = c.open(alias, as, shareable, callback, o.id);
    if (o.rc == MCIERR_SUCCESS) o.reply = std::to_string(o.id);
    return o;
  }

  const StringCommand* command = nullptr;
  for (const auto& sc : kStringCommands)
    if (equalsNoCase(verb, sc.verb)) command = &sc;
  // From here on a null command means "close", as each other unknown verb has been turned away.
  if (!command && !equalsNoCase(verb, "close")) {
    o.rc = MCIERR_UNRECOGNIZED_COMMAND;
    return o;
  }
  if (alias.empty()) {
    o.rc = MCIERR_MISSING_PARAMETER;
    return o;
  }
  Alias* a = d.byName(alias);
  if (!a) {
    o.rc = MCIERR_INVALID_DEVICE_NAME;
    return o;
  }
  // Taken now, because the notify message needs the id after a close has removed the alias.
  o.id = a->id;
  if (!notifyTarget(a->callback)) {
    o.rc = MCIERR_INVALID_CALLBACK_HANDLE;
    return o;
  }
  if (!command) {
    if ((o.rc = rest.end())) return o;
    if ((o.rc = faultCode(m, "mci.close"))) return o;
    o.rc = c.close(*a);
    return o;
  }
  // The fault is tested before the command's words are read, so a set fault hides a mistake in
  // them. "open" and "close" check their words first.
  if ((o.rc = faultCode(m, "mci." + std::string(command->verb)))) return o;
  o.rc = command->run(c, *a, rest, o.reply);
  if (o.rc) o.reply.clear();
  return o;
}

void postNotify(MachineBase& m, const Outcome& o, USHORT userParm, USHORT message,
                std::string& logLine) {
  if (!o.notifyTo) return;
  // A notify goes out for failures too, with the error code in place of the success code.
  ULONG code = o.rc == MCIERR_SUCCESS ? ULONG(MCI_NOTIFY_SUCCESSFUL) : (o.rc & 0xFFFF);
  // The low half of mp1 is the code and the high half the caller's parameter. mp2 has the device
  // id below and the message above, so a string command, which passes message 0, on device 3 gives
  // 0x00000003.
  MPARAM mp1 = MPARAM(code | (ULONG(userParm) << 16));
  MPARAM mp2 = MPARAM(ULONG(o.id) | (ULONG(message) << 16));
  BOOL32 posted = WinPostMsg(o.notifyTo, MM_MCINOTIFY, mp1, mp2);
  (void)m;
  // A message that could not be posted is only marked in the log and does not change the command's
  // return code.
  logLine +=
      " notify " + std::to_string(o.notifyTo) + " " + hex16(code) + (posted ? "" : " (not posted)");
}

// ---- Command messages ----

ULONG openMessage(Command& c, ULONG flags, PVOID params, Outcome& o, std::string& what) {
  constexpr ULONG kAllowed = MCI_NOTIFY | MCI_WAIT | MCI_OPEN_ALIAS | MCI_OPEN_SHAREABLE;
  auto* p = static_cast<MCI_OPEN_PARMS*>(params);
  if (flags & ~kAllowed) return MCIERR_INVALID_FLAG;
  if (!p || !p->pszDeviceType || ((flags & MCI_OPEN_ALIAS) && !p->pszAlias))
    return MCIERR_MISSING_PARAMETER;
  std::string name = p->pszDeviceType;
  std::string alias = (flags & MCI_OPEN_ALIAS) ? std::string(p->pszAlias) : std::string();
  // Added before the remaining checks, so the log shows the names of a refused open as well.
  what += " \"" + name + "\" alias \"" + alias + "\"";
  if (name.empty() || ((flags & MCI_OPEN_ALIAS) && alias.empty())) return MCIERR_MISSING_PARAMETER;
  // A name or alias is one word of a command string.
  auto oneWord = [](const std::string& t) {
    std::vector<std::string> w = split(t);
    // " tv" splits into one word that differs from the text, and "my tv" splits into two, so both
    // are refused. Such an alias could never be named in a command string.
    return w.size() == 1 && w[0] == t;
  };
  if (!oneWord(name) || (!alias.empty() && !oneWord(alias))) return MCIERR_UNRECOGNIZED_KEYWORD;
  if ((flags & MCI_NOTIFY) && (!p->hwndCallback || !WinIsWindow(0, p->hwndCallback)))
    return MCIERR_INVALID_CALLBACK_HANDLE;
  // Set before the open is tried, so the caller also hears of an open that fails from here on.
  if (flags & MCI_NOTIFY) o.notifyTo = p->hwndCallback;
  if (ULONG rc = faultCode(c.m_, "mci.open")) return rc;
  ULONG rc = c.open(name, alias, (flags & MCI_OPEN_SHAREABLE) != 0, p->hwndCallback, o.id);
  if (rc == MCIERR_SUCCESS) {
    // The caller's block is written only on success. The id is what later messages pass as their
    // device.
    p->usDeviceID = o.id;
    o.reply = "id " + std::to_string(o.id);
  }
  return rc;
}

// A level of the audio block: 0..255, -1 keep, -2 default.
bool audioValue(int32_t v, USHORT& out, int32_t max) {
  // max is 1 for the mute switch and 255 for a level. Other negative values are refused and not
  // cut to 16 bits, where they could turn into kKeep or kDefault.
  if (v == -1)
    out = kKeep;
  else if (v == -2)
    out = kDefault;
  else if (v >= 0 && v <= max)
    out = USHORT(v);
  else
    return false;
  return true;
}

ULONG audioMessage(Command& c, Alias& a, ULONG flags, PVOID params, std::string& what) {
  if (flags & ~ULONG(MCI_NOTIFY | MCI_WAIT)) return MCIERR_INVALID_FLAG;
  auto* b = static_cast<const uint8_t*>(params);
  if (!b) return MCIERR_MISSING_PARAMETER;
  // The block must state its own size and tag before more of it is read, as the log line below
  // prints all of its bytes.
  if (get32(b) != MCI_AUDIO_LEVELS_SIZE || get32(b + 4) != MCI_AUDIO_LEVELS_TAG)
    return MCIERR_INVALID_BUFFER;
  what += " " + toHex({b, MCI_AUDIO_LEVELS_SIZE});
  USHORT levels[6], mute = 0;
  // Mute is at offset 8 and the six levels are at 16, 20, 24, 28, 32 and 36. All are checked
  // before the driver is called, so one bad value leaves every level as it was.
  if (!audioValue(int32_t(get32(b + 8)), mute, 1)) return MCIERR_OUTOFRANGE;
  for (int i = 0; i < 6; ++i)
    if (!audioValue(int32_t(get32(b + 16 + 4 * i)), levels[i], 255)) return MCIERR_OUTOFRANGE;
  if (ULONG rc = faultCode(c.m_, "mci.audio")) return rc;
  return c.requestDone(c.board(a), [&] {
    _VcaiAudioSet(levels[0], levels[1], levels[2], levels[3], levels[4], levels[5], mute);
  });
}

ULONG imageMessage(Command& c, Alias& a, ULONG flags, PVOID params, Outcome& o, std::string& what) {
  constexpr ULONG kNeeded = MCI_IMAGE_BITMAP_FILE | MCI_IMAGE_MONITOR;
  // Both flags of kNeeded have to be present, and none beyond them but notify and wait.
  if ((flags & ~ULONG(MCI_NOTIFY | MCI_WAIT | kNeeded)) || (flags & kNeeded) != kNeeded)
    return MCIERR_INVALID_FLAG;
  auto* p = static_cast<MCI_IMAGE_PARMS*>(params);
  if (!p) return MCIERR_MISSING_PARAMETER;
  // Without a buffer, or with length 0, the caller is asking how much room to bring, and the
  // answer goes into ulBufLen.
  bool query = !p->pPelBuffer || p->ulBufLen == 0;
  what += query ? " size" : " buffer " + std::to_string(p->ulBufLen);
  if (ULONG rc = faultCode(c.m_, "mci.image")) return rc;
  Board& b = c.board(a);
  // The size query needs this too, because the size of the picture is the size of the destination.
  if (!b.monitorOn || !b.haveDestination) return MCIERR_MONITOR_OFF;
  uint32_t w = uint32_t(b.cx), h = uint32_t(b.cy);
  uint32_t needed = bmpFileSize(w, h);
  if (!needed) return MCIERR_OUTOFRANGE;
  if (query) {
    p->ulBufLen = needed;
    o.reply = "length " + std::to_string(needed);
    return MCIERR_SUCCESS;
  }
  if (p->ulBufLen < needed) return MCIERR_INVALID_BUFFER;
  // The captured pixels take two bytes each, so 320x240 needs 153600 bytes. Both sides are at most
  // 32767, which keeps the product within 32 bits.
  uint32_t frame = w * h * 2;
  PVOID pels = nullptr;
  // The capture goes into a buffer of its own, because the caller's is sized for the finished
  // bitmap and bmpFromY422 needs separate input and output.
  if (DosAllocMem(&pels, frame ? frame : 1, PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
    return MCIERR_OUT_OF_MEMORY;
  uint32_t got = 0;
  uint16_t st = c.request(b, [&] {
    vcaiImageCapture(frame, ULONG(reinterpret_cast<uintptr_t>(pels)), b.x, b.y, uint16_t(w),
                     uint16_t(h), &got);
  });
  ULONG rc = MCIERR_DRIVER;
  // A capture that reports done but delivers fewer bytes is a driver error, and the caller's
  // buffer is then left untouched.
  if (st == kDone && got == frame) {
    bmpFromY422(static_cast<const uint8_t*>(pels), w, h, static_cast<uint8_t*>(p->pPelBuffer));
    p->ulBufLen = needed;
    o.reply = "length " + std::to_string(needed);
    rc = MCIERR_SUCCESS;
  }
  // Reached after success and failure alike, so the frame is released on both.
  DosFreeMem(pels);
  return rc;
}

ULONG sysinfoMessage(MachineBase& m, ULONG flags, PVOID params, Outcome& o, std::string& what) {
  if (flags & ~ULONG(MCI_NOTIFY | MCI_WAIT | MCI_SYSINFO_QUANTITY) ||
      !(flags & MCI_SYSINFO_QUANTITY))
    return MCIERR_INVALID_FLAG;
  auto* p = static_cast<MCI_SYSINFO_PARMS*>(params);
  if (!p) return MCIERR_MISSING_PARAMETER;
  what += " type " + std::to_string(p->usDeviceType);
  if (!p->pszReturn || p->ulRetSize == 0) return MCIERR_INVALID_BUFFER;
  // This message has no alias behind it, so the window to notify comes from the parameter block.
  if ((flags & MCI_NOTIFY) && (!p->hwndCallback || !WinIsWindow(0, p->hwndCallback)))
    return MCIERR_INVALID_CALLBACK_HANDLE;
  if (flags & MCI_NOTIFY) o.notifyTo = p->hwndCallback;
  if (ULONG rc = faultCode(m, "mci.sysinfo")) return rc;
  size_t count = 0;
  // Counts installed devices, open or not. The name must go on after the 12 letters, so
  // "digitalvideo01" counts and "digitalvideo" alone does not. Other device types give 0, not an
  // error.
  if (p->usDeviceType == MCI_DEVTYPE_DIGITAL_VIDEO)
    for (auto& dev : mciDevices(m))
      if (dev.logicalName.size() > 12 &&
          equalsNoCase(dev.logicalName.substr(0, 12), "digitalvideo"))
        ++count;
  o.reply = deliver(std::to_string(count), p->pszReturn, p->ulRetSize);
  return MCIERR_SUCCESS;
}

}  // namespace

void setDigitalVideoCommandHook(MachineBase& m, DigitalVideoCommandHook hook) {
  // The gate keeps the hook from changing while a command on another thread is reading it.
  Threads::Gate gate(m.service<Threads>());
  deviceState(m).hook = std::move(hook);
}

std::vector<DvAliasState> digitalVideoAliases(MachineBase& m) {
  DeviceState& d = deviceState(m);
  Threads::Gate gate(m.service<Threads>());
  // Builds copies under the gate, so the caller can keep the list while aliases come and go.
  std::vector<DvAliasState> out;
  for (auto& a : d.aliases) {
    DvAliasState s{a.name, a.device, a.id, a.region, a.monitor, a.callback, a.active, a.shareable};
    // The destination belongs to the board, so aliases that share one report the same rectangle.
    if (auto b = d.boards.find(a.board); b != d.boards.end() && b->second.haveDestination) {
      s.haveDestination = true;
      s.x = b->second.x;
      s.y = b->second.y;
      s.cx = b->second.cx;
      s.cy = b->second.cy;
    }
    out.push_back(std::move(s));
  }
  return out;
}

ULONG digitalVideoCommand(USHORT deviceId, USHORT message, ULONG flags, PVOID params,
                          USHORT userParm) {
  MachineBase& m = MachineBase::current();
  DeviceState& d = deviceState(m);
  Threads::Gate gate(m.service<Threads>());
  Command c(m, d);
  Outcome o;
  // For an open this is 0 until openMessage fills in the new id, so the notify for a failed open
  // carries 0.
  o.id = deviceId;
  std::string what;
  switch (message) {
    case MCI_OPEN: what = "open"; break;
    case MCI_SET_AUDIO_LEVELS: what = "audio"; break;
    case MCI_GET_IMAGE: what = "image"; break;
    case MCI_SYSINFO: what = "sysinfo"; break;
    default: what = "message " + std::to_string(message); break;
  }
  what += " flags " + hex16(flags);
  if (message == MCI_OPEN || message == MCI_SYSINFO) {
    // Opening and the system information concern no open device, so an id other than 0 is an
    // error.
    if (deviceId != 0)
      o.rc = MCIERR_INVALID_DEVICE_ID;
    else if (message == MCI_OPEN)
      o.rc = openMessage(c, flags, params, o, what);
    else
      o.rc = sysinfoMessage(m, flags, params, o, what);
  } else if (message == MCI_SET_AUDIO_LEVELS || message == MCI_GET_IMAGE) {
    // Found again for each message, since an earlier open or close may have moved the aliases.
    Alias* a = d.byId(deviceId);
    if (!a) {
      o.rc = MCIERR_INVALID_DEVICE_ID;
    } else if ((flags & MCI_NOTIFY) && !(a->callback && WinIsWindow(0, a->callback))) {
      o.rc = MCIERR_INVALID_CALLBACK_HANDLE;
    } else {
      // Set before the handler runs, so its failures are notified as well.
      if (flags & MCI_NOTIFY) o.notifyTo = a->callback;
      o.rc = message == MCI_GET_IMAGE ? imageMessage(c, *a, flags, params, o, what)
                                      : audioMessage(c, *a, flags, params, what);
    }
  } else {
    o.rc = MCIERR_UNRECOGNIZED_COMMAND;
  }
  if (o.rc) o.reply.clear();
  std::string line = "mciSendCommand " + std::to_string(deviceId) + " " + what + " rc " +
                     std::to_string(o.rc) + " \"" + o.reply + "\"";
  // Comes before the log entry because it adds the outcome of the posting to the line.
  postNotify(m, o, userParm, message, line);
  m.log().add("mci", line);
  return o.rc;
}

}  // namespace stelo

using stelo::MachineBase;

extern "C" ULONG mciSendString(PCSZ command, PSZ reply, USHORT replyLength, HWND callbackWindow,
                               USHORT userParm) {
  MachineBase& m = MachineBase::current();
  stelo::DeviceState& d = stelo::deviceState(m);
  stelo::Threads::Gate gate(m.service<stelo::Threads>());
  stelo::Outcome o;
  std::string text = command ? command : "";
  std::optional<ULONG> answered;
  if (command && d.hook) {
    auto hook = d.hook;  // the hook may replace itself
    // The hook runs with the gate held and sees the text before it is parsed. A value it returns
    // becomes the result, with an empty reply and no notify; with no value the command runs as
    // usual.
    answered = hook(text);
  }
  if (answered)
    o.rc = *answered;
  else if (!command)
    o.rc = MCIERR_MISSING_COMMAND_STRING;
  else if (!reply && replyLength)
    o.rc = MCIERR_INVALID_BUFFER;
  else
    o = stelo::runString(m, d, text, callbackWindow);
  // After an error an empty text is delivered, so the caller's buffer does not keep an old reply.
  // A null reply with length 0 is accepted and means that no reply is wanted.
  std::string delivered = stelo::deliver(o.rc ? std::string() : o.reply, reply, replyLength);
  std::string line =
      "mciSendString \"" + text + "\" rc " + std::to_string(o.rc) + " \"" + delivered + "\"";
  stelo::postNotify(m, o, userParm, 0, line);
  m.log().add("mci", line);
  return o.rc;
}

extern "C" ULONG mciGetErrorString(ULONG error, PSZ buffer, USHORT length) {
  static const struct {
    ULONG code;
    const char* text;
  } kTexts[] = {
      {MCIERR_SUCCESS, "The command completed."},
      {MCIERR_UNRECOGNIZED_COMMAND, "The command is not known to the device."},
      {MCIERR_MISSING_PARAMETER, "A value the command needs is missing."},
      {MCIERR_INVALID_FLAG, "The command was given a flag it does not take."},
      {MCIERR_INVALID_ITEM, "The system information item is not known."},
      {MCIERR_DEVICE_NOT_INSTALLED, "No device of that name is installed."},
      {MCIERR_UNRECOGNIZED_KEYWORD, "The command was given a word it does not take."},
      {MCIERR_MISSING_COMMAND_STRING, "No command was given."},
      {MCIERR_INVALID_DEVICE_NAME, "No device is open under that alias."},
      {MCIERR_INVALID_DEVICE_ID, "No device is open with that id."},
      {MCIERR_DUPLICATE_ALIAS, "The alias is already in use."},
      {MCIERR_DEVICE_NOT_READY, "The device is not ready."},
      {MCIERR_DEVICE_LOCKED, "The device is open for another user."},
      {MCIERR_OUTOFRANGE, "A value is outside the range the command takes."},
      {MCIERR_INVALID_INTEGER, "A value is not a number."},
      {MCIERR_INVALID_BUFFER, "A buffer or block cannot be used."},
      {MCIERR_INVALID_WINDOW_HANDLE, "The window does not exist."},
      {MCIERR_INVALID_CALLBACK_HANDLE, "There is no window to notify."},
      {MCIERR_REGION_NOT_FOUND, "There is no region file of that name."},
      {MCIERR_NO_REGION, "No region has been selected."},
      {MCIERR_DRIVER, "The capture driver refused the request."},
      {MCIERR_MONITOR_OFF, "The monitor is off or has no destination."},
      {MCIERR_OUT_OF_MEMORY, "There is not enough memory."},
  };
  // A missing buffer is reported before the code is looked up.
  if (!buffer || length == 0) return MCIERR_INVALID_BUFFER;
  for (auto& t : kTexts)
    if (t.code == error) {
      // A text longer than the buffer is cut and still counts as success.
      stelo::deliver(t.text, buffer, length);
      return MCIERR_SUCCESS;
    }
  // For a code that is not in the table the buffer is left as it was.
  return MCIERR_OUTOFRANGE;
}
