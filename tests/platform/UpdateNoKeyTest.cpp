// A build configured without a release key refuses every package, even one
// signed with a key tests trust elsewhere.
#include "platform/UpdateSignature.h"
#include "tests/platform/UpdateTestSigning.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateSignatureWithoutKey, RefusesEveryPackageWithAClearReason)
{
    EXPECT_TRUE(Kernova::Platform::builtInUpdatePublicKey().empty());
    const std::string package = "PK\x03\x04 signed package";
    const auto check = Kernova::Platform::verifyUpdatePackage(package, Kernova::Test::signUpdateBytes(package));
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.error, "this build has no update signing key, so updates are turned off");
}

}  // namespace
