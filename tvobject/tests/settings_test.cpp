// The TV object's stored settings as the user profile holds them, its own
// module by the MMBASE path, and its strings and message boxes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/win/msgbox.h"
#include "platform/prf.h"
#include "stelo/bytes.h"
#include "tvobject/nivo.h"
#include "tvobject/tests/rig.h"

using tvtest::Rig;

namespace {

// Writes, reads, damages and deletes the TV object's settings through its own functions and
// compares the result with the raw bytes in the user profile. One profile key holds a fixed
// 188-byte record and a second, the same name with "Chan" added, holds the channel list, so the
// tests look at both. Every test builds its own Rig and first makes sure the object exists. The
// last two tests leave the profile aside and check that the module is found through MMBASE, on
// which its strings depend.
constexpr char kApp[] = "wpTelevision";

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A record whose every field differs from the others.
TVSETTINGS distinctRecord() {
  TVSETTINGS s{};
  s.currentChannel = 0x0101;
  s.level0 = 0x0202;
  s.level1 = 0x0303;
  s.level2 = 0x0404;
  s.level3 = 0x0505;
  s.level4 = 0x0606;
  s.level5 = 0x0707;
  s.level6 = 0x0808;
  s.level7 = 0x0909;
  // Stays zero because the record is written without a channel list, and the reader cuts the count
  // down to the channels it finds. A distinct value here would not read back equal.
  s.channelCount = 0;
  s.connector = 0x0B0B;
  std::strcpy(s.region, "UK      ");
  std::strcpy(s.deviceName, "digitalvideo02");
  // From here the ten 32-bit fields rise by 0x01010101, which lets the layout test compute each
  // expected value from its index.
  s.x = 0x11111111;
  s.y = 0x12121212;
  s.cx = 0x13131313;
  s.cy = 0x14141414;
  s.positionFlags = 0x15151515;
  s.titleOn = 0x16161616;
  s.toolbarOn = 0x17171717;
  s.frameOn = 0x18181818;
  s.floatOn = 0x19191919;
  s.aspectOn = 0x1A1A1A1A;
  std::strcpy(s.snapshotPath, "C:\\PICTURES\\TV.BMP");
  return s;
}

TEST(TvSettings, TheRecordLandsAtItsOffsets) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  TVSETTINGS s = distinctRecord();
  EXPECT_EQ(WriteTvSettings(tv, &s, nullptr), 0u);
  std::string raw;
  ASSERT_TRUE(r.key(r.settingsKey(), raw));
  // 11 words (22 bytes), region 10, device name 16, ten 32-bit values (40) and the snapshot path
  // 100 make 188.
  ASSERT_EQ(raw.size(), 188u);
  const uint8_t* b = bytesOf(raw);
  // The levels in the order 0, 3, 1, 2, 4, 7, 6, 5.
  const uint16_t words[] = {0x0101, 0x0202, 0x0505, 0x0303, 0x0404, 0x0606,
                            0x0909, 0x0808, 0x0707, 0x0000, 0x0B0B};
  // Word i lies at byte 2 * i: i = 2 is at byte 4 and holds level3, 0x0505. The channel count is
  // word 9, at byte 18, and the connector word 10, at byte 20.
  for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(stelo::get16(b + 2 * i), words[i]) << i;
  EXPECT_EQ(stelo::getText(b + 22, 10), "UK      ");
  // The region's text fills bytes 22 to 29 and its terminator is byte 30. Byte 31 is the field's
  // last, beyond what the text comparison sees.
  EXPECT_EQ(b[31], 0);
  EXPECT_EQ(stelo::getText(b + 32, 16), "digitalvideo02");
  for (uint32_t i = 0; i < 10; ++i)
    EXPECT_EQ(stelo::get32(b + 48 + 4 * i), 0x11111111u + 0x01010101u * i);
  EXPECT_EQ(stelo::getText(b + 88, 100), "C:\\PICTURES\\TV.BMP");
  // And reads back as it was.
  TVSETTINGS back;
  // Must start as null, since the reader does not touch the pointer when the count is 0.
  TVCHANNEL* channels = nullptr;
  ASSERT_TRUE(ReadTvSettings(tv, &back, &channels));
  EXPECT_EQ(channels, nullptr);
  // Compares the bytes after each text's terminator too, so the reader has to fill the whole
  // structure, which was not initialised here.
  EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
}

TEST(TvSettings, ChannelsRoundTripAndAZeroCountLeavesAnOldList) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  TVSETTINGS s;
  DefaultTvSettings(s);
  s.channelCount = 3;
  TVCHANNEL list[3] = {{21, "BBC One", 0}, {37, "Channel 37", 59930}, {68, "Last", -5}};
  WriteTvSettings(tv, &s, list);
  std::string raw;
  ASSERT_TRUE(r.key(r.settingsKey() + "Chan", raw));
  // A channel takes 56 bytes: the number in 2, the title in 50 and the fine frequency in 4, at
  // offset 52. Channel 1 therefore starts at byte 56, with its title at 58 and its frequency at
  // 108.
  ASSERT_EQ(raw.size(), 3 * 56u);
  EXPECT_EQ(stelo::get16(bytesOf(raw) + 56), 37);
  EXPECT_EQ(stelo::getText(bytesOf(raw) + 58, 50), "Channel 37");
  EXPECT_EQ(stelo::get32(bytesOf(raw) + 56 + 52), 59930u);
  TVSETTINGS back;
  TVCHANNEL* channels = nullptr;
  ASSERT_TRUE(ReadTvSettings(tv, &back, &channels));
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(back.channelCount, 3);
  EXPECT_EQ(std::memcmp(channels, list, sizeof list), 0);
  // The list handed out by the reader belongs to the caller, who gives it back here.
  FreeTvChannels(channels);
  // A record with no channels leaves the list's key as it is; the reader
  // gives no list.
  s.channelCount = 0;
  WriteTvSettings(tv, &s, nullptr);
  std::string after;
  ASSERT_TRUE(r.key(r.settingsKey() + "Chan", after));
  EXPECT_EQ(after, raw);
  // A pointer that is not null tells "left alone" from "set to null". It is only compared, never
  // followed.
  channels = reinterpret_cast<TVCHANNEL*>(&s);  // untouched by the read
  ASSERT_TRUE(ReadTvSettings(tv, &back, &channels));
  EXPECT_EQ(channels, reinterpret_cast<TVCHANNEL*>(&s));
  EXPECT_EQ(back.channelCount, 0);
  // Deleted, both keys go and nothing reads.
  EXPECT_TRUE(DeleteTvSettings(tv));
  EXPECT_FALSE(r.hasKey(r.settingsKey()));
  EXPECT_FALSE(r.hasKey(r.settingsKey() + "Chan"));
  EXPECT_FALSE(ReadTvSettings(tv, &back, &channels));
}

// Records the profile holds that no writer of the TV object made.
TEST(TvSettings, ADamagedRecordReadsAsWhatItHoldsNoFurther) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  std::string key = r.settingsKey(), chan = key + "Chan";
  uint8_t record[188];
  TVSETTINGS s = distinctRecord();
  EncodeTvSettings(s, record);
  // Text fields without their terminators.
  std::memset(record + 22, 'R', 10);
  std::memset(record + 32, 'D', 16);
  std::memset(record + 88, 'P', 100);
  uint8_t channel[56];
  std::memset(channel, 'T', sizeof channel);
  // Written after the fill, so only the number is valid; the title keeps 50 letters and no
  // terminator.
  stelo::put16(channel, 5);
  struct Case {
    const char* what;
    int16_t count;       // the stored count
    size_t recordBytes;  // of the settings key
    int channelsStored;  // records under the channel key; -1: no key
    // The stored count, limited to the whole channel records present and never below 0.
    int16_t expectedCount;
  } cases[] = {
      {"count as stored", 2, 188, 2, 2},     {"more counted than stored", 9, 188, 2, 2},
      {"a short last record", 3, 188, 2, 2}, {"negative count", -4, 188, 2, 0},
      {"no channel key", 2, 188, -1, 0},     {"a short settings record", 2, 20, 2, 2},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Byte 18 is the channel count, the last word that a record cut to 20 bytes still holds.
    stelo::put16(record + 18, uint16_t(c.count));
    ASSERT_TRUE(PrfWriteProfileData(HINI_PROFILE, kApp, key.c_str(), record, ULONG(c.recordBytes)));
    // Null data deletes the key. Otherwise the list of the case before would still be there for
    // "no channel key".
    PrfWriteProfileData(HINI_PROFILE, kApp, chan.c_str(), nullptr, 0);
    if (c.channelsStored >= 0) {
      std::vector<uint8_t> list;
      for (int i = 0; i < c.channelsStored; ++i) list.insert(list.end(), channel, channel + 56);
      // The case is picked by its text, so the two must change together. 112 + 30 = 142 bytes hold
      // two whole channels, and the count of 3 comes down to 2.
      if (std::string(c.what) == "a short last record") list.resize(list.size() + 30, 'x');
      PrfWriteProfileData(HINI_PROFILE, kApp, chan.c_str(), list.data(), ULONG(list.size()));
    }
    TVSETTINGS back;
    // Filled with a non-zero byte so that a zero found later was put there by the reader.
    std::memset(&back, 0x5A, sizeof back);
    TVCHANNEL* channels = nullptr;
    ASSERT_TRUE(ReadTvSettings(tv, &back, &channels));
    EXPECT_EQ(back.channelCount, c.expectedCount);
    EXPECT_EQ(channels != nullptr, c.expectedCount > 0);
    for (int i = 0; i < back.channelCount; ++i) {
      EXPECT_EQ(channels[i].number, 5);
      // The last byte of the 50-byte title is given up for a terminator, which leaves 49 letters.
      EXPECT_EQ(std::strlen(channels[i].title), 49u);
    }
    // In the cases that expect no channels the pointer is still null, so the function has to
    // accept that.
    FreeTvChannels(channels);
    if (c.recordBytes < 188) {
      EXPECT_EQ(back.connector, 0);  // past the stored bytes: zero
      EXPECT_EQ(back.region[0], 0);
      EXPECT_EQ(back.snapshotPath[0], 0);
      EXPECT_EQ(back.level0, 0x0202);
    } else {
      // Each unterminated text loses its last byte to the terminator: 10 gives 9, 16 gives 15 and
      // 100 gives 99.
      EXPECT_EQ(std::strlen(back.region), 9u);
      EXPECT_EQ(std::strlen(back.deviceName), 15u);
      EXPECT_EQ(std::strlen(back.snapshotPath), 99u);
    }
  }
}

TEST(TvSettings, TheDevicePageSavesItsFiveFieldsOverTheDefaultsOrTheStoredRecord) {
  Rig r;
  WPObject* tv = r.tv();
  ASSERT_NE(tv, nullptr);
  TVPAGEDATA page{};
  page.object = tv;
  std::strcpy(page.settings.deviceName, "digitalvideo03");
  std::strcpy(page.settings.region, "CCIR    ");
  page.settings.connector = 1;
  page.settings.currentChannel = 22;
  page.settings.channelCount = 2;
  page.settings.level0 = 3;  // not one of the five: never saved
  TVCHANNEL list[2] = {{22, "One", 0}, {23, "Two", 0}};
  page.channels = list;
  SaveDevicePageSettings(tv, 0, &page);
  TVSETTINGS saved;
  TVCHANNEL* channels = nullptr;
  ASSERT_TRUE(ReadTvSettings(tv, &saved, &channels));
  TVSETTINGS expected;
  // The expected record starts from the defaults and takes over just the page's five fields, so a
  // sixth field saved from the page would show in the comparison.
  DefaultTvSettings(expected);
  std::strcpy(expected.deviceName, "digitalvideo03");
  std::strcpy(expected.region, "CCIR    ");
  expected.connector = 1;
  expected.currentChannel = 22;
  expected.channelCount = 2;
  EXPECT_EQ(std::memcmp(&saved, &expected, sizeof saved), 0);
  // The comparison above takes its defaults from the same function as the code under test; these
  // literals pin the values themselves. The page's 3 for level0 must not appear.
  EXPECT_EQ(saved.level0, 75);
  EXPECT_EQ(saved.level3, 50);
  EXPECT_EQ(saved.level7, 50);
  EXPECT_EQ(saved.positionFlags, 0x1003u);
  EXPECT_STREQ(saved.snapshotPath, "\\STELO\\BITMAP\\ZEPHTV1.BMP");
  ASSERT_NE(channels, nullptr);
  EXPECT_EQ(std::memcmp(channels, list, sizeof list), 0);
  FreeTvChannels(channels);
  // Over a stored record the page changes its five fields only.
  TVSETTINGS stored = distinctRecord();
  // This record counts no channels, so the write leaves the channel key from the first save in
  // place.
  WriteTvSettings(tv, &stored, nullptr);
  SaveDevicePageSettings(tv, 0, &page);
  ASSERT_TRUE(ReadTvSettings(tv, &saved, &channels));
  FreeTvChannels(channels);
  expected = distinctRecord();
  std::strcpy(expected.deviceName, "digitalvideo03");
  std::strcpy(expected.region, "CCIR    ");
  expected.connector = 1;
  expected.currentChannel = 22;
  expected.channelCount = 2;
  EXPECT_EQ(std::memcmp(&saved, &expected, sizeof saved), 0);
}

TEST(TvModule, FoundByTheMmbasePathOnly) {
  Rig r;
  ASSERT_NE(r.tv(), nullptr);
  HMODULE nivo = 0;
  // The handle to compare with, asked for by full path. The call finds only modules already
  // loaded, so the object has to exist first.
  ASSERT_EQ(DosQueryModuleHandle(tvtest::kModulePath, &nivo), NO_ERROR);
  struct Case {
    const char* what;
    std::string mmbase;  // "-": unset
    APIRET rc;
  } cases[] = {
      {"set", "C:\\MMOS2\\", NO_ERROR},
      {"unset", "-", ERROR_ENVVAR_NOT_FOUND},
      {"empty", "", ERROR_ENVVAR_NOT_FOUND},
      {"87 characters fit", "C:\\" + std::string(83, 'M') + "\\", ERROR_MOD_NOT_FOUND},
      {"100 characters", "C:\\" + std::string(96, 'M') + "\\", ERROR_ENVVAR_NOT_FOUND},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    r.setMmbase(c.mmbase);
    // Neither 0 nor a handle the test expects, so a failed query is seen to set the handle to 0.
    HMODULE h = 99;
    // 3 + 83 + 1 = 87 characters are accepted, and the search then fails because no module lies
    // there. At 3 + 96 + 1 = 100 the value is refused and reported as if the variable were unset,
    // like an empty one.
    EXPECT_EQ(QueryOwnModule(&h), c.rc);
    EXPECT_EQ(h, c.rc == NO_ERROR ? nivo : 0u);
  }
}

TEST(TvModule, StringsAndMessageBoxes) {
  Rig r;
  ASSERT_NE(r.tv(), nullptr);
  char buffer[100];
  // The last argument is the string's id, not the buffer's size; that both are 100 here is chance.
  EXPECT_STREQ(LoadResString(0, buffer, 100), "ZephTv");
  EXPECT_STREQ(LoadResString(0, buffer, 127),
               "Error: The image was not captured, refer to hardware documentation ");
  EXPECT_STREQ(LoadResString(0, buffer, 136), "");  // none of that id
  // The scripted answer serves the question, the first box; the message after it returns OK.
  stelo::scriptMessageBoxAnswer(*r.m, MBID_YES);
  EXPECT_EQ(AskStringQuestion(r.window, 131, 125), ULONG(MBID_YES));
  EXPECT_EQ(ShowStringMessage(r.window, 133, 132), ULONG(MBID_OK));
  const auto& boxes = stelo::messageBoxes(*r.m);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].title, "Save Image");
  EXPECT_EQ(boxes[0].text, "The file specified already exists, overwrite?");
  EXPECT_EQ(boxes[0].style, 0x0014u);
  EXPECT_EQ(boxes[1].title, "Mulitimedia Error");
  EXPECT_EQ(boxes[1].text, "No Digital Video devices have been installed");
  EXPECT_EQ(boxes[1].style, 0x0030u);
  for (auto& b : boxes) {
    EXPECT_EQ(b.owner, r.window);
    EXPECT_EQ(b.parent, ULONG(HWND_DESKTOP));
    EXPECT_EQ(b.id, 0u);
  }
  // Without the module every string is empty.
  r.m->kernel().unsetEnv("MMBASE");
  // The same id gave a text at the start of the test, so the module is looked up again for this
  // call. The result is an empty string, not null.
  EXPECT_STREQ(LoadResString(0, buffer, 100), "");
}

}  // namespace
