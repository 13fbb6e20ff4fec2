#include "Kavo/Configuration/ConfigurationSettings.h"
#include "Kavo/IO/TempFolder.h"
#include "Kavo/Security/Cryptography/Simple.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using Kavo::Security::Cryptography::CryptographyException;
using Kavo::Security::Cryptography::Simple;

TEST(Simple, EncryptionRoundTrips) {
    const CString texts[] = {"", "secret", "P\xC3\xA4ss w\xC3\xB6rd \xE2\x82\xAC", CString(std::string(100000, 'z')),
                             CString(std::string("nul\0inside", 10))};
    for (const CString& text : texts) {
        CString encrypted = Simple::EncryptString(text, "phrase");
        EXPECT_EQ(encrypted.Left(7), "ktenc2:");
        EXPECT_EQ(encrypted.FindOneOf("\r\n\t \"'<>&"), -1) << "printable for SQL and XML";
        EXPECT_EQ(Simple::DecryptString(encrypted, "phrase"), text);
    }
    // A fresh salt and nonce every time.
    EXPECT_NE(Simple::EncryptString("same", "phrase"), Simple::EncryptString("same", "phrase"));
}

TEST(Simple, DecryptionRejectsWhatItDidNotEncrypt) {
    const CString good = Simple::EncryptString("password", "phrase");
    auto flipped = [&](int index) {
        CString text(good);
        text.SetAt(index, text[index] == 'A' ? 'B' : 'A');
        return text;
    };
    const CString bad[] = {
        "",
        "password",                                  // clear text, as older stores may hold
        "ktenc3:" + good.Mid(7),                     // unknown form
        "ktenc1:" + good.Mid(7),                     // passed off under the older form
        good.Left(good.GetLength() - 4),             // cut short
        "ktenc2:AAAA",                               // too short to hold salt, nonce and tag
        "ktenc2:" + good.Mid(7) + "=",               // not base64
        "ktenc2:" + good.Mid(7).Left(30) + "*" + good.Mid(38), // not base64
        flipped(10),                                 // salt changed
        flipped(good.GetLength() / 2),               // cipher text changed
        flipped(good.GetLength() - 3),               // tag changed
    };
    for (const CString& text : bad) EXPECT_THROW(Simple::DecryptString(text, "phrase"), CryptographyException) << text;
    EXPECT_THROW(Simple::DecryptString(good, "Phrase"), CryptographyException);
    EXPECT_THROW(Simple::DecryptString(good, ""), Kavo::Exception);
}

// Written by the previous form under the built-in pass phrase and under "another phrase".
const CString kOldFormText = "ktenc1:xSnCsjlsNjJ2Exdkbkno1cnGy2y0jnQ+ibOMEqBrdfTomsf9t4xZd/zgjFmKGSfJG0Z8Uke8";
const CString kOldFormOtherPhrase = "ktenc1:QvvKhLFKVpa2A27znUuUf3OHpptIazKvEbSVBCWYEH2idJ3fMmE4qYIrxogPpm7SlNVzRund";

TEST(Simple, OlderFormIsReadAndUpgraded) {
    const CString phrase = Simple::DefaultPassPhrase();
    EXPECT_EQ(Simple::DecryptString(kOldFormText, phrase), "old secret");
    EXPECT_FALSE(Simple::IsCurrentEncryptionForm(kOldFormText));
    EXPECT_THROW(Simple::DecryptString(kOldFormOtherPhrase, phrase), CryptographyException);
    EXPECT_EQ(Simple::DecryptString(kOldFormOtherPhrase, "another phrase"), "old secret");

    const CString upgraded = Simple::UpgradeEncryptedString(kOldFormText, phrase);
    EXPECT_TRUE(Simple::IsCurrentEncryptionForm(upgraded));
    EXPECT_EQ(Simple::DecryptString(upgraded, phrase), "old secret");
    EXPECT_EQ(Simple::UpgradeEncryptedString(upgraded, phrase), upgraded) << "current texts stay as they are";
    EXPECT_EQ(Simple::UpgradeEncryptedString("", phrase), "");
    EXPECT_THROW(Simple::UpgradeEncryptedString(kOldFormOtherPhrase, phrase), CryptographyException);
    EXPECT_THROW(Simple::UpgradeEncryptedString("clear text", phrase), CryptographyException);
}

TEST(Simple, EachPassPhraseHasItsOwnKey) {
    // Keys are kept per phrase: texts of two phrases read back under their own phrase only,
    // in any order.
    const CString a = Simple::EncryptString("for a", "phrase a");
    const CString b = Simple::EncryptString("for b", "phrase b");
    EXPECT_EQ(Simple::DecryptString(b, "phrase b"), "for b");
    EXPECT_EQ(Simple::DecryptString(a, "phrase a"), "for a");
    EXPECT_THROW(Simple::DecryptString(a, "phrase b"), CryptographyException);
    EXPECT_THROW(Simple::DecryptString(b, "phrase a"), CryptographyException);
}

TEST(Simple, DefaultPassPhraseComesFromTheSettingFirst) {
    using Kavo::Configuration::ConfigurationSettings;
    const CString builtIn = Simple::DefaultPassPhrase();
    EXPECT_FALSE(builtIn.IsEmpty());
    ConfigurationSettings::SetAppSettingValue("passPhrase", "site specific");
    EXPECT_EQ(Simple::DefaultPassPhrase(), "site specific");
    CString stored = Simple::EncryptString("pw", Simple::DefaultPassPhrase());
    ConfigurationSettings::RemoveAppSettingValue("passPhrase");
    EXPECT_EQ(Simple::DefaultPassPhrase(), builtIn);
    EXPECT_THROW(Simple::DecryptString(stored, Simple::DefaultPassPhrase()), CryptographyException);
}

TEST(Simple, GuidsAreVersion4AndValidObjectIds) {
    std::set<CString> seen;
    for (int i = 0; i < 200; ++i) {
        CString guid = Simple::GetGuidString();
        ASSERT_EQ(guid.GetLength(), 36) << guid;
        for (int pos : {8, 13, 18, 23}) EXPECT_EQ(guid[pos], '-') << guid;
        EXPECT_EQ(guid.SpanIncluding("0123456789ABCDEF-"), guid);
        EXPECT_EQ(guid[14], '4') << guid;
        EXPECT_NE(CString("89AB").Find(guid[19]), -1) << guid;
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(Simple, RandomNumbersUseAllBits) {
    unsigned int orBits = 0, andBits = 0xFFFFFFFFu;
    std::set<unsigned int> seen;
    for (int i = 0; i < 256; ++i) {
        unsigned int n = Simple::GetRandomNumber();
        orBits |= n;
        andBits &= n;
        seen.insert(n);
    }
    EXPECT_EQ(orBits, 0xFFFFFFFFu);
    EXPECT_EQ(andBits, 0u);
    EXPECT_GT(seen.size(), 250u);
}

TEST(Simple, HashIsSha256Hex) {
    EXPECT_EQ(Simple::CalculateHash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Simple::CalculateHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_NE(Simple::CalculateHash("Templates"), Simple::CalculateHash("templates"));
}

TEST(Simple, FileHashIsTheHashOfItsBytesReadInBlocks) {
    const TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    // Larger than one block, with a NUL inside.
    const std::string content = std::string(200000, 'x') + std::string("\0end", 4);
    temp.Write("big.bin", content);
    CString hash = "untouched";
    ASSERT_TRUE(Simple::CalculateFileHash((folder / "big.bin").c_str(), hash));
    EXPECT_EQ(hash, Simple::CalculateHash(CString(content)));
    EXPECT_TRUE(Simple::IsHashText(hash.view()));

    hash = "untouched";
    EXPECT_FALSE(Simple::CalculateFileHash(folder.c_str(), hash)) << "a folder has no bytes to read";
    EXPECT_FALSE(Simple::CalculateFileHash((folder / "missing").c_str(), hash));
    EXPECT_EQ(hash, "untouched");

    for (const char* text : {"", "abc", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855",
                             "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b85"})
        EXPECT_FALSE(Simple::IsHashText(text)) << text;
}
