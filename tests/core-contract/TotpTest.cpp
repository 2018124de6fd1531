#include <gtest/gtest.h>

#include <kav/core-contract/uKavTotp.h>

namespace kav {

namespace {
const String kRfcKey = "12345678901234567890";
}  // namespace

// RFC 6238 appendix B, the SHA-1 rows (eight digits there).
TEST(Totp, MatchesTheReferenceVectors) {
  struct {
    int64_t time;
    const char* code;
  } rows[] = {{59, "94287082"},         {1111111109, "07081804"}, {1111111111, "14050471"},
              {1234567890, "89005924"}, {2000000000, "69279037"}, {20000000000, "65353130"}};
  for (auto& row : rows) EXPECT_EQ(TotpCode(kRfcKey, TotpStep(row.time), 8), row.code) << row.time;
  // Six digits are the last six of the same number.
  EXPECT_EQ(TotpCode(kRfcKey, TotpStep(59)), "287082");
}

TEST(Totp, AcceptsOneStepEitherSideAndEachStepOnce) {
  const int64_t now = 1234567890;
  const int64_t step = TotpStep(now);
  struct {
    int64_t codeStep;
    int64_t lastUsed;
    std::optional<int64_t> matched;
  } cases[] = {
      {step, -1, step},
      {step - 1, -1, step - 1},
      {step + 1, -1, step + 1},
      {step - 2, -1, std::nullopt},
      {step + 2, -1, std::nullopt},
      {step, step, std::nullopt},
      {step - 1, step, std::nullopt},
      {step + 1, step, step + 1},
  };
  for (auto& c : cases)
    EXPECT_EQ(MatchTotpCode(kRfcKey, TotpCode(kRfcKey, c.codeStep), now, c.lastUsed), c.matched)
        << "code of step " << c.codeStep - step << ", last used " << c.lastUsed - step;
  for (const char* wrong : {"", "12345", "1234567", "abcdef"})
    EXPECT_EQ(MatchTotpCode(kRfcKey, wrong, now, -1), std::nullopt) << wrong;
}

TEST(Totp, Base32RoundTripsAndReadsAsAppsWriteIt) {
  // RFC 4648 section 10.
  struct {
    const char* bytes;
    const char* text;
  } rows[] = {{"", ""}, {"f", "MY"}, {"fo", "MZXQ"}, {"foo", "MZXW6"}, {"foobar", "MZXW6YTBOI"}};
  for (auto& row : rows) {
    EXPECT_EQ(Base32Encode(row.bytes), row.text);
    EXPECT_EQ(Base32Decode(row.text), row.bytes);
  }
  EXPECT_EQ(Base32Decode("mzxw 6ytb oi"), "foobar");
  EXPECT_THROW(Base32Decode("MZXW1"), EConvertError);
  EXPECT_THROW(Base32Decode("MZ=="), EConvertError);
}

TEST(Totp, NewSecretsHave160RandomBits) {
  String a = NewTotpSecret(), b = NewTotpSecret();
  EXPECT_EQ(Base32Decode(a).size(), kavTotpSecretBytes);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
}

TEST(Totp, UriNamesIssuerAndAccountEncoded) {
  EXPECT_EQ(TotpUri("Acme Corp", "ann@example", "JBSWY3DPEHPK3PXP"),
            "otpauth://totp/Acme%20Corp:ann%40example?secret=JBSWY3DPEHPK3PXP&issuer=Acme%20Corp"
            "&algorithm=SHA1&digits=6&period=30");
}

}  // namespace kav
