// The private commands inside function 0x79, and the whole-board bring-up.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "driver/tests/client.h"

using namespace drvtest;
using stelo::get16;
using stelo::get32;

namespace {

enum : uint32_t {
  GET_OVERLAY = 0x45534301, SET_OVERLAY, GET_SYNC_LOCK, SET_SYNC_LOCK, GET_GEOMETRY, SET_GEOMETRY,
  HARDWARE_INFO, I2C, REINITIALISE, REGISTER, SET_CHROMA_KEY, GET_CHROMA_KEY, SET_TUNER, GET_TUNER,
  VARIABLE, READ_PALETTE, REAPPLY_WINDOW,
};

stelo::MachineConfig board(stelo::BoardModel m) {
  stelo::MachineConfig cfg;
  cfg.board = m;
  return cfg;
}

TEST(Private, VariableByNameAndIndex) {
  Client c;
  // Read by index 16 of table 0: the name and the current input.
  Client::Reply r = c.command(VARIABLE, Client::variableRequest(2, 0, "", 0, 16));
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.param.data() + 4)), "VIDEOINPUT");
  EXPECT_EQ(get32(r.param.data() + 44), 2u);
  // A 32-bit variable keeps all its bits; a 16-bit one its low half.
  c.setVariable("TUNERFREQ", 85525);
  EXPECT_EQ(c.variable("TUNERFREQ"), 85525u);
  c.setVariable("XPOSITION", 0x12345);
  EXPECT_EQ(c.variable("XPOSITION"), 0x2345u);
  // Any table word but 0 is the board table.
  EXPECT_EQ(c.variable("CROPLEFT", 5), 30u);
  // Unknown names, wrong case, an index past the end.
  EXPECT_EQ(c.command(VARIABLE, Client::variableRequest(0, 0, "NOSUCH", 0, 0)).status, 0x8103);
  EXPECT_EQ(c.command(VARIABLE, Client::variableRequest(0, 0, "VideoInput", 0, 0)).status, 0x8103);
  EXPECT_EQ(c.command(VARIABLE, Client::variableRequest(2, 0, "", 0, 43)).status, 0x8103);
  EXPECT_EQ(c.command(VARIABLE, Client::variableRequest(3, 0, "", 7, 0)).status, 0x0100);  // write by index
  EXPECT_EQ(c.variable("XPOSITION"), 7u);
  // A name not terminated within its 40 bytes matches nothing.
  Bytes req = Client::variableRequest(0, 0, "", 0, 0);
  std::fill(req.begin() + 4, req.begin() + 44, 'A');
  EXPECT_EQ(c.command(VARIABLE, req).status, 0x8103);
}

TEST(Private, EnumerationReadsEveryRow) {
  Client c;
  for (uint16_t table : {0, 1}) {
    unsigned rows = 0;
    for (uint16_t i = 0;; ++i) {
      Client::Reply r = c.command(VARIABLE, Client::variableRequest(2, table, "", 0, i));
      if (r.status != 0x0100) break;
      ++rows;
    }
    EXPECT_EQ(rows, table == 0 ? 43u : (c.name[0] == 'V' ? 37u : 38u));
  }
}

TEST(Private, OverlayGetAndSet) {
  Client c;
  Client::Reply r = c.command(GET_OVERLAY, Bytes(104, 0));
  ASSERT_EQ(r.status, 0x0100);
  // The chroma thresholds (fields 0-5) are what the key colour gave at bring-up.
  const uint32_t want[] = {0, 0, 0, 0, 0, 0, 30, 40, 800, 640, 138, 117, 0, 1,
                           13, 256, 0, 0, 0, 1, 3, 0, 1, 2, 2, 59925};
  for (int i = 6; i < 26; ++i) {
    if (i == 21) continue;  // the Q factor the first placement chose
    if (i >= 24 && c.name[0] == 'V') continue;
    EXPECT_EQ(get32(r.param.data() + 4 * i), want[i]) << "field " << i;
  }
  Bytes set = r.param;
  stelo::put32(set.data() + 24, 50);      // CropLeft
  stelo::put32(set.data() + 96, 7);       // TunerRegion: not taken
  stelo::put32(set.data() + 100, 12345);  // TunerFreq: not taken
  c.forget();
  ASSERT_EQ(c.command(SET_OVERLAY, set).status, 0x0100);
  EXPECT_EQ(c.variable("CROPLEFT", 1), 50u);
  EXPECT_EQ(c.variable("TUNERREGION"), c.name[0] == 'V' ? 0u : 2u);
  EXPECT_EQ(c.variable("TUNERFREQ"), c.name[0] == 'V' ? 0u : 59925u);
  // The decoder was loaded again (0xFF := 0 first), then the input and output restored.
  auto dec = c.board().decoder().takeWrites();
  auto ff = std::find_if(dec.begin(), dec.end(), [](auto& w) { return w.reg == 0xFF; });
  ASSERT_NE(ff, dec.end());
  EXPECT_EQ(dec.end() - ff, 1 + 30 + 1 + 3 + 1);  // 0xFF, the 30 entries, register 5, the input, the output
  EXPECT_EQ(c.board().decoder().reg(0), 0x50);  // tuner input
  EXPECT_FALSE(c.board().decoder().reg(4) & 0x80);  // monitor on
  ASSERT_EQ(c.ioctl(0x6A, le32({0})).status, 0x0100);
  ASSERT_EQ(c.ioctl(0x80, le16({0})).status, 0x0100);
  ASSERT_EQ(c.command(SET_OVERLAY, set).status, 0x0100);
  EXPECT_EQ(c.board().decoder().reg(0), 0x00);      // input 0 kept
  EXPECT_TRUE(c.board().decoder().reg(4) & 0x80);   // output stays off
  EXPECT_EQ(c.vp16(0x40), 50);
}

TEST(Private, HardwareInfo) {
  for (bool vanta : {false, true}) {
    Client c(vanta ? "VANTA.SYS" : "SOLST.SYS", board(vanta ? stelo::BoardModel::Vanta : stelo::BoardModel::Solstrand));
    Client::Reply r = c.command(HARDWARE_INFO, Bytes(16, 0));
    ASSERT_EQ(r.status, 0x0100);
    EXPECT_EQ(get16(r.param.data() + 0), vanta ? 7 : c.board().boardType);
    EXPECT_EQ(get16(r.param.data() + 2), c.board().oscillator ? 1 : 0);
    EXPECT_EQ(get16(r.param.data() + 6), 0x500);
    EXPECT_EQ(get16(r.param.data() + 8), 0x0B80);
    EXPECT_EQ(get16(r.param.data() + 10), 256);
    EXPECT_EQ(get16(r.param.data() + 12), 640);
    EXPECT_EQ(get16(r.param.data() + 14), 480);
  }
}

Bytes i2cRequest(uint16_t address, uint16_t wcount, uint32_t wfar, uint16_t rcount, uint32_t rfar) {
  Bytes b(16, 0);
  stelo::put16(b.data(), address);
  stelo::put16(b.data() + 2, wcount);
  stelo::put32(b.data() + 4, wfar);
  stelo::put16(b.data() + 8, rcount);
  stelo::put32(b.data() + 10, rfar);
  return b;
}

TEST(Private, SerialBusTransfers) {
  Client c;
  ProgramBuffer wbuf(2), rbuf(3);
  wbuf.p[0] = 0x05;
  wbuf.p[1] = 0x22;
  c.busLines();
  Client::Reply r = c.command(I2C, i2cRequest(0x80, 2, DosFlatToFar16(wbuf.p), 0, 0));
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_EQ(get16(r.param.data() + 14), 0);
  EXPECT_EQ(c.busLines(), (std::vector<std::string>{"start 80", "write 05 22", "stop"}));
  // Nobody answers at 0x90: a bus error is no request failure.
  r = c.command(I2C, i2cRequest(0x90, 2, DosFlatToFar16(wbuf.p), 0, 0));
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_TRUE(get16(r.param.data() + 14) & 4);
  // Both counts 0; an unreachable buffer; a read buffer the driver may not write.
  EXPECT_EQ(c.command(I2C, i2cRequest(0x80, 0, 0, 0, 0)).status, 0x8103);
  EXPECT_EQ(c.command(I2C, i2cRequest(0x80, 2, 0x12340000, 0, 0)).status, 0x8101);
  ProgramBuffer ro(4, false);
  EXPECT_EQ(c.command(I2C, i2cRequest(0x81, 0, 0, 3, DosFlatToFar16(ro.p))).status, 0x8101);
  // A read of three bytes from the audio processor.
  r = c.command(I2C, i2cRequest(0x80, 1, DosFlatToFar16(wbuf.p), 3, DosFlatToFar16(rbuf.p)));
  EXPECT_EQ(r.status, 0x0100);
  EXPECT_EQ(get16(r.param.data() + 14), 0);
}

TEST(Private, RegisterAccess) {
  Client c;
  Bytes req = le16({1, 1, 0x92, 0});
  Client::Reply r = c.command(REGISTER, req);
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_EQ(get16(r.param.data() + 6), 4);  // monitor on after bring-up
  EXPECT_EQ(c.command(REGISTER, le16({1, 2, 0xC8, 0x33})).status, 0x0100);
  EXPECT_EQ(c.vp(0xC8), 0x33);
  EXPECT_EQ(c.command(REGISTER, le16({2, 2, 0x0B, 0x44})).status, 0x0100);
  EXPECT_EQ(get16(c.command(REGISTER, le16({2, 1, 0x0B, 0})).param.data() + 6), 0x44);
  EXPECT_EQ(c.command(REGISTER, le16({3, 1, 0, 0})).status, 0x8103);
  EXPECT_EQ(c.command(REGISTER, le16({1, 3, 0, 0})).status, 0x8103);
}

TEST(Private, TunerRecordPerBuild) {
  Client s;
  Bytes rec = le32({3, 21, 48725, 2});
  Bytes tail = le16({0, 1});
  rec.insert(rec.end(), tail.begin(), tail.end());
  s.busLines();
  ASSERT_EQ(s.command(SET_TUNER, rec).status, 0x0100);
  auto lines = s.busLines();
  EXPECT_TRUE(std::find(lines.begin(), lines.end(), "start C0") != lines.end());
  Client::Reply r = s.command(GET_TUNER, Bytes(20, 0));
  EXPECT_EQ(r.param, rec);
  Client v("VANTA.SYS", board(stelo::BoardModel::Vanta));
  EXPECT_EQ(v.command(SET_TUNER, rec).status, 0x8104);
  EXPECT_EQ(v.command(GET_TUNER, Bytes(20, 0)).status, 0x8104);
}

TEST(Private, GeometryAndSyncLock) {
  Client c;
  Client::Reply r = c.command(GET_GEOMETRY, Bytes(28, 0));
  ASSERT_EQ(r.status, 0x0100);
  const char* names[14][2] = {{"SCREENWIDTH", "0"}, {"SCREENHEIGHT", "0"}, {"HSCALE", "0"}, {"VSCALE", "0"},
                              {"XOFFSET", "0"},     {"YOFFSET", "0"},      {"INPUTFORMAT", "0"}, {"INTERLACEVGA", "1"},
                              {"HSYNCVGA", "1"},    {"VSYNCVGA", "1"},     {"SLAUTO", "1"},  {"SLDIVIDER", "1"},
                              {"SLVCOGAIN", "1"},   {"SLPHDETGAIN", "1"}};
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(get16(r.param.data() + 2 * i), c.variable(names[i][0], uint16_t(names[i][1][0] - '0'))) << names[i][0];
  // A new offset: the decoder is loaded again and the window placed even
  // though its rectangle did not change; the Q factor search stays off.
  Bytes set = r.param;
  stelo::put16(set.data() + 8, 140);
  c.forget();
  uint32_t qauto = c.variable("QAUTO", 1);
  ASSERT_EQ(c.command(SET_GEOMETRY, set).status, 0x0100);
  EXPECT_FALSE(c.board().decoder().takeWrites().empty());
  EXPECT_EQ(c.vp16(0xB0), 2 * 140 + 30 + 0 - 256);
  EXPECT_EQ(c.variable("QAUTO", 1), qauto);
  // The sync-lock block round-trips, its reserved word included, and SLAuto is kept.
  Bytes lock = le16({0x68, 0x0C, 0, 700, 1, 3, 2, 9, 1});
  ASSERT_EQ(c.command(SET_SYNC_LOCK, lock).status, 0x0100);
  r = c.command(GET_SYNC_LOCK, Bytes(18, 0xEE));
  ASSERT_EQ(r.status, 0x0100);
  EXPECT_EQ(get16(r.param.data() + 4), 0);
  EXPECT_EQ(get16(r.param.data() + 6), 700);
  EXPECT_EQ(get16(r.param.data() + 14), 9);
  EXPECT_EQ(c.variable("SLAUTO", 1), 1u);
}

TEST(Private, ReinitialiseAndReapply) {
  Client c;
  c.setVariable("SLAUTO", 0, 1);
  c.forget();
  ASSERT_EQ(c.command(REINITIALISE, {}, 0).status, 0x0100);
  auto writes = c.vpWrites();
  ASSERT_GT(writes.size(), 111u);
  auto init = std::find(writes.begin(), writes.end(), std::make_pair(uint8_t(0x30), uint8_t(0xC2)));
  ASSERT_NE(init, writes.end());  // the init programme again
  EXPECT_EQ(*(init + 1), std::make_pair(uint8_t(0x39), uint8_t(0x40)));
  EXPECT_EQ(c.variable("SLAUTO", 1), 0u);
  c.forget();
  ASSERT_EQ(c.command(REAPPLY_WINDOW, {}, 0).status, 0x0100);
  writes = c.vpWrites();
  EXPECT_TRUE(std::find(writes.begin(), writes.end(), std::make_pair(uint8_t(0x40), uint8_t(30))) != writes.end());
  EXPECT_TRUE(std::find_if(writes.begin(), writes.end(), [](auto& w) { return w.first == 0xB0; }) != writes.end());
}

TEST(Private, ChromaKeyRecordRoundTrip) {
  Client c;
  Bytes rec = le16({40, 10, 50, 60, 20, 30, 0x0C, 1, 1, 1, 2, 3, 4, 5, 6});
  c.busLines();
  ASSERT_EQ(c.command(SET_CHROMA_KEY, rec).status, 0x0100);
  EXPECT_EQ(c.busLines().size(), 6u * 3);
  Client::Reply r = c.command(GET_CHROMA_KEY, Bytes(30, 0));
  EXPECT_EQ(r.param, rec);
  EXPECT_EQ(c.variable("CHROMAGREENHIGH", 1), 40u);
  EXPECT_EQ(c.variable("CHROMABLUELOW", 1), 30u);
  EXPECT_EQ(c.variable("CHROMAKEYFLAG"), 1u);
}

// ---- Bring-up ----

std::string firstOpenLog(stelo::BoardModel model, const char* line) {
  stelo::MachineConfig cfg;
  cfg.board = model;
  stelo::Machine m(cfg);
  m.kernel().setAutoEnter(true);
  EXPECT_TRUE(stelo::bootDriver(m, line).installed);
  m.board()->takeBusLines();
  m.board()->vp().takeWrites();
  m.board()->decoder().takeWrites();
  m.ports().clearLog();
  HFILE h = 0;
  ULONG action = 0;
  std::string name = model == stelo::BoardModel::Vanta ? "VANTA 1$" : "SOLST 1$";
  EXPECT_EQ(DosOpen(name.c_str(), &h, &action, 0, 0, 1, 2, nullptr), NO_ERROR);
  // The order of what the open did, board traffic grouped by device.
  std::ostringstream out;
  out << "# first open of " << name << "\n";
  std::string last;
  size_t runs = 0;
  uint16_t base = 0x500;
  for (auto& a : m.ports().log()) {
    std::string dev;
    if (a.port == base + 0x16 || a.port == base + 0x17) dev = "decoder";
    else if (a.port == base + 0x1C || a.port == base + 0x1D) dev = "vp";
    else if (a.port == base + 0x1A || a.port == base + 0x1B) dev = "board";
    else dev = "display";
    if (dev != last) {
      out << "section " << dev << "\n";
      last = dev;
      ++runs;
    }
  }
  out << "decoder";
  for (auto& w : m.board()->decoder().takeWrites()) {
    char b[8];
    std::snprintf(b, sizeof b, " %02X=%02X", w.reg, w.value);
    out << b;
  }
  out << "\nbus\n";
  for (auto& l : m.board()->takeBusLines()) out << "  " << l << "\n";
  out << "board";
  for (uint8_t v : m.board()->reg2Writes()) {
    char b[8];
    std::snprintf(b, sizeof b, " %02X", v);
    out << b;
  }
  out << "\nvp";
  for (auto& w : m.board()->vp().takeWrites()) {
    if (w.reg == 0x34) continue;  // the serial bus, shown above
    char b[8];
    std::snprintf(b, sizeof b, " %02X=%02X", w.reg, w.value);
    out << b;
  }
  out << "\n";
  DosClose(h);
  return out.str();
}

void checkGolden(const std::string& name, const std::string& text) {
  std::string path = std::string(STELO_SOURCE_DIR) + "/driver/tests/golden/" + name;
  if (std::getenv("STELO_UPDATE_GOLDEN")) {
    std::ofstream(path) << text;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in.good()) << "no golden file " << path << " (run with STELO_UPDATE_GOLDEN=1)";
  std::stringstream want;
  want << in.rdbuf();
  EXPECT_EQ(text, want.str()) << "the first-open sequence changed; see " << path;
}

TEST(BringUp, FirstOpenSolstrand) {
  std::string log = firstOpenLog(stelo::BoardModel::Solstrand, "SOLST.SYS");
  // The tuner is tuned and the teletext decoder reset before the decoder is loaded.
  size_t tuner = log.find("start C0"), teletext = log.find("start 22"), dac = log.find("start 48");
  EXPECT_NE(tuner, std::string::npos);
  EXPECT_NE(teletext, std::string::npos);
  EXPECT_LT(tuner, teletext);
  EXPECT_LT(teletext, dac);
  EXPECT_NE(log.find(" FF=00"), std::string::npos);
  EXPECT_NE(log.find("vp 30=C2 39=40 58=0C 73=02 80=00 25=0F 26=0F 38=42 30=46"), std::string::npos);
  checkGolden("first_open_solst.txt", log);
}

TEST(BringUp, FirstOpenVanta) {
  std::string log = firstOpenLog(stelo::BoardModel::Vanta, "VANTA.SYS");
  EXPECT_EQ(log.find("start C0"), std::string::npos);
  EXPECT_EQ(log.find("start 22"), std::string::npos);
  EXPECT_NE(log.find("start 48"), std::string::npos);
  EXPECT_NE(log.find("38=42 30=43"), std::string::npos);
  checkGolden("first_open_vanta.txt", log);
}

}  // namespace

namespace {

TEST(Frame, LongSerialBusReadsHonourTheYieldFlag) {
  Client c;
  ProgramBuffer rbuf(30);
  c.m.kernel().yieldFlag() = 1;
  // The first request for the flag fails: it is asked for again next time.
  c.m.faults().failAt("devhlp.GetDOSVar", 1, 87);
  size_t before = c.m.log().count("devhlp", "Yield");
  Client::Reply r = c.command(I2C, i2cRequest(0x81, 0, 0, 30, DosFlatToFar16(rbuf.p)));
  ASSERT_EQ(r.status, 0x0100);
  // Thirty bytes: the flag is looked at after bytes whose remaining count is
  // 20, 10 and 0; the first look failed to fetch it.
  EXPECT_EQ(c.m.log().count("devhlp", "GetDOSVar"), 2u);
  EXPECT_EQ(c.m.log().count("devhlp", "Yield") - before, 2u);
  c.m.kernel().yieldFlag() = 0;
  before = c.m.log().count("devhlp", "Yield");
  r = c.command(I2C, i2cRequest(0x81, 0, 0, 30, DosFlatToFar16(rbuf.p)));
  EXPECT_EQ(c.m.log().count("devhlp", "Yield"), before);
  EXPECT_EQ(c.m.log().count("devhlp", "GetDOSVar"), 2u);  // kept once fetched
}

}  // namespace
