// Variable references: stores and reads across types, comparisons, clearing, slices and
// the fatal misuses.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "values/builtin_text.h"
#include "values/decimal.h"
#include "values/locale.h"
#include "values/string_stack.h"
#include "values/varref.h"
#include "values/varref_convert.h"

namespace cantaro::values {
namespace {

using namespace value_type;

// TearDown requires both stacks to be empty, so a conversion that leaves a temporary behind fails
// the test that ran it.
class VarRefTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("CANTARO_TODAY", "72020", 1);
    ResetLocale();
    ResetStringStack();
    ResetDecimalStack();
  }
  void TearDown() override {
    EXPECT_EQ(StringStackDepth(), 0u);
    EXPECT_EQ(DecimalStackDepth(), 0u);
  }
};

// The size may stay 0 for types whose size follows from the type; strings, groups and packed
// decimals need it. The reference owns its memory.
std::unique_ptr<VariableReference> Owned(uint8_t type, uint32_t size = 0,
                                         std::string_view picture = {}) {
  return MakeOwnedReference(type, size, picture);
}

// Shows the raw storage, with padding, NUL and length byte, which GetText would hide.
std::string Bytes(const VariableReference& ref) {
  return std::string(static_cast<const char*>(ref.Address()), ref.Size());
}

// An integer too large for the variable wraps: 300 is 256 + 44 and leaves 44 in a byte. Reals and
// texts are truncated towards zero.
TEST_F(VarRefTest, IntegerStoresKeepTheLowBits) {
  auto byte = Owned(kByte);
  byte->StoreInteger(300);
  EXPECT_EQ(byte->GetInteger(), 44);
  auto ushort = Owned(kUShort);
  ushort->StoreInteger(-1);
  EXPECT_EQ(ushort->GetInteger(), 65535);
  auto shorty = Owned(kShort);
  shorty->StoreInteger(40000);
  EXPECT_EQ(shorty->GetInteger(), 40000 - 65536);
  auto longy = Owned(kLong);
  longy->StoreReal(2.7);
  EXPECT_EQ(longy->GetInteger(), 2);
  longy->StoreReal(-2.7);
  EXPECT_EQ(longy->GetInteger(), -2);
  // The text is so close to 3 that it counts as 3; plain truncation would give 2.
  PushCopy("2.9999999999999996");
  longy->PopString();
  EXPECT_EQ(longy->GetInteger(), 3);
  // Leading blanks are skipped and reading stops at the first character that cannot continue the
  // number.
  PushCopy("  -41.5xyz");
  longy->PopString();
  EXPECT_EQ(longy->GetInteger(), -41);
}

TEST_F(VarRefTest, DatesAndTimesArePacked) {
  auto date = Owned(kDate);
  date->StoreInteger(72020);  // 5 March 1998
  // The bytes are day, month and then the year with its low byte first: 0x07CE is 1998.
  const uint8_t packed[4] = {5, 3, 0xCE, 0x07};
  EXPECT_EQ(std::memcmp(date->Address(), packed, 4), 0);
  EXPECT_EQ(date->GetInteger(), 72020);
  auto time = Owned(kTime);
  time->StoreInteger(4860001);  // 13:30
  const uint8_t packed_time[4] = {0, 0, 30, 13};
  EXPECT_EQ(std::memcmp(time->Address(), packed_time, 4), 0);
  // Packing is invisible to a reader: the value comes back as the day number or time it was stored
  // from.
  EXPECT_EQ(time->GetText(), "4860001");
}

TEST_F(VarRefTest, RealsConvertAndPrint) {
  auto real = Owned(kReal);
  // The sum is 0.30000000000000004 in binary, so the text must be rounded to fewer digits than the
  // variable holds.
  real->StoreReal(0.1 + 0.2);
  EXPECT_EQ(real->GetText(), "0.3");
  real->StoreReal(1e20);
  EXPECT_EQ(real->GetText(), "1e+20");
  real->StoreInteger(-7);
  EXPECT_EQ(real->GetText(), "-7");
  // Negative zero must not print its sign.
  real->StoreReal(-0.0);
  EXPECT_EQ(real->GetText(), "0");
  real->StoreReal(2.9999999999999996);
  EXPECT_EQ(real->GetInteger(), 3);
  // The tolerance that lifts 2.9999999999999996 to 3 must not turn truncation into rounding.
  real->StoreReal(2.5);
  EXPECT_EQ(real->GetInteger(), 2);
  auto single = Owned(kSReal);
  single->StoreReal(0.1);
  // The value passes through 32 bits, so it equals 0.1f widened and not the double 0.1.
  EXPECT_EQ(single->GetReal(), static_cast<double>(0.1f));
  for (uint8_t type : {kBfloat4, kBfloat8}) {
    auto binary = Owned(type);
    // This value needs few mantissa bits, so even the 4-byte form holds it exactly and equality
    // can be tested.
    binary->StoreReal(-1234.5);
    EXPECT_EQ(binary->GetReal(), -1234.5) << int(type);
  }
}

// The two packed forms hold the same digits and differ in where the sign half-byte stands. For
// -123.46 in five digits the first gives 81 23 46, sign in front, and the second 12 34 6D, sign at
// the end.
TEST_F(VarRefTest, DecimalsRoundHalfAwayFromZero) {
  auto sign_first = Owned(kDecimal, PackedDecimalSize(5, 2));
  EXPECT_EQ(sign_first->Size(), 3u);
  sign_first->StoreReal(-123.455);
  EXPECT_EQ(sign_first->GetText(), "-123.46");
  const uint8_t expected_a[3] = {0x81, 0x23, 0x46};
  EXPECT_EQ(std::memcmp(sign_first->Address(), expected_a, 3), 0);
  auto sign_last = Owned(kPDecimal, PackedDecimalSize(5, 2));
  sign_last->Assign(*sign_first);
  const uint8_t expected_b[3] = {0x12, 0x34, 0x6D};
  EXPECT_EQ(std::memcmp(sign_last->Address(), expected_b, 3), 0);
  sign_last->StoreInteger(7);
  // Decimals that are zero do not appear in the text, although the field stores 7.00.
  EXPECT_EQ(sign_last->GetText(), "7");
  PushCopy("0.125");
  sign_last->PopString();
  EXPECT_EQ(sign_last->GetText(), "0.13");
  // Too many integer digits: the largest magnitude the field holds.
  sign_last->StoreInteger(-123456);
  EXPECT_EQ(sign_last->GetText(), "-999.99");
  // Through the decimal stack.
  sign_first->PushDecimal();
  sign_last->PopDecimal();
  EXPECT_EQ(sign_last->GetText(), "-123.46");
}

// Half of this type's range lies above the signed maximum of 2147483647, so its values go through
// decimals; a path through int32_t would turn 3000000000 negative.
TEST_F(VarRefTest, UnsignedLongIsExactAboveTheSignedRange) {
  auto ulong = Owned(kULong);
  EXPECT_EQ(ulong->ComparisonClass(), kCompareDecimal);
  PushCopy("3000000000");
  ulong->PopString();
  EXPECT_EQ(ulong->GetText(), "3000000000");
  EXPECT_EQ(ulong->GetReal(), 3e9);
  // A signed long truncates 2.7 to 2, while this type rounds 2.5 up to 3.
  ulong->StoreReal(2.5);
  EXPECT_EQ(ulong->GetText(), "3");  // decimal stores round
}

// Sizes count the whole storage, so a C string of 10 keeps 9 characters and a counted string of 4
// keeps 3.
TEST_F(VarRefTest, StringsStoreByTheirKind) {
  auto fixed = Owned(kString, 5);
  fixed->StoreInteger(-42);
  EXPECT_EQ(Bytes(*fixed), "-42  ");
  PushNumber(-42);
  fixed->PopString();
  EXPECT_EQ(Bytes(*fixed), "-42  ");
  auto cstring = Owned(kCString, 10);
  cstring->StoreText(std::string(25, 'a'));
  EXPECT_EQ(cstring->GetText(), std::string(9, 'a'));
  auto counted = Owned(kPString, 4);
  counted->StoreReal(2.5);
  EXPECT_EQ(counted->GetText(), "2.5");
  counted->PushString();
  EXPECT_EQ(PopString(), "2.5");
  EXPECT_EQ(fixed->GetInteger(), -42);
}

// The types of both sides together choose how they are compared, and swapping the sides must only
// swap the sign.
TEST_F(VarRefTest, ComparisonsFollowTheTable) {
  auto integer = Owned(kLong);
  integer->StoreInteger(10);
  auto digits = Owned(kString, 6);
  digits->StoreText("10");
  EXPECT_EQ(integer->Compare(*digits), 0);
  EXPECT_EQ(digits->Compare(*integer), 0);

  // A string against a real compares numerically, against a string as text.
  auto nine = Owned(kReal);
  nine->StoreReal(9.5);
  auto nine_text = Owned(kString, 4);
  nine_text->StoreText("9.5");
  // The same two values order differently: as numbers 10 is above 9.5, as text "10" comes before
  // "9.5".
  EXPECT_EQ(digits->Compare(*nine), 1);
  EXPECT_EQ(digits->Compare(*nine_text), -1);

  // Nearly equal reals are equal.
  auto one = Owned(kReal);
  one->StoreReal(1.0);
  auto one_ulp = Owned(kReal);
  // This is the next double after 1.0, the smallest difference there can be at that size.
  one_ulp->StoreReal(std::nextafter(1.0, 2.0));
  EXPECT_EQ(one->Compare(*one_ulp), 0);
  EXPECT_EQ(one->CompareInteger(1), 0);

  // A decimal against a string compares as text, against an integer exactly.
  auto decimal = Owned(kDecimal, PackedDecimalSize(7, 2));
  decimal->StoreReal(10.5);
  EXPECT_EQ(decimal->Compare(*digits), 1);  // "10.5" after "10"
  EXPECT_EQ(decimal->Compare(*integer), 1);
  EXPECT_EQ(integer->Compare(*decimal), -1);
  EXPECT_EQ(decimal->CompareInteger(11), -1);

  // Trailing blanks do not count.
  auto padded = Owned(kString, 8);
  padded->StoreText("10");
  EXPECT_EQ(digits->Compare(*padded), 0);
}

// The variable's bytes hold the text as its picture shows it; numbers are formatted on the way in
// and read back through the picture on the way out.
TEST_F(VarRefTest, PictureStringsHoldFormattedText) {
  auto date = Owned(kString, 10, "@d2");
  EXPECT_EQ(date->ComparisonClass(), kComparePicture);
  date->StoreInteger(72020);
  EXPECT_EQ(Bytes(*date), " 3/05/1998");
  EXPECT_EQ(date->GetInteger(), 72020);
  // The text is read through the picture and formatted again, so the typed form without padding
  // becomes the full ten characters.
  PushCopy("3/6/1998");
  date->PopString();
  EXPECT_EQ(Bytes(*date), " 3/06/1998");

  auto money = Owned(kString, 10, "@n10.2");
  money->StoreReal(1234.5);
  EXPECT_EQ(Bytes(*money), "  1,234.50");
  EXPECT_EQ(money->GetDecimal().ToText(), "1234.5");
  auto amount = Owned(kLong);
  amount->StoreInteger(1234);
  // An integer comparison would drop the half and find 1234.50 equal to 1234.
  EXPECT_EQ(money->Compare(*amount), 1);
  EXPECT_EQ(amount->Compare(*money), -1);  // by decimals
  amount->Assign(*money);
  EXPECT_EQ(amount->GetInteger(), 1234);

  // An integer picture string compares with a string as text.
  auto text = Owned(kString, 10);
  text->StoreText(" 3/05/1998");
  date->StoreInteger(72020);
  EXPECT_EQ(date->Compare(*text), 0);
  // A picture that does not compile is ignored rather than refused, and the variable behaves as if
  // none had been given.
  auto plain = Owned(kString, 10, "@x");  // no picture: a plain string
  EXPECT_EQ(plain->ComparisonClass(), kCompareString);
}

// ClearTo(1) sets the highest value of the type, -1 the lowest and 0 the empty value. What these
// are depends on the type: the lowest unsigned value is 0, and the empty value of a fixed string
// is blanks.
TEST_F(VarRefTest, ClearingFollowsTheType) {
  auto shorty = Owned(kShort);
  shorty->ClearTo(1);
  EXPECT_EQ(shorty->GetInteger(), 32767);
  shorty->ClearTo(-1);
  EXPECT_EQ(shorty->GetInteger(), -32768);
  auto longy = Owned(kLong);
  longy->ClearTo(-1);
  EXPECT_EQ(longy->GetInteger(), INT32_MIN);
  auto ushort = Owned(kUShort);
  ushort->ClearTo(1);
  EXPECT_EQ(ushort->GetInteger(), 65535);
  ushort->ClearTo(-1);
  EXPECT_EQ(ushort->GetInteger(), 0);
  auto real = Owned(kReal);
  real->ClearTo(1);
  // This is slightly less than the largest double, 1.7976931348623157e308, so the usual limit
  // constant would not match.
  EXPECT_EQ(real->GetReal(), 1.7976931348623101e308);
  auto single = Owned(kSReal);
  single->ClearTo(-1);
  EXPECT_EQ(single->GetReal(), -3.4028234663852886e38);
  auto bfloat = Owned(kBfloat4);
  bfloat->ClearTo(1);
  // All bits are set except the sign, the top bit of the third byte.
  EXPECT_EQ(Bytes(*bfloat), std::string("\xFF\xFF\x7F\xFF", 4));
  auto decimal = Owned(kPDecimal, PackedDecimalSize(5, 2));
  decimal->ClearTo(-1);
  EXPECT_EQ(decimal->GetText(), "-999.99");
  auto fixed = Owned(kString, 3);
  fixed->ClearTo(1);
  EXPECT_EQ(Bytes(*fixed), "\xFF\xFF\xFF");
  fixed->ClearTo(0);
  EXPECT_EQ(Bytes(*fixed), "   ");
  EXPECT_EQ(fixed->IsEmpty(), 1);
  auto cstring = Owned(kCString, 4);
  cstring->ClearTo(1);
  // The last byte stays NUL even in the highest value, so the text still ends inside its storage.
  EXPECT_EQ(Bytes(*cstring), std::string("\xFF\xFF\xFF\0", 4));
  auto counted = Owned(kPString, 4);
  counted->ClearTo(-1);
  // The lowest counted string has its full length of 3 zero bytes; the empty one, below, has
  // length 0.
  EXPECT_EQ(Bytes(*counted), std::string("\x03\0\0\0", 4));
  counted->ClearTo(1);
  EXPECT_EQ(Bytes(*counted), std::string("\x03\xFF\xFF\xFF", 4));
  counted->ClearTo(0);
  EXPECT_EQ(counted->GetText(), "");
}

// A slice is a new reference to the same memory with positions counted from 1 and both ends
// included. Storing into it pads to the slice's own size, so "XY" over "bcd" leaves a blank where
// d was and does not touch e.
TEST_F(VarRefTest, SlicesShareTheVariable) {
  char buffer[6];
  std::memcpy(buffer, "abcdef", 6);
  auto fixed = MakeReference(buffer, kString, 6);
  auto middle = fixed->Slice(2, 4);
  EXPECT_EQ(middle->GetText(), "bcd");
  middle->StoreText("XY");
  EXPECT_EQ(std::string(buffer, 6), "aXY ef");
  EXPECT_EQ(fixed->CharacterAt(6)->GetText(), "f");
  uint8_t counted[5] = {3, 'x', 'y', 'z', 'w'};
  auto prefixed = MakeReference(counted, kPString, 5);
  // For a counted string position 1 is the first character, so the length byte has to be skipped.
  EXPECT_EQ(prefixed->Slice(1, 2)->GetText(), "xy");
}

// A written value is its type byte followed by the raw storage, low byte first, so -2 gives FE FF.
TEST_F(VarRefTest, WritesAndReadsBytes) {
  auto source = Owned(kShort);
  source->StoreInteger(-2);
  VectorSink sink;
  source->WriteTo(sink);
  EXPECT_EQ(sink.Bytes(), (std::vector<uint8_t>{kShort, 0xFE, 0xFF}));
  auto target = Owned(kShort);
  SpanSource bytes(sink.Bytes());
  target->ReadFrom(bytes);
  EXPECT_EQ(target->GetInteger(), -2);
  // A short source changes nothing.
  const std::vector<uint8_t> short_bytes = {kShort, 0x01};
  SpanSource truncated(short_bytes);
  target->ReadFrom(truncated);
  EXPECT_EQ(target->GetInteger(), -2);
  // Tagged: a 2-character string converted into an integer.
  const std::vector<uint8_t> tagged = {kString, 2, '4', '2'};
  SpanSource tagged_source(tagged);
  target->ReadTagged(tagged_source);
  EXPECT_EQ(target->GetInteger(), 42);
}

TEST_F(VarRefTest, NewReferenceAndRelease) {
  auto owned = Owned(kString, 4);
  EXPECT_EQ(owned->Flags() & kReferenceOwnsMemory, kReferenceOwnsMemory);
  owned->StoreText("abcd");
  auto other = owned->NewReference();
  // Zero flags mean that this second reference does not own the memory, so destroying it leaves
  // the variable intact.
  EXPECT_EQ(other->Flags(), 0);
  EXPECT_EQ(other->GetText(), "abcd");
  // The second reference is dropped first because Release frees the memory it points to.
  other.reset();
  owned->Release();
  EXPECT_EQ(owned->Address(), nullptr);
  EXPECT_EQ(owned->GetText(), "    ");  // an empty value, not freed memory
  // A store after the release has to be harmless although there is no address to write to.
  owned->StoreText("zz");
  EXPECT_EQ(owned->Reserved(), 0);
}

TEST_F(VarRefTest, SizesAndClasses) {
  struct Case {
    uint8_t type;
    uint32_t size;
    uint32_t expected_size;
    int expected_class;
  };
  // The last column is the comparison class: 6 for integers, dates and times, 9 for reals, 10 for
  // decimals and 18 for strings and groups. The unsigned long is in class 10, not 6, because it
  // compares as a decimal.
  const Case cases[] = {
      {kByte, 0, 1, 6},       {kShort, 0, 2, 6},      {kUShort, 0, 2, 6},
      {kDate, 0, 4, 6},       {kTime, 0, 4, 6},       {kLong, 0, 4, 6},
      {kULong, 0, 4, 10},     {kSReal, 0, 4, 9},      {kReal, 0, 8, 9},
      {kBfloat4, 0, 4, 9},    {kBfloat8, 0, 8, 9},    {kDecimal, PackedDecimalSize(9, 2), 5, 10},
      {kString, 30, 30, 18},  {kCString, 12, 12, 18}, {kPString, 12, 12, 18},
      {kGroup, 124, 124, 18}, {kByteSized, 3, 3, 18},
  };
  for (const Case& c : cases) {
    auto ref = Owned(c.type, c.size);
    EXPECT_EQ(ref->Size(), c.expected_size) << int(c.type);
    EXPECT_EQ(ref->ComparisonClass(), c.expected_class) << int(c.type);
    EXPECT_EQ(ref->IsEmpty(), 1) << int(c.type);  // a new variable holds its empty value
    // 100 fits in a byte and is a valid day and a valid time, so one value serves for all the
    // types.
    ref->StoreInteger(100);                       // a date, a time and a number alike
    EXPECT_EQ(ref->IsEmpty(), 0) << int(c.type);
  }
}

// A real within a tiny distance of a whole number counts as that number; otherwise the fraction is
// cut towards zero. Values beyond the integer range stop at its ends and NaN gives 0, as a plain
// cast would be undefined for both.
TEST_F(VarRefTest, TolerantTruncation) {
  const std::pair<double, int32_t> cases[] = {
      {2.9999999999999996, 3},
      {2.5, 2},
      {-2.9999999999999996, -3},
      {-2.5, -2},
      {0.0, 0},
      {1e12, INT32_MAX},
      {-1e12, INT32_MIN},
      {NAN, 0},
  };
  for (const auto& [real, expected] : cases) EXPECT_EQ(TruncateTolerant(real), expected) << real;
  EXPECT_EQ(RealFromText("  12.5e1  "), 125.0);
  EXPECT_EQ(RealFromText("abc"), 0.0);
  EXPECT_EQ(RealFromText("-.5"), -0.5);
}

// NUMERIC and the reading of text as a number share one notion of a number: a text is
// numeric exactly when all of it is read, and then it reads as what it says.
TEST(NumberText, NumericExactlyWhenReadWhole) {
  struct Case {
    const char* text;
    bool numeric;
    double real;
  };
  // An exponent belongs to the number only if digits follow it, so "1e+" reads as 1 and is not
  // numeric. A sign must stand directly before the digits or the point, so "- 1" reads as 0.
  const Case cases[] = {
      {"12.5", true, 12.5},  {"  -1e5  ", true, -1e5},   {"+.5", true, 0.5},  {"7.", true, 7.0},
      {"1E+2", true, 100.0}, {"12a", false, 12.0},       {"1e", false, 1.0},  {"1e+", false, 1.0},
      {"1.2.3", false, 1.2}, {"1.5e-3x", false, 0.0015}, {"-", false, 0.0},   {".", false, 0.0},
      {"", false, 0.0},      {"e5", false, 0.0},         {"- 1", false, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumericText(c.text), c.numeric) << c.text;
    EXPECT_EQ(RealFromText(c.text), c.real) << c.text;
  }
}

using VarRefDeathTest = VarRefTest;

// Each EXPECT_EXIT runs its statement in a child process, so the parent's variables remain usable
// for the next check. GoogleTest runs suites whose names end in DeathTest before the others.
TEST_F(VarRefDeathTest, MisuseIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  char buffer[4] = {'a', 'b', 'c', 'd'};
  auto fixed = MakeReference(buffer, kString, 4);
  // The three slices break one rule each: a start below 1, an end before the start and an end
  // beyond the size of 4.
  EXPECT_EXIT(fixed->Slice(0, 1), ::testing::ExitedWithCode(2), "Parameter typing error");
  EXPECT_EXIT(fixed->Slice(3, 2), ::testing::ExitedWithCode(2), "Parameter typing error");
  EXPECT_EXIT(fixed->Slice(1, 5), ::testing::ExitedWithCode(2), "Parameter typing error");
  auto integer = Owned(kLong);
  EXPECT_EXIT(integer->Slice(1, 1), ::testing::ExitedWithCode(2), "Parameter typing error");
  EXPECT_EXIT(integer->Unsupported(), ::testing::ExitedWithCode(2), "Parameter typing error");
  // Enough bytes follow the type byte for a long, so it is the wrong type that stops the program
  // and not a short source, which would be ignored.
  const std::vector<uint8_t> wrong_type = {kShort, 0, 0, 0, 0};
  SpanSource source(wrong_type);
  EXPECT_EXIT(integer->ReadFrom(source), ::testing::ExitedWithCode(2), "Parameter typing error");
  // An unknown type code is caught when the reference is made, and with a different message from
  // the misuse of an existing one.
  EXPECT_EXIT(MakeReference(buffer, 0x42, 4), ::testing::ExitedWithCode(2), "String Stack Error");
}

}  // namespace
}  // namespace cantaro::values
