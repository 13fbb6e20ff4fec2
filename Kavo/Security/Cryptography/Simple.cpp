/*
 * Provides random numbers, random GUID texts, encryption of short texts under a pass phrase, and
 * SHA-256 hashing on OpenSSL libcrypto. Encryption draws a fresh salt and nonce and gets a
 * per-text key from DeriveTextKey: a cached PBKDF2 master key per pass phrase, then HKDF with the
 * salt. It seals the text with AES-256-GCM, authenticating the format prefix, and writes the
 * prefix and the base64 of salt, nonce, cipher text and tag. Decryption reads the same layout,
 * picks the key derivation by prefix and checks the tag in its final step. The master-key cache
 * and the fetched HKDF algorithm are process-wide statics, and the cache is guarded by a mutex.
 */
#include "Kavo/Security/Cryptography/Simple.h"

#include "Kavo/Configuration/ConfigurationSettings.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Kavo::Security::Cryptography {

CryptographyException::~CryptographyException() = default;

namespace {

// "ktenc1": a PBKDF2 key per text (slow to read back). "ktenc2": one PBKDF2 key per pass
// phrase and process, and a key per text from it and the text's salt with HKDF.
constexpr std::string_view kPrefixV1 = "ktenc1:";
// Only this prefix is written; kPrefixV1 is only read. Neither prefix starts the other, so at most
// one matches a text.
constexpr std::string_view kPrefix = "ktenc2:";
// Blob layout: salt 16, nonce 12, cipher text as long as the plain text, tag 16. So n plain bytes
// give 44 + n bytes; for example, 5 bytes give 49 bytes and 68 base64 characters.
constexpr std::size_t kSaltSize = 16;
// 12 bytes is the GCM nonce length set explicitly with EVP_CTRL_GCM_SET_IVLEN in both directions.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 32 bytes is the AES-256 key length, and also the output length of both PBKDF2 and HKDF here.
constexpr std::size_t kKeySize = 32;

using Bytes = std::vector<unsigned char>;

// Takes the oldest queued error and then empties the whole queue, so a later failure does not
// report this one; only that first code is formatted, truncated to the buffer.
CString OpenSslError() {
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown OpenSSL error";
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    return buffer;
}

// Used for salts, nonces, GUIDs and random numbers; callers pass at most 28 bytes, well within the
// int count RAND_bytes takes.
void RandomBytes(unsigned char* out, std::size_t count) {
    if (RAND_bytes(out, static_cast<int>(count)) != 1)
        throw CryptographyException("No random numbers available: %s", OpenSslError());
}

// Keys are wiped when they go out of scope.
struct Key {
    // Zero-filled on construction; copies, including the cache entries in MasterKey, are wiped too
    // when they are destroyed.
    std::array<unsigned char, kKeySize> bytes{};
    // OPENSSL_cleanse is used because a plain memset of memory about to die may be optimised away.
    ~Key() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

void DerivePbkdf2Key(const CString& passPhrase, const unsigned char* salt, std::size_t saltSize, Key& key) {
    // Serves both as the per-text key of ktenc1 texts (salt taken from the text) and, with a fixed
    // salt, as the ktenc2 master key; the same phrase and salt always give the same key.
    if (PKCS5_PBKDF2_HMAC(passPhrase.GetString(), passPhrase.GetLength(), salt, static_cast<int>(saltSize),
                          Simple::KeyDerivationIterations, EVP_sha256(), static_cast<int>(kKeySize), key.bytes.data()) != 1)
        throw CryptographyException("Key derivation failed: %s", OpenSslError());
}

// The "ktenc2" master key of a pass phrase: derived once per process. The cache is keyed
// by a hash of the phrase, so the phrase itself is not kept.
void MasterKey(const CString& passPhrase, Key& key) {
    // Function-local statics are initialised once even under concurrent first calls.
    static std::mutex mutex;
    static std::map<std::array<unsigned char, 32>, Key> keys;
    std::array<unsigned char, 32> id{};
    unsigned int idSize = 0;
    // Hashed before locking, so the lock covers only the lookup and a possible derivation.
    if (EVP_Digest(passPhrase.GetString(), passPhrase.view().size(), id.data(), &idSize, EVP_sha256(), nullptr) != 1)
        throw CryptographyException("Hashing failed: %s", OpenSslError());
    // The lock is held across a first-time derivation: a second thread with the same phrase waits,
    // then finds the entry instead of deriving again, while other phrases wait too.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = keys.find(id);
    if (found == keys.end()) {
        // Fixed salt: the master key only has to stand for the phrase; each text adds its own salt.
        static constexpr std::string_view masterSalt = "KtCommonWebTemplate ktenc2 master key";
        Key derived;
        DerivePbkdf2Key(passPhrase, reinterpret_cast<const unsigned char*>(masterSalt.data()), masterSalt.size(),
                        derived);
        // The 17th distinct phrase empties the whole cache, so every phrase is derived again on
        // its next use; the erased keys are wiped by their destructors.
        if (keys.size() >= 16) keys.clear(); // a few phrases per process at most; bound it anyway
        // The entry is a copy; the local derived key is wiped when it leaves scope.
        found = keys.emplace(id, derived).first;
    }
    // Copied out under the lock, so the caller's key stays valid even if another thread clears the
    // cache afterwards.
    key.bytes = found->second.bytes;
}

struct KdfContextFree {
    void operator()(EVP_KDF_CTX* context) const { EVP_KDF_CTX_free(context); }
};

// Derives 32 bytes with HKDF-SHA256 from the master key, the text's 16-byte salt and a fixed info
// label; salt must point at kSaltSize bytes.
void DeriveTextKey(const CString& passPhrase, const unsigned char* salt, Key& key) {
    Key master;
    MasterKey(passPhrase, master);
    // Fetched once: fetching looks the algorithm up in the provider tables.
    static EVP_KDF* const hkdf = EVP_KDF_fetch(nullptr, OSSL_KDF_NAME_HKDF, nullptr);
    if (!hkdf) throw CryptographyException("HKDF is not available: %s", OpenSslError());
    // The context is freed on every path, including the throws below.
    std::unique_ptr<EVP_KDF_CTX, KdfContextFree> context(EVP_KDF_CTX_new(hkdf));
    if (!context) throw std::bad_alloc();
    static constexpr char digest[] = "SHA256";
    static constexpr char info[] = "ktenc2 AES-256-GCM";
    // The parameters only refer to these buffers, which live until the derive call returns; a 0
    // size for the UTF-8 string means its length is taken up to the terminating NUL, and the info
    // length excludes the NUL.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(digest), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, master.bytes.data(), master.bytes.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<unsigned char*>(salt), kSaltSize),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info), sizeof info - 1),
        OSSL_PARAM_construct_end(),
    };
    if (EVP_KDF_derive(context.get(), key.bytes.data(), key.bytes.size(), params) != 1)
        throw CryptographyException("Key derivation failed: %s", OpenSslError());
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Wraps a fresh cipher context; an allocation failure becomes std::bad_alloc rather than a null
// context.
CipherContext NewContext() {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) throw std::bad_alloc();
    return context;
}

// The format tag is authenticated too, so a text cannot be passed off under another version.
const unsigned char* Aad(std::string_view prefix) { return reinterpret_cast<const unsigned char*>(prefix.data()); }
// The prefix, without its base64 body, is fed as additional authenticated data on both sides, so a
// tag made under one prefix fails under the other.
int AadSize(std::string_view prefix) { return static_cast<int>(prefix.size()); }

// The standard base64 alphabet, with "+" and "/" and "=" padding.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Encodes whole 3-byte groups as four characters each, then pads the remaining one or two bytes;
// empty input gives an empty text.
std::string Base64Encode(const Bytes& data) {
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The condition stops before an incomplete group, leaving 0, 1 or 2 bytes for the tail below.
    for (; i + 2 < data.size(); i += 3) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += kBase64Alphabet[v & 63];
    }
    // One byte left gives two characters and "=="; for example, 49 bytes are 16 full groups (64
    // characters) plus this tail, 68 in all.
    if (i + 1 == data.size()) {
        std::uint32_t v = data[i] << 16;
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == data.size()) {
        std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
        out += kBase64Alphabet[(v >> 18) & 63];
        out += kBase64Alphabet[(v >> 12) & 63];
        out += kBase64Alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strict: canonical padding only, no white space, no other characters.
std::optional<Bytes> Base64Decode(std::string_view text) {
    // Only multiples of four are accepted; an empty text decodes to no bytes.
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        // Padding is counted only in the last group: "xx==" gives 2 and "xxx=" gives 1. An "="
        // anywhere else reaches value() and fails as an invalid character.
        int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=' && text[i + 3] == '=') : 0;
        int v[4];
        for (int k = 0; k < 4 - padding; ++k)
            if ((v[k] = value(text[i + static_cast<std::size_t>(k)])) < 0) return std::nullopt;
        for (int k = 4 - padding; k < 4; ++k) v[k] = 0;
        // v[0] is widened first because 63 shifted by 18 needs the unsigned 32-bit range.
        std::uint32_t bits = (static_cast<std::uint32_t>(v[0]) << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<unsigned char>(bits >> 16));
        // Padding of 2 leaves one byte, padding of 1 leaves two, and no padding leaves three.
        if (padding < 2) out.push_back(static_cast<unsigned char>(bits >> 8));
        if (padding < 1) out.push_back(static_cast<unsigned char>(bits));
        // Bits below the padding must be zero, or two texts would decode alike.
        if ((padding == 1 && (bits & 0xFF)) || (padding == 2 && (bits & 0xFFFF))) return std::nullopt;
    }
    return out;
}

// The application setting named "passPhrase"; its empty value means not set to DefaultPassPhrase.
CString ReadPassPhraseSetting() { return Kavo::Configuration::ConfigurationSettings::GetAppSettingValue("passPhrase"); }

} // namespace

// Four random bytes joined big-endian into one 32-bit number.
unsigned int Simple::GetRandomNumber() {
    unsigned char bytes[4];
    RandomBytes(bytes, sizeof bytes);
    return (static_cast<unsigned int>(bytes[0]) << 24) | (static_cast<unsigned int>(bytes[1]) << 16) |
           (static_cast<unsigned int>(bytes[2]) << 8) | bytes[3];
}

CString Simple::GetGuidString() {
    unsigned char bytes[16];
    RandomBytes(bytes, sizeof bytes);
    // Forces the version nibble to 4, so the 13th hexadecimal digit of the text is always "4".
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4: random
    // Forces the top two bits of byte 8 to 10, so the 17th digit is 8, 9, A or B.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // A dash before bytes 4, 6, 8 and 10 gives groups of 8-4-4-4-12 digits: 32 digits and 4
        // dashes, 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return CString(std::move(text));
}

// An empty text still gives a valid 44-byte blob, which decrypts back to an empty text.
CString Simple::EncryptString(const CString& text, const CString& passPhrase) {
    const std::size_t plainSize = text.view().size();
    Bytes blob(kSaltSize + kNonceSize + plainSize + kTagSize);
    unsigned char* salt = blob.data();
    unsigned char* nonce = salt + kSaltSize;
    unsigned char* cipherText = nonce + kNonceSize;
    unsigned char* tag = cipherText + plainSize;
    // Salt and nonce are adjacent in the blob, so one call fills both.
    RandomBytes(salt, kSaltSize + kNonceSize);
    Key key;
    DeriveTextKey(passPhrase, salt, key);

    CipherContext context = NewContext();
    int length = 0;
    // The cipher is chosen first without key or nonce so the nonce length can be set before they
    // are given; the prefix is fed as AAD with no output, then the text; the tag is read only
    // after the final step. The first failing step stops the chain.
    bool ok = EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
              EVP_EncryptUpdate(context.get(), nullptr, &length, Aad(kPrefix), AadSize(kPrefix)) == 1 &&
              EVP_EncryptUpdate(context.get(), cipherText, &length,
                                reinterpret_cast<const unsigned char*>(text.GetString()), static_cast<int>(plainSize)) == 1 &&
              EVP_EncryptFinal_ex(context.get(), cipherText + length, &length) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize), tag) == 1;
    if (!ok) throw CryptographyException("Encryption failed: %s", OpenSslError());
    // Prefix plus base64 of the whole blob.
    return CString(std::string(kPrefix) + Base64Encode(blob));
}

CString Simple::DecryptString(const CString& text, const CString& passPhrase) {
    std::string_view encoded = text.view();
    std::string_view prefix;
    for (std::string_view known : {kPrefix, kPrefixV1})
        if (encoded.substr(0, known.size()) == known) prefix = known;
    if (prefix.empty()) throw CryptographyException("The text is not an encrypted text of this application");
    std::optional<Bytes> blob = Base64Decode(encoded.substr(prefix.size()));
    if (!blob) throw CryptographyException("The encrypted text is damaged");
    // 44 bytes is the smallest valid blob and decrypts to an empty text; anything shorter cannot
    // hold salt, nonce and tag.
    if (blob->size() < kSaltSize + kNonceSize + kTagSize) throw CryptographyException("The encrypted text is cut short");

    const unsigned char* salt = blob->data();
    const unsigned char* nonce = salt + kSaltSize;
    const unsigned char* cipherText = nonce + kNonceSize;
    // The cipher text is whatever lies between the nonce and the last 16 bytes.
    const std::size_t cipherSize = blob->size() - kSaltSize - kNonceSize - kTagSize;
    const unsigned char* tag = cipherText + cipherSize;
    Key key;
    // ktenc2 texts use the cached master key and HKDF; ktenc1 texts run a full PBKDF2 with their
    // own salt.
    if (prefix == kPrefix) DeriveTextKey(passPhrase, salt, key);
    else DerivePbkdf2Key(passPhrase, salt, kSaltSize, key);

    // GCM output is as long as its input, so the buffer is sized to the cipher text.
    std::string plain(cipherSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherContext context = NewContext();
    int length = 0;
    // The expected tag must be set before the final step, which is where it is checked.
    bool ready = EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                 EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
                 EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
                 EVP_DecryptUpdate(context.get(), nullptr, &length, Aad(prefix), AadSize(prefix)) == 1 &&
                 EVP_DecryptUpdate(context.get(), out, &length, cipherText, static_cast<int>(cipherSize)) == 1 &&
                 EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                                     const_cast<unsigned char*>(tag)) == 1;
    if (!ready) throw CryptographyException("Decryption failed: %s", OpenSslError());
    int finalLength = 0;
    // A failing tag leaves the plain buffer filled with unauthenticated bytes; they are wiped and
    // the error queue is emptied before throwing, so no stale error surfaces later.
    if (EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) != 1) {
        ERR_clear_error();
        OPENSSL_cleanse(plain.data(), plain.size());
        throw CryptographyException("The encrypted text was altered or the pass phrase is wrong");
    }
    return CString(std::move(plain));
}

// Looks only at the prefix; the rest is not checked until DecryptString.
bool Simple::IsCurrentEncryptionForm(const CString& text) {
    return text.view().substr(0, kPrefix.size()) == kPrefix;
}

CString Simple::UpgradeEncryptedString(const CString& text, const CString& passPhrase) {
    // Empty texts and texts already in the current form pass through unchanged; anything else must
    // decrypt, or DecryptString throws.
    if (text.IsEmpty() || IsCurrentEncryptionForm(text)) return text;
    // A ktenc1 text gets a new salt and nonce in the ktenc2 form.
    return EncryptString(DecryptString(text, passPhrase), passPhrase);
}

CString Simple::DefaultPassPhrase() {
    CString configured = ReadPassPhraseSetting();
    // A non-empty setting always wins over the built-in phrase.
    if (!configured.IsEmpty()) return configured;
    // Texts encrypted while no setting was present decrypt only with this exact phrase.
    return "KtCommonWebTemplate:stored-passwords:7c1f2a94-d86b-4e0f-9b35-0e6a3d5c8f21";
}

// Hashes both texts and compares the digests with CRYPTO_memcmp, so the comparison always covers
// the full digest, whatever the texts.
bool Simple::SecureEquals(const CString& a, const CString& b) {
    unsigned char digestA[EVP_MAX_MD_SIZE];
    unsigned char digestB[EVP_MAX_MD_SIZE];
    unsigned int sizeA = 0;
    unsigned int sizeB = 0;
    if (EVP_Digest(a.GetString(), a.view().size(), digestA, &sizeA, EVP_sha256(), nullptr) != 1 ||
        EVP_Digest(b.GetString(), b.view().size(), digestB, &sizeB, EVP_sha256(), nullptr) != 1)
        throw CryptographyException("Hashing failed: %s", OpenSslError());
    // Both digests are SHA-256, so sizeA equals sizeB and covers the whole of both.
    const bool equal = CRYPTO_memcmp(digestA, digestB, sizeA) == 0;
    OPENSSL_cleanse(digestA, sizeof digestA);
    OPENSSL_cleanse(digestB, sizeof digestB);
    return equal;
}

namespace {

// Two lower-case digits per byte; a 32-byte SHA-256 digest gives the 64 characters IsHashText
// expects.
CString HexDigest(const unsigned char* digest, unsigned int size) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 0x0F];
    }
    return CString(std::move(hex));
}

} // namespace

CString Simple::CalculateHash(const CString& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Hashes the raw bytes of the text, an empty text included.
    if (EVP_Digest(text.GetString(), text.view().size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw CryptographyException("Hashing failed: %s", OpenSslError());
    return HexDigest(digest, size);
}

bool Simple::CalculateFileHash(const char* path, CString& hash) {
    // O_CLOEXEC keeps the descriptor from being inherited by processes started while the file is
    // open.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // A failed context allocation sets ok to false, so the loop and the final step never touch a
    // null context.
    bool ok = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    // A 64 KiB block on the stack, so large files are hashed without holding them in memory.
    std::array<unsigned char, 64 * 1024> block;
    while (ok) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got == 0) break;
        if (got < 0) {
            // A read cut short by a signal is retried rather than treated as a failure.
            if (errno == EINTR) continue;
            ok = false; // EISDIR for a folder, EIO, ...
            break;
        }
        ok = EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(got)) == 1;
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Short-circuits on an earlier failure, and hash is assigned only after success, so a false
    // result leaves it untouched.
    if (!ok || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) return false;
    hash = HexDigest(digest, size);
    return true;
}

bool Simple::IsHashText(std::string_view text) {
    // Upper-case digits and any length other than 64 are rejected.
    if (text.size() != 64) return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace Kavo::Security::Cryptography
