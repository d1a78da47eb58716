#include "core/http/crypto.h"

#include <gtest/gtest.h>

namespace qel::http {
namespace {

TEST(CryptoTest, DigestsMatchPublishedVectors) {
  EXPECT_EQ(lower_hex(sha256("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(lower_hex(sha256("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // RFC 4231, test case 2.
  EXPECT_EQ(lower_hex(hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(CryptoTest, Base64RoundTrips) {
  struct Case {
    const char* bytes;
    const char* standard;
    const char* url;
  };
  for (const Case& row : {Case{"", "", ""}, Case{"f", "Zg==", "Zg"}, Case{"fo", "Zm8=", "Zm8"},
                          Case{"foo", "Zm9v", "Zm9v"}, Case{"\xfb\xff", "+/8=", "-_8"}}) {
    EXPECT_EQ(base64(row.bytes), row.standard);
    EXPECT_EQ(base64url(row.bytes), row.url);
    EXPECT_EQ(base64_decode(row.standard).value(), row.bytes);
    EXPECT_EQ(base64_decode(row.url).value(), row.bytes);
  }
  EXPECT_FALSE(base64_decode("a*b").has_value());
}

TEST(CryptoTest, Rs256RefusesWhatIsNoKeyWithoutQuotingIt) {
  const auto signature = rs256_sign("-----BEGIN PRIVATE KEY-----\nsecretstuff\n", "x");
  ASSERT_FALSE(signature.has_value());
  EXPECT_EQ(signature.error().find("secretstuff"), std::string::npos);
}

}  // namespace
}  // namespace qel::http
