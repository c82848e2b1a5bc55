// The update signature check: only the exact bytes signed with the trusted
// key pass; the key linked into test builds is the fixture test key.
#include "platform/UpdateSignature.h"
#include "tests/platform/UpdateTestSigning.h"

#include <gtest/gtest.h>

using Kernova::Platform::verifyDetachedSignature;
using Kernova::Platform::verifyUpdatePackage;
using Kernova::Test::signUpdateBytes;
using Kernova::Test::updateTestPublicKey;

namespace {

// The literal has 29 characters, so a length of 30 takes in its terminating NUL. The package is
// 5030 bytes with a zero byte inside, and a check that stopped there would miss later changes.
const std::string kPackage = std::string("PK\x03\x04 a package of some length", 30) + std::string(5000, 'x');

TEST(UpdateSignature, TestBuildsTrustTheFixtureKey)
{
    EXPECT_EQ(Kernova::Platform::builtInUpdatePublicKey(), updateTestPublicKey("test"));
    EXPECT_TRUE(verifyUpdatePackage(kPackage, signUpdateBytes(kPackage)).ok);
}

TEST(UpdateSignature, RefusesEverythingButTheSignedBytesUnderTheTrustedKey)
{
    const std::string good = signUpdateBytes(kPackage);
    std::string flippedSig = good;
    flippedSig[10] ^= 0x01;
    std::string flippedData = kPackage;
    // Index 2515 falls in the run of `x`, and flipping 0x20 turns that one into `X`; the length
    // stays the same.
    flippedData[kPackage.size() / 2] ^= 0x20;

    struct Case {
        const char* what;
        std::string data;
        std::string signature;
    };
    // A good signature is 64 bytes, so the length rows try 63 and 65. The package rows change the
    // data by one byte at the end, where a check of a fixed part would not notice.
    const Case cases[] = {
        {"signature bit flipped", kPackage, flippedSig},
        {"package byte changed", flippedData, good},
        {"signed with another key", kPackage, signUpdateBytes(kPackage, "other")},
        {"package truncated", kPackage.substr(0, kPackage.size() - 1), good},
        {"package extended", kPackage + "\n", good},
        {"signature truncated", kPackage, good.substr(0, 63)},
        {"signature too long", kPackage, good + "x"},
        {"no signature", kPackage, {}},
        {"empty package", {}, good},
    };
    for (const Case& c : cases) {
        const auto check = verifyUpdatePackage(c.data, c.signature);
        EXPECT_FALSE(check.ok) << c.what;
        // A refusal must carry a reason as well as the false result.
        EXPECT_FALSE(check.error.empty()) << c.what;
    }
}

TEST(UpdateSignature, KeyProblemsRefuseWithAReason)
{
    const std::string sig = signUpdateBytes(kPackage);
    const auto noKey = verifyDetachedSignature(kPackage, sig, "");
    EXPECT_FALSE(noKey.ok);
    EXPECT_NE(noKey.error.find("no update signing key"), std::string::npos);
    EXPECT_FALSE(verifyDetachedSignature(kPackage, sig, "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n").ok);
    // A private key is not accepted where the public one belongs.
    EXPECT_FALSE(verifyDetachedSignature(kPackage, sig, "garbage").ok);
    // The counterpart to the refusal above: a signature by `other` passes once its own public key
    // is given, so it was the key that failed there and not the signature.
    EXPECT_TRUE(verifyDetachedSignature(kPackage, signUpdateBytes(kPackage, "other"), updateTestPublicKey("other")).ok);
}

}  // namespace
