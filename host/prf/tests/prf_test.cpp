// The profile functions at the platform boundary: records in the profile
// file, the file's bytes, and the machine's log.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/kernel/kernel.h"
#include "host/machine/machine.h"
#include "host/prf/store.h"
#include "platform/prf.h"
#include "stelo/bytes.h"

namespace fs = std::filesystem;
using stelo::Machine;

namespace {

// Drives the Prf calls against a machine of its own and checks the outcome from outside: in the
// profile file under the machine's root folder, in the last error and in the log. The fixture
// opens one profile before a test and closes it afterwards, and its helpers read or replace the
// file behind that handle. The format tests need no machine; they encode and decode bytes
// directly, starting from a small valid profile that they damage one place at a time. Whoever
// changes a body by hand must reseal the header, or the length or checksum test hides the check
// that is meant.
constexpr char kPath[] = "C:\\TEST.INI";

class Profiles : public ::testing::Test {
 protected:
  // Must exist before the first Prf call and outlive the last one, which is why closing happens in
  // TearDown and not in a member declared earlier.
  Machine m;
  HINI ini = 0;
  void SetUp() override {
    // Opening succeeds although no file is there yet, and it creates none; the first real change
    // does. The check is fatal because handle zero means the user profile, so a test going on with
    // it would work on another file.
    ini = PrfOpenProfile(0, kPath);
    ASSERT_NE(ini, 0u);
  }
  void TearDown() override {
    // A test that closes the handle itself sets ini to 0 so that it is not closed twice.
    if (ini) PrfCloseProfile(ini);
  }
  fs::path host() const { return m.root() / "TEST.INI"; }
  std::string fileBytes() const {
    // Binary mode keeps the bytes as stored. A missing file gives an empty string.
    std::ifstream f(host(), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void putFile(const std::string& bytes) const {
    // Writes in place, past the store's lock and side file, so the contents can change under an
    // open handle. The stream closes on return, before the next Prf call reads the file.
    std::ofstream f(host(), std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  std::string readString(const char* app, const char* key) {
    char buf[256];
    // The default makes a missing key visible. A file that cannot be decoded gives the default as
    // well, so "(none)" alone does not tell the two apart.
    ULONG n = PrfQueryProfileString(ini, app, key, "(none)", buf, sizeof buf);
    return n ? std::string(buf) : std::string("(nothing)");
  }
  std::vector<std::string> names(const char* app) {
    // A null key asks for the names of the keys, and a null application for those of the
    // applications. The size is asked first so that the list fits exactly.
    ULONG size = 0;
    EXPECT_TRUE(PrfQueryProfileSize(ini, app, nullptr, &size));
    std::string list(size, '\0');
    ULONG got = size;
    EXPECT_TRUE(PrfQueryProfileData(ini, app, nullptr, list.data(), &got));
    EXPECT_EQ(got, size);
    std::vector<std::string> out;
    // Steps over a name and its NUL each time and stops at the empty name that ends the list: with
    // "A", NUL, "B", NUL, NUL it visits 0 and 2 and stops at 4. The size test comes first, for a
    // list of no bytes at all.
    for (size_t i = 0; i < list.size() && list[i]; i += out.back().size() + 1) out.push_back(list.c_str() + i);
    return out;
  }
};

TEST_F(Profiles, BinaryValuesRoundTripByteForByte) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  std::string record(188, '\0');
  // Bytes 0, 7, 14 and so on are set (A5, A2, ...) and the rest stay zero, so the record is full
  // of embedded NULs.
  for (size_t i = 0; i < record.size(); i += 7) record[i] = char(0xA5 ^ i);
  for (const std::string& value : {all, record, std::string(), std::string(1, '\0'), std::string(70000, 'x')}) {
    // One key takes all the values in turn, so they shrink and grow in place. The empty string
    // still passes a non-null pointer and is stored with length zero, where a null pointer would
    // delete the key. 70000 bytes do not fit a 16-bit length.
    ASSERT_TRUE(PrfWriteProfileData(ini, "wpTelevision", "TV131073", value.data(), ULONG(value.size())));
    ULONG size = 0;
    ASSERT_TRUE(PrfQueryProfileSize(ini, "wpTelevision", "TV131073", &size));
    EXPECT_EQ(size, value.size());
    std::string back(value.size() + 10, '#');
    // On entry the room in the buffer, on return the number of bytes copied.
    ULONG length = ULONG(back.size());
    ASSERT_TRUE(PrfQueryProfileData(ini, "wpTelevision", "TV131073", back.data(), &length));
    EXPECT_EQ(length, value.size());
    EXPECT_EQ(back.substr(0, length), value);
    EXPECT_EQ(back.substr(length), std::string(10, '#'));  // nothing past the value
  }
  // A short buffer takes the leading bytes only.
  char head[4] = {};
  // The key still holds the 70000 bytes of the loop's last round. The query succeeds and reports
  // the 4 bytes copied, not the full size.
  ULONG length = sizeof head;
  ASSERT_TRUE(PrfQueryProfileData(ini, "wpTelevision", "TV131073", head, &length));
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(std::string(head, 4), "xxxx");
}

TEST_F(Profiles, StringsReplaceDeleteAndDefault) {
  EXPECT_EQ(readString("App", "Key"), "(none)");
  ASSERT_TRUE(PrfWriteProfileString(ini, "App", "Key", "first"));
  ASSERT_TRUE(PrfWriteProfileString(ini, "App", "Key", "second"));
  EXPECT_EQ(readString("App", "Key"), "second");
  ULONG size = 0;
  ASSERT_TRUE(PrfQueryProfileSize(ini, "App", "Key", &size));
  EXPECT_EQ(size, 7u);  // the text and its terminator
  char small[4];
  // The count includes the terminator: three letters and a NUL fill the four bytes.
  EXPECT_EQ(PrfQueryProfileString(ini, "App", "Key", nullptr, small, sizeof small), 4u);
  EXPECT_STREQ(small, "sec");
  // With no default the result is zero, yet the buffer is still made an empty string.
  EXPECT_EQ(PrfQueryProfileString(ini, "App", "Missing", nullptr, small, sizeof small), 0u);
  EXPECT_STREQ(small, "");
  // Names are exact: another case is another key.
  EXPECT_EQ(readString("App", "KEY"), "(none)");

  // A null value deletes the key; an empty string would store one.
  ASSERT_TRUE(PrfWriteProfileString(ini, "App", "Key", nullptr));
  EXPECT_EQ(readString("App", "Key"), "(none)");
  EXPECT_FALSE(PrfQueryProfileSize(ini, "App", "Key", &size));
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INI_KEY_NOT_FOUND));
  // The last key gone, the application is gone too.
  EXPECT_TRUE(names(nullptr).empty());
}

TEST_F(Profiles, DeletingByDataAndWholeApplications) {
  PrfWriteProfileString(ini, "A", "one", "1");
  PrfWriteProfileData(ini, "A", "two", "\x01\x02", 2);
  PrfWriteProfileString(ini, "B", "three", "3");
  // Null data deletes just as a null string does, whichever kind the key holds. "A" stays because
  // "one" is still in it.
  ASSERT_TRUE(PrfWriteProfileData(ini, "A", "two", nullptr, 0));
  EXPECT_EQ(names("A"), std::vector<std::string>{"one"});
  // A null key deletes the application with all its keys.
  ASSERT_TRUE(PrfWriteProfileString(ini, "A", nullptr, nullptr));
  EXPECT_EQ(names(nullptr), std::vector<std::string>{"B"});
  EXPECT_EQ(readString("B", "three"), "3");
}

TEST_F(Profiles, EnumeratesApplicationsAndKeysInWrittenOrder) {
  PrfWriteProfileString(ini, "STPM_SettingsPage:12", "VantaPage", "VANTANB,InsertPage");
  PrfWriteProfileString(ini, "PM_National", "iCountry", "44");
  PrfWriteProfileString(ini, "STPM_SettingsPage:12", "CorvoPage", "CORVONB,InsertPage");
  PrfWriteProfileString(ini, "STPM_SettingsPage:12", "VantaPage", "again");  // keeps its place
  EXPECT_EQ(names(nullptr), (std::vector<std::string>{"STPM_SettingsPage:12", "PM_National"}));
  EXPECT_EQ(names("STPM_SettingsPage:12"), (std::vector<std::string>{"VantaPage", "CorvoPage"}));
  EXPECT_TRUE(names("Nothing").empty());
  // The list as a string query: names, each terminated, and a final NUL.
  char list[64];
  // Compared by count, since a C string comparison would stop at the first NUL: 8 letters and 2
  // NULs make 10.
  ULONG n = PrfQueryProfileString(ini, "PM_National", nullptr, nullptr, list, sizeof list);
  EXPECT_EQ(std::string(list, n), std::string("iCountry\0\0", 10));
}

TEST_F(Profiles, ReadsIntegersFromStoredText) {
  // Leading digits with an optional sign count and the rest is ignored; a leading blank ends the
  // number at once. Text without a number gives 0, and the caller's default of 61 appears only for
  // a missing key. Values out of range stop at the nearest limit.
  struct Case {
    const char* text;  // nullptr: no such key
    LONG expected;
  } cases[] = {
      {"44", 44},           {"-7", -7},         {"+12", 12},          {"12abc", 12},
      {"abc", 0},           {"", 0},            {" 5", 0},            {nullptr, 61},
      {"2147483647", INT32_MAX}, {"99999999999", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"-99999999999", INT32_MIN},
  };
  for (auto& c : cases) {
    // In the row without text this deletes the key that the row before it wrote.
    PrfWriteProfileString(ini, "PM_National", "iCountry", c.text);
    EXPECT_EQ(PrfQueryProfileInt(ini, "PM_National", "iCountry", 61), c.expected)
        << (c.text ? c.text : "(missing)");
  }
}

TEST_F(Profiles, ChangesNothingWhenNothingChanges) {
  // Deleting from a profile that does not exist creates no file.
  EXPECT_TRUE(PrfWriteProfileString(ini, "App", "Key", nullptr));
  EXPECT_TRUE(PrfWriteProfileString(ini, "App", nullptr, nullptr));
  EXPECT_FALSE(fs::exists(host()));
  PrfWriteProfileString(ini, "App", "Key", "v");
  auto before = fs::last_write_time(host());
  std::string bytes = fileBytes();
  // Sets the file an hour back, so a rewrite shows in its time even where the clock is coarse or
  // the bytes come out equal.
  fs::last_write_time(host(), before - std::chrono::hours(1));
  EXPECT_TRUE(PrfWriteProfileString(ini, "App", "Key", "v"));
  EXPECT_TRUE(PrfWriteProfileString(ini, "Other", "Key", nullptr));
  EXPECT_EQ(fileBytes(), bytes);
  EXPECT_EQ(fs::last_write_time(host()), before - std::chrono::hours(1));
}

TEST_F(Profiles, AnInterruptedWriteLeavesTheOldFile) {
  ASSERT_TRUE(PrfWriteProfileString(ini, "App", "Key", "old"));
  std::string old = fileBytes();
  // Hits the next replacement only; the write after reopening goes through.
  m.faults().failAt("prf.commit", 1);
  std::string big(5000, 'n');
  EXPECT_FALSE(PrfWriteProfileString(ini, "App", "Key", big.c_str()));
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INI_WRITE_FAILED));
  // The torn side file is there, the profile is the old one, whole.
  fs::path side = stelo::profileSideFile(host());
  ASSERT_TRUE(fs::exists(side));
  // An empty profile is 20 bytes, so the limit is 5020. The whole new file would take 5040: 20,
  // then 9 for the application, 10 for the key's fields and 5001 for the text with its NUL. A
  // smaller side file is therefore incomplete.
  EXPECT_LT(fs::file_size(side), stelo::encodeProfile({}).size() + big.size());
  EXPECT_EQ(fileBytes(), old);
  EXPECT_EQ(readString("App", "Key"), "old");
  // Reopening works and the next write replaces the file and the side file.
  PrfCloseProfile(ini);
  ini = PrfOpenProfile(0, kPath);
  ASSERT_NE(ini, 0u);
  ASSERT_TRUE(PrfWriteProfileString(ini, "App", "Key", "new"));
  // The side file was renamed over the profile, so its absence shows that the replacement was
  // finished.
  EXPECT_FALSE(fs::exists(side));
  EXPECT_EQ(readString("App", "Key"), "new");
}

TEST_F(Profiles, WritesFailOnDemandWithoutTouchingTheFile) {
  PrfWriteProfileString(ini, "App", "Key", "kept");
  std::string bytes = fileBytes();
  // Each call has its own fault point, so both are armed and each one fails its own call.
  m.faults().failAt("prf.PrfWriteProfileData", 1);
  m.faults().failAt("prf.PrfWriteProfileString", 1);
  EXPECT_FALSE(PrfWriteProfileData(ini, "App", "Key", "x", 1));
  // Deletions pass through the same fault point as writes.
  EXPECT_FALSE(PrfWriteProfileString(ini, "App", "Key", nullptr));
  EXPECT_EQ(fileBytes(), bytes);
  EXPECT_EQ(m.log().count("prf", "PrfWriteProfileData App Key 1 bytes -> 0"), 1u);
}

// A valid profile's bytes with a few records.
std::string sample() {
  stelo::ProfileData d;
  // The length is given because a literal alone would end at its first NUL, and a text value must
  // carry its terminator. This record comes first in the body, and the offsets in the malformed
  // cases rely on that.
  d.set("App", "Key", {true, std::string("value\0", 6)});
  d.set("App", "Bin", {false, std::string("\x00\x01\x02", 3)});
  d.set("Other", "K", {true, std::string("x\0", 2)});
  return stelo::encodeProfile(d);
}

// Rewrites the header's length and checksum after the body was changed.
std::string resealed(std::string bytes) {
  // Needs at least the 16 header bytes: with fewer, the length would wrap and substr would throw.
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  stelo::put32(p + 8, uint32_t(bytes.size() - 16));
  stelo::put32(p + 12, stelo::crc32(std::string_view(bytes).substr(16)));
  return bytes;
}

TEST(ProfileFormat, IsTheDocumentedLayout) {
  stelo::ProfileData d;
  d.set("A", "k", {true, std::string("v\0", 2)});
  d.set("A", "b", {false, std::string("\xff", 1)});
  auto raw = [](std::initializer_list<int> b) {
    std::string out;
    for (int c : b) out += char(c);
    return out;
  };
  std::string body = raw({1, 0, 0, 0,                      // one application
                          1, 0, 'A', 2, 0, 0, 0,           // "A", two keys
                          1, 0, 'k', 1, 2, 0, 0, 0, 'v', 0,  // "k": string "v"
                          1, 0, 'b', 0, 1, 0, 0, 0, 0xFF});  // "b": data FF
  // Magic, version 1 and the reserved word, 8 bytes in all; the explicit length keeps the zeros.
  std::string header = std::string("SPRF\x01\x00\x00\x00", 8);
  uint8_t n[8];
  stelo::put32(n, uint32_t(body.size()));
  stelo::put32(n + 4, stelo::crc32(body));
  header.append(reinterpret_cast<char*>(n), 8);
  // Compares with bytes put together by hand, so an error made alike in encoding and decoding
  // cannot pass unseen.
  EXPECT_EQ(stelo::encodeProfile(d), header + body);
  // The published check value of this CRC for the nine digits.
  EXPECT_EQ(stelo::crc32("123456789"), 0xCBF43926u);
}

TEST(ProfileFormat, RefusesEveryMalformedFileWithAReason) {
  std::string good = sample();
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  std::string flipped = good;
  // Turns the last text's "x" into "8". The body stays well formed, so only the checksum can tell.
  flipped[good.size() - 2] ^= 0x40;
  std::string version = good;
  version[4] = 2;
  std::string reserved = good;  // the word after the version, outside the checksum
  // The high byte of a little-endian word: 0x80 there reads as 32768, the number the reason names.
  reserved[7] = char(0x80);
  std::string kind = good;
  // Header 16, application count 4, name length 2, "App" 3, key count 4, key length 2 and "Key" 3
  // put the kind at offset 34.
  kind[16 + 4 + 2 + 3 + 4 + 2 + 3] = 7;  // the first key's kind byte
  std::string unterminated = good;
  unterminated[16 + 4 + 2 + 3 + 4 + 2 + 3 + 1 + 4 + 5] = 'X';  // "value\0" loses its NUL
  // Resealed cases pass the length and checksum tests, so the body's own parsing has to refuse
  // them: resealed junk is trailing bytes, while a bare extra byte already contradicts the
  // header's length. The huge count promises 4294967295 applications with no bytes behind it.
  std::vector<Case> cases = {
      {"empty", "", "too short"},
      {"text", "[App]\nKey=value\n", "bad magic"},
      {"checksum", flipped, "checksum"},
      {"version", version, "version"},
      {"reserved", reserved, "reserved header word is 32768"},
      {"trailing", resealed(good + "junk"), "trailing bytes"},
      {"long body", good + "x", "does not match"},
      {"kind", resealed(kind), "value kind"},
      {"unterminated string", resealed(unterminated), "not one terminated text"},
      {"huge count", resealed(std::string(good.substr(0, 16)) + "\xff\xff\xff\xff"), "truncated"},
  };
  // Two records of one key.
  stelo::ProfileData dup;
  // Fills the vectors directly, because set would replace the first "K" instead of adding another.
  dup.apps.push_back({"App", {{"K", {true, std::string("a\0", 2)}}, {"K", {true, std::string("b\0", 2)}}}});
  cases.push_back({"duplicate key", stelo::encodeProfile(dup), "appears twice"});
  for (auto& c : cases) {
    stelo::ProfileData d;
    std::string error;
    EXPECT_FALSE(stelo::decodeProfile(c.bytes, d, error)) << c.what;
    // The reason shows that the intended check refused the file and not an earlier one.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // Every cut of a good file is refused, and none reads past its end.
  for (size_t n = 0; n < good.size(); ++n) {
    stelo::ProfileData d;
    std::string error;
    EXPECT_FALSE(stelo::decodeProfile(std::string(good.substr(0, n)), d, error)) << n;
    // Resealing needs a whole header. From there on a cut passes the header's tests, and the
    // parser itself meets the early end.
    if (n >= 16) {
      EXPECT_FALSE(stelo::decodeProfile(resealed(good.substr(0, n)), d, error)) << n;
    }
  }
}

TEST_F(Profiles, AMalformedFileIsRefusedAndNeverOverwritten) {
  PrfCloseProfile(ini);
  ini = 0;
  putFile("[App]\nKey=value\n");
  EXPECT_EQ(PrfOpenProfile(0, kPath), 0u);
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INI_FILE_CORRUPT));
  EXPECT_EQ(m.log().count("prf", "PrfOpenProfile C:\\TEST.INI refused: malformed profile: not a profile"), 1u);

  // A file that goes bad while open: reads and writes fail, the file stays.
  putFile(sample());
  ini = PrfOpenProfile(0, kPath);
  ASSERT_NE(ini, 0u);
  std::string bad = sample();
  // Changes the last value's NUL without resealing, so the checksum no longer matches.
  bad.back() ^= 1;
  putFile(bad);
  EXPECT_EQ(readString("App", "Key"), "(none)");
  // A change reads the old contents first, and a failure there ends it before anything is written.
  EXPECT_FALSE(PrfWriteProfileString(ini, "App", "Key", "new"));
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INI_FILE_CORRUPT));
  EXPECT_EQ(fileBytes(), bad);
}

TEST_F(Profiles, OpenRefusalsAndHandles) {
  EXPECT_EQ(PrfOpenProfile(0, "C:\\NO\\SUCH\\FOLDER.INI"), 0u);
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INI_OPEN_FAILED));
  EXPECT_EQ(PrfOpenProfile(0, "C:\\"), 0u);
  EXPECT_EQ(PrfOpenProfile(0, nullptr), 0u);
  m.faults().failAt("prf.PrfOpenProfile", 1);
  EXPECT_EQ(PrfOpenProfile(0, kPath), 0u);
  HINI again = PrfOpenProfile(0, "c:\\test.ini");  // names without regard to case
  ASSERT_NE(again, 0u);
  // Two handles on one file: each open has its own, yet a write through one is seen through the
  // other, so no handle may keep contents of its own.
  EXPECT_NE(again, ini);
  PrfWriteProfileString(again, "App", "Key", "shared");
  EXPECT_EQ(readString("App", "Key"), "shared");
  EXPECT_TRUE(PrfCloseProfile(again));
  EXPECT_FALSE(PrfCloseProfile(again));
  EXPECT_FALSE(PrfWriteProfileString(again, "App", "Key", "x"));
  EXPECT_EQ(WinGetLastError(0), ERRORID(PMERR_INVALID_HINI));
}

TEST(UserProfile, HandleZeroIsTheUserProfile) {
  Machine m;
  ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "PM_National", "iCountry", "61"));
  // Written through one constant and read through the other; 61 and not the default 44 shows that
  // they reach one profile.
  EXPECT_EQ(PrfQueryProfileInt(HINI_USERPROFILE, "PM_National", "iCountry", 44), 61);
  EXPECT_TRUE(fs::exists(m.root() / "STELO" / "USER.INI"));
  HINI opened = PrfOpenProfile(0, "C:\\STELO\\USER.INI");
  EXPECT_EQ(PrfQueryProfileInt(opened, "PM_National", "iCountry", 44), 61);
  PrfCloseProfile(opened);
}

TEST(ProfileDump, PrintsOneLinePerKey) {
  Machine m;
  // Opening fails in a folder that does not exist, so the folder comes first.
  m.kernel().files().makeDirectories("C:\\MMOS2");
  HINI ini = PrfOpenProfile(0, "C:\\MMOS2\\RUMO.INI");
  PrfWriteProfileString(ini, "STPM_SettingsPage:12", "VantaPage", "VANTANB,InsertPage");
  PrfWriteProfileData(ini, "wpTelevision", "TV131073", "\x00\x10\xab", 3);
  PrfWriteProfileString(ini, "Odd", "Tab", "a\tb");
  PrfCloseProfile(ini);
  stelo::ProfileData data;
  std::string error;
  // Reads the host file directly, without the machine's Prf calls.
  ASSERT_EQ(stelo::loadProfile(m.root() / "MMOS2" / "RUMO.INI", data, error),
            stelo::ProfileResult::Ok)
      << error;
  EXPECT_EQ(stelo::dumpProfile(data),
            "STPM_SettingsPage:12 VantaPage VANTANB,InsertPage\n"
            "wpTelevision TV131073 0010AB\n"
            "Odd Tab 61096200\n");
}

}  // namespace
