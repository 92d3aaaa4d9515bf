// The byte helpers every record goes through: the checked reader and writer,
// field lists that serve a record's getter and setter, the byte buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stelo/bytes.h"

namespace {

using stelo::ByteBuffer;
using stelo::ByteReader;
using stelo::ByteWriter;

TEST(ByteReader, ReadsLittleEndianFieldsAndStopsAtTheFirstThatDoesNotFit) {
  const uint8_t bytes[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 'a', 'b', 0, 'z', 0xEE};
  ByteReader r(std::span<const uint8_t>(bytes, sizeof bytes), 100);
  EXPECT_EQ(r.u8(), 0x01);
  EXPECT_EQ(r.u16(), 0x1234);
  EXPECT_EQ(r.u32(), 0x12345678u);
  // The field takes all four bytes, the 'z' after the NUL included, so the offset becomes 100 + 1
  // + 2 + 4 + 4 = 111.
  EXPECT_EQ(r.text(4), "ab") << "a text field ends at its first NUL";
  EXPECT_EQ(r.offset(), 111u) << "offsets count from the record's base";
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.u32(), 0u) << "one byte left: the field does not fit and reads as 0";
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.failedAt(), 111u) << "the error names the field's offset";
  EXPECT_EQ(r.u8(), 0) << "a stopped reader reads nothing more, not even what would fit";
  EXPECT_EQ(r.offset(), 111u);
  EXPECT_EQ(r.failedAt(), 111u) << "the first failure is the one reported";
}

TEST(ByteReader, LengthsFromTheDataCannotReachPastTheEnd) {
  // A 16-bit length that claims more than there is, and one near SIZE_MAX.
  const uint8_t bytes[] = {0xFF, 0xFF, 'x', 'y'};
  ByteReader r(std::span<const uint8_t>(bytes, sizeof bytes));
  // n becomes 65535 with two bytes left; the failure is placed at 2, where the refused run would
  // have begun.
  uint16_t n = r.u16();
  EXPECT_TRUE(r.bytes(n).empty());
  EXPECT_EQ(r.failedAt(), 2u);
  ByteReader huge(std::span<const uint8_t>(bytes, sizeof bytes));
  huge.skip(SIZE_MAX);
  EXPECT_FALSE(huge.ok());
  // With base 10 the four bytes sit at offsets 10 to 13. seek counts from the base too, and a
  // refused seek reports its target, 15, not the position it was called from.
  ByteReader seeking(std::span<const uint8_t>(bytes, sizeof bytes), 10);
  seeking.seek(14);
  EXPECT_TRUE(seeking.ok() && seeking.atEnd()) << "the end itself may be reached";
  seeking.seek(15);
  EXPECT_FALSE(seeking.ok());
  EXPECT_EQ(seeking.failedAt(), 15u);
}

TEST(ByteWriter, WritesNothingOfAFieldThatDoesNotFit) {
  uint8_t out[7];
  std::memset(out, 0xAA, sizeof out);
  ByteWriter w(out, 6);  // the last byte is not the writer's
  w.u16(0x1234);
  // Text longer than its field is cut to the width, without a NUL, and is no failure.
  w.text(3, "hello");
  EXPECT_TRUE(w.ok());
  w.u16(0xBEEF);  // one byte left
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(w.failedAt(), 5u);
  // Byte 5 was the writer's, yet keeps 0xAA: half of the refused u16 would have left 0xEF there.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 7),
            (std::vector<uint8_t>{0x34, 0x12, 'h', 'e', 'l', 0xAA, 0xAA}));
}

TEST(FieldBinding, OneListServesTheGetterAndTheSetter) {
  uint16_t a = 0x1111, narrowInWide = 0x2222;
  uint32_t b = 0x33333333, fixed = 7;
  // Each entry gives an offset, a width in the record and the variable bound to it; together they
  // cover bytes 0 to 15.
  const stelo::FieldBinding fields[] = {
      stelo::bindField(0, 2, a),
      stelo::reservedField(2, 2),
      stelo::bindField(4, 4, b),
      stelo::bindField(8, 4, narrowInWide),
      stelo::readOnly(stelo::bindField(12, 4, fixed)),
  };
  uint8_t record[16];
  // The 0xEE fill shows that the zeros checked below, in the reserved field and the upper half of
  // the widened one, were really stored.
  std::memset(record, 0xEE, sizeof record);
  ASSERT_TRUE(stelo::storeFields(record, fields));
  EXPECT_EQ(stelo::get16(record + 2), 0) << "a reserved field is stored as 0";
  EXPECT_EQ(stelo::get32(record + 8), 0x2222u);

  stelo::put16(record + 0, 0xA0A0);
  stelo::put32(record + 4, 0xB0B0B0B0);
  stelo::put32(record + 8, 0x0001C0C0);
  stelo::put32(record + 12, 99);
  ASSERT_TRUE(stelo::loadFields(record, fields));
  EXPECT_EQ(a, 0xA0A0);
  EXPECT_EQ(b, 0xB0B0B0B0u);
  EXPECT_EQ(narrowInWide, 0xC0C0) << "a wide field keeps its low 16 bits in a 16-bit variable";
  EXPECT_EQ(fixed, 7u) << "a read-only field is not loaded";

  // Fourteen bytes cut the last field, 12 to 15, in half. It is read-only and would not be loaded,
  // but the record must still have room for it.
  EXPECT_FALSE(stelo::loadFields(std::span<const uint8_t>(record, 14), fields));
  EXPECT_EQ(a, 0xA0A0) << "a record too short for the list changes nothing";
  EXPECT_FALSE(stelo::storeFields(std::span<uint8_t>(record, 14), fields));
}

TEST(ByteBuffer, GrowsWithLittleEndianFields) {
  ByteBuffer b;
  b.u8(1);
  b.u16(0x0302);
  b.u32(0x07060504);
  b.text16("ok");
  // The length 11 is given because the text's 16-bit count, 02 00, holds a NUL that would
  // otherwise end the string early.
  EXPECT_EQ(b.str(), std::string("\x01\x02\x03\x04\x05\x06\x07\x02\x00ok", 11));
  ByteReader r(b.view());
  // Passes the 1 + 2 + 4 bytes of the numbers, leaving the reader at the count that u16 takes
  // before bytes uses it.
  r.skip(7);
  EXPECT_EQ(r.bytes(r.u16()), "ok");
  EXPECT_TRUE(r.atEnd());
}

}  // namespace
