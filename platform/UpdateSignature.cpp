/*
 * Checks an Ed25519 signature over a block of bytes with OpenSSL. verifyUpdatePackage hands the
 * built-in key to verifyDetachedSignature, which tests the key text and the signature length
 * first, then parses the key, sets up a context and verifies in one call. A step that fails
 * returns a refusal with its reason, and ok becomes true only after the last one passes.
 */
#include "platform/UpdateSignature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace Kernova::Platform {

namespace {

constexpr std::size_t kEd25519SignatureBytes = 64;

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

SignatureCheck refused(std::string why)
{
    return SignatureCheck{false, std::move(why)};
}

}  // namespace

SignatureCheck verifyDetachedSignature(std::string_view data, std::string_view signature,
                                       std::string_view publicKeyPem)
{
    if (publicKeyPem.empty())
        return refused("this build has no update signing key, so updates are turned off");
    if (signature.size() != kEd25519SignatureBytes)
        return refused("the package signature is missing or has the wrong length");

    // The BIO reads the caller's buffer without copying it, so the key text must stay alive until
    // the key is parsed.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    if (!bio)
        return refused("out of memory while reading the update signing key");
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // The PEM reader also accepts other key types, such as RSA, so the type needs its own test.
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519)
        return refused("the update signing key is not an Ed25519 public key");

    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return refused("the signature check could not be set up");
    // Ed25519 signs the message whole (one-shot), never a stream.
    const int verdict = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                         signature.size(), reinterpret_cast<const unsigned char*>(data.data()),
                                         data.size());
    // A mismatch gives 0 and other errors may give a negative value, so only exactly 1 counts as a
    // match.
    if (verdict != 1)
        return refused("the package signature does not match this project's key");
    return SignatureCheck{true, {}};
}

SignatureCheck verifyUpdatePackage(std::string_view data, std::string_view signature)
{
    return verifyDetachedSignature(data, signature, builtInUpdatePublicKey());
}

}  // namespace Kernova::Platform
