#pragma once

// Checks that an update package was signed by this project: an Ed25519
// detached signature (64 raw bytes) over the package's exact bytes, against
// a public key in PEM form. Both the program and the updater call this one
// function before a single byte of a package is unpacked.

#include <cstddef>
#include <string>
#include <string_view>

namespace Kernova::Platform {

struct SignatureCheck {
    bool ok = false;
    std::string error;  // why the package is refused; empty when ok
};

// The public key this executable trusts, in PEM form. It is defined by the
// key library linked into the executable (the release key, or the test key
// of test builds); empty when the build was configured without a key.
std::string_view builtInUpdatePublicKey();

SignatureCheck verifyDetachedSignature(std::string_view data, std::string_view signature,
                                       std::string_view publicKeyPem);

// The same against builtInUpdatePublicKey(); a build without a key refuses
// every package.
SignatureCheck verifyUpdatePackage(std::string_view data, std::string_view signature);

}  // namespace Kernova::Platform
