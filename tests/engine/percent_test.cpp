/*
 * Checks percentEncode and percentDecode on form values, where a space travels as "+" and a
 * literal plus as "%2B". Encoding is held to one exact text, while decoding must also take other
 * encoders' spellings and leave broken escapes alone. The last test sends all 256 byte values
 * through both.
 */
#include "engine/percent.h"

#include <gtest/gtest.h>

#include <string>

namespace kx {
namespace {

struct Case {
  std::string plain;
  std::string encoded;
};

TEST(Percent, EncodesFormValues) {
  const Case cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a+b"},
      {"+", "%2B"},
      {"%", "%25"},
      {"&=?#/", "%26%3D%3F%23%2F"},
      {"12|3|0:41", "12%7C3%7C0%3A41"},
      {"\xC2\xA7", "%C2%A7"},  // the reply separator
      {std::string("a\0b", 3), "a%00b"},
      {"\n\xFF", "%0A%FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentEncode(c.plain), c.encoded) << c.encoded;
    EXPECT_EQ(percentDecode(c.encoded), c.plain) << c.encoded;
  }
}

TEST(Percent, DecodesWhatOtherEncodersWrite) {
  const Case cases[] = {
      {"a b", "a%20b"},        // space written as an escape
      {"\xC2\xA7", "%c2%a7"},  // lower-case hex
      {"*'()!", "*'()!"},      // characters some encoders leave alone
      {"a  b", "a++b"},
  };
  for (const auto& c : cases) EXPECT_EQ(percentDecode(c.encoded), c.plain) << c.encoded;
}

TEST(Percent, KeepsMalformedEscapesAsTheyStand) {
  // A "+" behind a bad "%" is still decoded: "%+41" keeps its "%", turns the "+" into a space and
  // leaves "41" as it is.
  const struct {
    std::string in, out;
  } cases[] = {
      {"100%", "100%"}, {"%", "%"},       {"%4", "%4"},           {"%G1", "%G1"},
      {"%1G", "%1G"},   {"%%41", "%A"},  // the first "%" is bad, the second starts a good escape
      {"% 2", "% 2"},   {"%+41", "% 41"}, {"50%+off", "50% off"},
  };
  for (const auto& c : cases) EXPECT_EQ(percentDecode(c.in), c.out) << c.in;
}

TEST(Percent, EveryByteSurvivesTheRoundTrip) {
  std::string all;
  // The counter is an int because an eight-bit one would wrap before reaching 256 and never end
  // the loop.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string encoded = percentEncode(all);
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%+"),
            std::string::npos);
  EXPECT_EQ(percentDecode(encoded), all);
}

}  // namespace
}  // namespace kx
