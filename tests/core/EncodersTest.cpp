/*
 * Pins the digest, cipher and Base64 helpers to published vectors, then to their behaviour at the
 * edges. RC4Encrypt gives upper-case hex that RC4Decrypt takes back, RC4EncryptEx gives the raw
 * cipher bytes as characters, and rc4_crypt works on plain buffers beneath that level. Much of the
 * checking separates a null result, meaning refused input, from an empty one, which is a valid
 * answer or a text that came to nothing.
 */
#include "core/pavo_base64.h"
#include "core/pavo_md5.h"
#include "core/pavo_rc4.h"
#include "core/rc4.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Encoders, Md5PublishedVectors)
{
    // RFC 1321, appendix A.5.
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [in, want] : vectors)
        EXPECT_EQ(pavo_md5::shareUtility().md5(in), QString(want)) << in;
    // A null text has no digest, whereas the empty text in the table has a real one.
    EXPECT_TRUE(pavo_md5::shareUtility().md5(QString()).isNull());
    // Texts are digested as UTF-8, up to the first NUL.
    EXPECT_EQ(pavo_md5::shareUtility().md5(QString::fromUtf8("中")), "aed1dfbc31703955e64806b799b67645");
    EXPECT_EQ(pavo_md5::shareUtility().md5(QString("abc") + QChar(0) + "def"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Encoders, Rc4PublishedVectors)
{
    // The classic test vectors of the cipher (key, plaintext, ciphertext).
    struct V {
        const char* key;
        const char* plain;
        const char* hex;
    };
    const V vectors[] = {
        {"Key", "Plaintext", "BBF316E8D940AF0AD3"},
        {"Wiki", "pedia", "1021BF0420"},
        {"Secret", "Attack at dawn", "459448701A190F4FA514250A38D4"},
    };
    for (const V& v : vectors) {
        EXPECT_EQ(pavo_rc4::RC4Encrypt(v.plain, v.key), QString(v.hex));
        EXPECT_EQ(pavo_rc4::RC4Decrypt(v.hex, v.key), QString(v.plain));
        EXPECT_EQ(pavo_rc4::RC4Decrypt(QString(v.hex).toLower(), v.key), QString(v.plain));
        // Each cipher byte is one ISO 8859-1 character, so toLatin1() restores it exactly: 0xBB
        // travels as U+00BB. UTF-8 would turn each byte from 0x80 up into two.
        EXPECT_EQ(pavo_rc4::RC4EncryptEx(v.plain, v.key).toLatin1().toHex().toUpper(), QByteArray(v.hex));
    }
    // RFC 6229: the first keystream bytes of the 40-bit key 0102030405 (enciphering zeros).
    const unsigned char key[] = {1, 2, 3, 4, 5};
    // Enciphering zeros leaves the keystream itself, as x ^ 0 is x.
    unsigned char zeros[16] = {}, out[16];
    size_t n = 0;
    ASSERT_EQ(rc4_crypt(zeros, 16, key, 5, out, &n), 0);
    char* hex = bytes_to_upper_hex(out, n);
    EXPECT_STREQ(hex, "B2396305F03DC027CCC3524A0A1118A8");
    // The hex text is allocated for the caller, who must release it with free().
    std::free(hex);
}

TEST(Encoders, Rc4EdgeCases)
{
    EXPECT_EQ(pavo_rc4::RC4Encrypt("", "k"), QString(""));
    EXPECT_EQ(pavo_rc4::RC4Decrypt("", "k"), QString(""));
    // Mixed case and letters beyond f give the empty text, an odd length gives null.
    EXPECT_EQ(pavo_rc4::RC4Decrypt("BBf316", "Key"), QString(""));
    EXPECT_EQ(pavo_rc4::RC4Decrypt("ZZ", "Key"), QString(""));
    // QString's == holds null and empty equal, so only isNull() shows that the input was refused.
    EXPECT_TRUE(pavo_rc4::RC4Decrypt("BBF", "Key").isNull());
    // Empty or missing keys are refused, not a division by zero.
    EXPECT_TRUE(pavo_rc4::RC4Encrypt("text", "").isNull());
    EXPECT_TRUE(pavo_rc4::RC4Decrypt("BBF316", QString()).isNull());
    // The refusal must come before any output is written, as both output pointers are null here.
    EXPECT_EQ(rc4_crypt(reinterpret_cast<const unsigned char*>("x"), 1, reinterpret_cast<const unsigned char*>(""), 0,
                        nullptr, nullptr),
              -1);
    // Text beyond ASCII comes back as ISO 8859-1 characters of its UTF-8 bytes.
    const QString round = pavo_rc4::RC4Decrypt(pavo_rc4::RC4Encrypt(QString::fromUtf8("é"), "k"), "k");
    // "é" is C3 A9 in UTF-8 and comes back as two characters, so callers must rebuild the text
    // from the bytes.
    EXPECT_EQ(round.toLatin1(), QString::fromUtf8("é").toUtf8());
    // A deciphered text stops at its first NUL.
    const QString withNul = pavo_rc4::RC4EncryptEx("ab", "k");
    const QByteArray cipher = withNul.toLatin1();
    // The cipher is plaintext ^ keystream, so XOR with the known "ab" recovers the keystream. The
    // same key starts the same stream on every call.
    QByteArray keyStream(2, 0);
    for (int i = 0; i < 2; ++i)
        keyStream[i] = char(cipher[i] ^ "ab"[i]);
    // Builds the cipher text of a NUL followed by 'b': the first byte is the bare keystream, since
    // ks ^ 0 is ks.
    const QByteArray nulThenB = QByteArray(1, keyStream[0]) + char(keyStream[1] ^ 'b');
    EXPECT_EQ(pavo_rc4::RC4Decrypt(QString::fromLatin1(nulThenB.toHex().toUpper()), "k"), QString(""));
}

TEST(Encoders, Base64Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},           {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(pavo_base64::encrypt_base64(plain), QString(encoded));
        EXPECT_EQ(pavo_base64::decrypt_Base64(encoded), QString(plain));
        EXPECT_EQ(pavo_base64::encrypt_Base64Data(plain), QByteArray(encoded));
        EXPECT_EQ(pavo_base64::decrypt_Base64Data(encoded), QByteArray(plain));
    }
    const QByteArray big(3000, 'x');
    // The 3000 bytes become 4000 characters on a single line, with no wrapping for long data.
    EXPECT_FALSE(pavo_base64::encrypt_Base64Data(big).contains('\n'));
    // A character outside the alphabet refuses the whole text instead of being skipped.
    EXPECT_TRUE(pavo_base64::decrypt_Base64("not*base64").isNull());
}
