#pragma once
// Signs bytes the way the release procedure does (tools/sign-update.sh), with
// a private key from tests/fixtures/update-key: "test" is the key test
// builds trust, "other" a second key nobody trusts.
#include <string>
#include <string_view>

namespace Kernova::Test {

std::string signUpdateBytes(std::string_view data, const std::string& keyName = "test");
std::string updateTestPublicKey(const std::string& keyName = "test");

}  // namespace Kernova::Test
