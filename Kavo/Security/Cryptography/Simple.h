#pragma once

#include "Framework/CString.h"
#include "Framework/Export.h"

#include <string_view>
#include "Kavo/Exception.h"

namespace Kavo::Security::Cryptography {

// A failure of the cryptography layer: no random bytes, or a text that cannot be
// decrypted (damaged, cut short, not ours, or encrypted with another pass phrase).
class KTWEB_API CryptographyException : public Kavo::Exception {
public:
    using Kavo::Exception::Exception;
    ~CryptographyException() override;
};

// Random numbers, GUID texts, reversible protection of stored passwords and one-way
// hashing, on OpenSSL libcrypto. All operations are static and thread-safe.
class KTWEB_API Simple {
public:
    // A uniformly distributed number from the system's cryptographic random source.
    static unsigned int GetRandomNumber();

    // A new random (version 4) GUID as 36 characters: upper-case hexadecimal in the groups
    // 8-4-4-4-12 joined by "-", without braces, e.g. "3F2504E0-4F89-41D3-9A0C-0305E82C3301".
    // Only letters, digits and "-", so it is usable as an object id.
    static CString GetGuidString();

    // Authenticated encryption (AES-256-GCM). The result is printable: "ktenc2:" followed by
    // the base64 of salt (16 bytes), nonce (12), cipher text, tag (16). The key of each text
    // comes from its random salt and a master key with HKDF-SHA256; the master key comes from
    // passPhrase with PBKDF2-HMAC-SHA256, once per pass phrase and process (kept in memory
    // under a hash of the phrase), so reading many texts stays quick.
    // Encrypting the same text twice gives different results.
    static CString EncryptString(const CString& text, const CString& passPhrase);
    // The text EncryptString was given; reads the "ktenc2" form and the older "ktenc1" form
    // (one PBKDF2 key per text, about 40 ms each). A text that is not in either form, was
    // altered or cut short, or was encrypted with another pass phrase raises
    // CryptographyException.
    static CString DecryptString(const CString& text, const CString& passPhrase);
    // True when text is in the form EncryptString writes now.
    static bool IsCurrentEncryptionForm(const CString& text);
    // text in the current form: unchanged when it is in that form already or empty, else
    // decrypted and encrypted anew (raising as DecryptString does).
    static CString UpgradeEncryptedString(const CString& text, const CString& passPhrase);

    // The pass phrase for stored passwords: the application setting "passPhrase" when it is
    // set, else a built-in phrase.
    static CString DefaultPassPhrase();

    // True when both texts are equal; the time taken does not depend on where they differ
    // (both are hashed first, so not on their lengths either).
    static bool SecureEquals(const CString& a, const CString& b);

    // One-way hash: SHA-256 of the UTF-8 bytes as 64 lower-case hexadecimal digits.
    static CString CalculateHash(const CString& text);
    // SHA-256 of a file's bytes in the same form, read in blocks. False, with hash
    // untouched, when the file cannot be opened or read (a folder, no permission, ...).
    static bool CalculateFileHash(const char* path, CString& hash);
    // True for a text CalculateHash or CalculateFileHash can give: 64 lower-case
    // hexadecimal digits.
    static bool IsHashText(std::string_view text);

    // Iterations of PBKDF2 for the per-text keys of "ktenc1" and the master key of "ktenc2"
    // (fixed by the forms: changing it needs a new tag). About 40 ms per key on a current
    // machine: the secret is the pass phrase, and this slows guessing of a configured one.
    static constexpr int KeyDerivationIterations = 50000;
};

} // namespace Kavo::Security::Cryptography
