/*
 * Loads PEM keys from the update-key fixtures and signs bytes with the private one. `keyName`
 * picks the file in both functions, so a signature has to be checked with the public key of the
 * same name. Failures throw, so a test never goes on with an unusable signature.
 */
#include "tests/platform/UpdateTestSigning.h"

#include "tests/support/TestEnvironment.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace Kernova::Test {

std::string updateTestPublicKey(const std::string& keyName)
{
    return readTextFile(fixturePath("update-key/" + keyName + "-public.pem"));
}

std::string signUpdateBytes(std::string_view data, const std::string& keyName)
{
    const std::string pem = readTextFile(fixturePath("update-key/" + keyName + "-private.pem"));
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        throw std::runtime_error("fixture private key unreadable: " + keyName);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string sig(64, '\0');
    std::size_t len = sig.size();
    // No digest is named, which suits keys that hash internally, such as Ed25519 with its 64-byte
    // signatures.
    const bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1
                    && EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                                      reinterpret_cast<const unsigned char*>(data.data()), data.size())
                           == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok || len != 64)
        throw std::runtime_error("signing failed");
    return sig;
}

}  // namespace Kernova::Test
