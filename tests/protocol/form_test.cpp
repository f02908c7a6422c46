/*
 * Checks the form encoding at two levels: percentEncode and percentDecode on single values, then
 * formBody and parseForm on whole bodies. The encoder writes one spelling for a value, while the
 * decoder also takes spellings the encoder would not write. The tables pair an input with its
 * expected text, so a new case is one more row.
 */
#include "protocol/form.h"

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

// A bad "%" is copied as it stands and decoding goes on at the next character, so the plus in
// "%+41" still becomes a blank and gives "% 41".
TEST(Percent, KeepsMalformedEscapesAsTheyStand) {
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
  // Where char is signed, the bytes from 128 up are negative here, yet each must still come out as
  // two hex digits.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string encoded = percentEncode(all);
  EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%+"),
            std::string::npos);
  EXPECT_EQ(percentDecode(encoded), all);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(Form, BodiesRoundTripInOrder) {
  const std::vector<FormField> fields = {
      {"action", "add"}, {"name", "Ann O'Neil"}, {"data", "01:05|3|0|0|0|3|1"}, {"empty", ""}, {"a&b=c", "x=y&z"}};
  const std::string body = formBody(fields);
  // Names are encoded like values; a bare "&" or "=" in "a&b=c" would split the field in the wrong
  // place.
  EXPECT_EQ(body, "action=add&name=Ann+O%27Neil&data=01%3A05%7C3%7C0%7C0%7C0%7C3%7C1&empty=&a%26b%3Dc=x%3Dy%26z");
  EXPECT_EQ(parseForm(body), fields);
  EXPECT_EQ(parseForm(""), std::vector<FormField>{});
}

TEST(Form, RefusesWhatIsNotAForm) {
  // Stricter than percentDecode: one broken escape, in a name or a value, refuses the whole body.
  for (const char* body : {"action", "=x", "a=1&&b=2", "&a=1", "a=%4", "a=%G0", "%zz=1", "a=100%"}) {
    EXPECT_EQ(parseForm(body), std::nullopt) << body;
  }
  // A trailing "&" and a repeated "=" are still forms.
  EXPECT_EQ(parseForm("a=1&"), (std::vector<FormField>{{"a", "1"}}));
  EXPECT_EQ(parseForm("a=b=c"), (std::vector<FormField>{{"a", "b=c"}}));
}

}  // namespace
}  // namespace kx
