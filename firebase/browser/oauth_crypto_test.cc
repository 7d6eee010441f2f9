/*
 * Checks the PKCE challenge against a published test vector, and checks that random tokens have
 * the right length and alphabet, differ between calls, and that ConstantTimeEquals rejects texts
 * that differ in one character or in length.
 */
#include "firebase/browser/oauth_crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace firebase {
namespace browser {
namespace {

// RFC 7636, appendix B.
TEST(OAuthCryptoTest, PkceChallengeAndRandomTokens) {
  EXPECT_EQ(PkceChallengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  std::string a = NewRandomToken(), b = NewRandomToken();
  // 32 bytes are 256 bits, which need 43 base64 characters once the single '=' is dropped.
  EXPECT_EQ(a.size(), 43u);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs"
                                "tuvwxyz0123456789-_"),
            std::string::npos);
  EXPECT_TRUE(ConstantTimeEquals("state", "state"));
  EXPECT_FALSE(ConstantTimeEquals("state", "statE"));
  // A length difference alone makes the texts unequal.
  EXPECT_FALSE(ConstantTimeEquals("state", "state2"));
  EXPECT_FALSE(ConstantTimeEquals("", "x"));
}

}  // namespace
}  // namespace browser
}  // namespace firebase
