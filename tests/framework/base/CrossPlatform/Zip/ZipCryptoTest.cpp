// The primitives under the AES entries: SHA-1 and HMAC-SHA1 against the
// published vectors, PBKDF2 against its definition and the openssl program,
// AES against the FIPS 197 examples, and the counter mode's keystream.
#include "Zip/ZipCrypto.h"
#include "Zip/CZipCounterModeCipher.h"
#include "Zip/CZipException.h"

#include "ZipTestSupport.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace ZipCrypto;

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray Sha1(const QByteArray& data)
{
    Sha1Context context;
    Sha1Begin(context);
    Sha1Update(context, data.constData(), std::size_t(data.size()));
    QByteArray digest(kSha1Size, '\0');
    Sha1End(context, reinterpret_cast<quint8*>(digest.data()));
    return digest;
}

// The key given in pieces of the sizes listed (one piece when empty).
QByteArray Hmac(const QByteArray& key, const QByteArray& data, std::vector<int> pieces = {}, int length = 20)
{
    HmacSha1Context context;
    HmacSha1Begin(context);
    if (pieces.empty())
        pieces.push_back(key.size());
    int at = 0;
    for (const int piece : pieces) {
        EXPECT_TRUE(HmacSha1Key(context, key.constData() + at, std::size_t(piece)));
        at += piece;
    }
    HmacSha1Data(context, data.constData(), std::size_t(data.size()));
    QByteArray code(length, '\0');
    HmacSha1End(context, reinterpret_cast<quint8*>(code.data()), length);
    return code;
}

QByteArray Pbkdf2(const QByteArray& password, const QByteArray& salt, int length)
{
    QByteArray out(length, '\0');
    DeriveKeyPbkdf2(password.constData(), std::size_t(password.size()), salt.constData(),
                    std::size_t(salt.size()), reinterpret_cast<quint8*>(out.data()), std::size_t(length));
    return out;
}

// PBKDF2 as RFC 2898 writes it, over the HMAC checked above.
QByteArray Pbkdf2ByDefinition(const QByteArray& password, const QByteArray& salt, int length)
{
    QByteArray out;
    for (quint32 block = 1; out.size() < length; ++block) {
        QByteArray index(4, '\0');
        for (int i = 0; i < 4; ++i)
            index[i] = char(block >> (24 - 8 * i));
        QByteArray u = Hmac(password, salt + index);
        QByteArray t = u;
        for (int j = 1; j < kPbkdf2Iterations; ++j) {
            u = Hmac(password, u);
            for (int i = 0; i < kSha1Size; ++i)
                t[i] = char(t[i] ^ u[i]);
        }
        out += t;
    }
    return out.left(length);
}

QByteArray AesBlock(const QByteArray& key, const QByteArray& block)
{
    AesKey schedule;
    AesSetEncryptKey(schedule, key.constData(), key.size());
    QByteArray out(16, '\0');
    AesEncryptBlock(reinterpret_cast<const quint8*>(block.constData()), reinterpret_cast<quint8*>(out.data()),
                    schedule);
    return out;
}

TEST(ZipCryptoTest, Sha1GivesTheFips180Digests)
{
    EXPECT_EQ(Sha1("abc").toHex(), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
    EXPECT_EQ(Sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq").toHex(),
              QByteArray("84983e441c3bd26ebaae4aa1f95129e5e54670f1"));
    EXPECT_EQ(Sha1(QByteArray(1000000, 'a')).toHex(), QByteArray("34aa973cd4c4daa4f61eeb2bdbad27316534016f"));
    EXPECT_EQ(Sha1(QByteArray()).toHex(), QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709"));
}

TEST(ZipCryptoTest, HmacSha1GivesTheRfc2202Codes)
{
    struct Case
    {
        QByteArray key;
        QByteArray data;
        const char* code;
    };
    const Case cases[] = {
        {QByteArray(20, '\x0b'), "Hi There", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {QByteArray(20, '\xaa'), QByteArray(50, '\xdd'), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {Hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), QByteArray(50, '\xcd'),
         "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {QByteArray(20, '\x0c'), "Test With Truncation", "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data",
         "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Hmac(c.key, c.data).toHex(), QByteArray(c.code));
    }
    // Case 5 asks for the first 12 bytes only.
    EXPECT_EQ(Hmac(QByteArray(20, '\x0c'), "Test With Truncation", {}, 12).toHex(),
              QByteArray("4c1a03424b55e07fe7f27be1"));
}

TEST(ZipCryptoTest, HmacKeysPastTheBlockCountAsTheirDigestWhateverTheirPieces)
{
    const QByteArray key = ZipTest::RandomBytes(65, 7);
    const QByteArray data("the data");
    const QByteArray whole = Hmac(key, data);
    EXPECT_EQ(whole, Hmac(Sha1(key), data));
    EXPECT_EQ(whole, Hmac(key, data, {40, 25}));
    EXPECT_EQ(whole, Hmac(key, data, {64, 1}));
    EXPECT_EQ(whole, Hmac(key, data, {1, 0, 64}));
    // A key of exactly the block is used as it is.
    const QByteArray block = key.left(64);
    EXPECT_NE(Hmac(block, data), Hmac(Sha1(block), data));
    EXPECT_EQ(Hmac(block, data), Hmac(block, data, {30, 34}));
}

TEST(ZipCryptoTest, HmacRefusesKeyBytesOnceDataWereGiven)
{
    const QByteArray data("payload");
    HmacSha1Context context;
    HmacSha1Begin(context);
    ASSERT_TRUE(HmacSha1Key(context, "Jefe", 4));
    HmacSha1Data(context, data.constData(), 3);
    EXPECT_FALSE(HmacSha1Key(context, "more key", 8));
    HmacSha1Data(context, data.constData() + 3, std::size_t(data.size() - 3));
    quint8 code[20];
    HmacSha1End(context, code, 20);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(code), 20), Hmac("Jefe", data));

    // Begun again, the context takes a new key.
    HmacSha1Begin(context);
    EXPECT_TRUE(HmacSha1Key(context, "Jefe", 4));
    HmacSha1End(context, code, 20);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(code), 20), Hmac("Jefe", QByteArray()));
}

TEST(ZipCryptoTest, Pbkdf2FollowsItsDefinitionForEveryAesKeyLength)
{
    const QByteArray salt = Hex("0123456789abcdef0011223344556677");
    for (const int length : {34, 50, 66}) {
        SCOPED_TRACE(length);
        const QByteArray password = length == 50 ? QByteArray("\xc3\xa9t\xc3\xa9", 5) : QByteArray("secret");
        const QByteArray derived = Pbkdf2(password,
                                          salt.left(length == 34   ? 8
                                                    : length == 50 ? 12
                                                                   : 16),
                                          length);
        EXPECT_EQ(derived, Pbkdf2ByDefinition(password,
                                              salt.left(length == 34   ? 8
                                                        : length == 50 ? 12
                                                                       : 16),
                                              length));
        // A shorter output is the start of a longer one.
        EXPECT_EQ(Pbkdf2(password, salt, 20), Pbkdf2(password, salt, length).left(20));
    }
    // An empty password still derives.
    EXPECT_EQ(Pbkdf2(QByteArray(), salt, 34), Pbkdf2ByDefinition(QByteArray(), salt, 34));
}

TEST(ZipCryptoTest, Pbkdf2AgreesWithTheOpensslProgram)
{
    const QString openssl = ZipTest::FindProgram({QStringLiteral("openssl")});
    ASSERT_FALSE(openssl.isEmpty()) << "the openssl program is installed by scripts/install-deps.sh";
    const QByteArray salt = Hex("a1b2c3d4e5f60718293a4b5c6d7e8f90");
    for (const int length : {34, 50, 66}) {
        SCOPED_TRACE(length);
        QByteArray output;
        ASSERT_TRUE(ZipTest::RunProgram(
            openssl,
            {QStringLiteral("kdf"), QStringLiteral("-keylen"), QString::number(length),
             QStringLiteral("-kdfopt"), QStringLiteral("digest:SHA1"), QStringLiteral("-kdfopt"),
             QStringLiteral("pass:zip password"), QStringLiteral("-kdfopt"),
             QStringLiteral("hexsalt:") + QString::fromLatin1(salt.toHex()), QStringLiteral("-kdfopt"),
             QStringLiteral("iter:1000"), QStringLiteral("PBKDF2")},
            QString(), &output));
        EXPECT_EQ(QByteArray::fromHex(output.trimmed().replace(':', "")),
                  Pbkdf2("zip password", salt, length));
    }
}

TEST(ZipCryptoTest, AesGivesTheFips197ExamplesAndRefusesOtherKeyLengths)
{
    const QByteArray plain = Hex("00112233445566778899aabbccddeeff");
    const QByteArray key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    EXPECT_EQ(AesBlock(key.left(16), plain).toHex(), QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));
    EXPECT_EQ(AesBlock(key.left(24), plain).toHex(), QByteArray("dda97ca4864cdfe06eaf70a0ec0d7191"));
    EXPECT_EQ(AesBlock(key, plain).toHex(), QByteArray("8ea2b7ca516745bfeafc49904b496089"));
    // Appendix B's example key.
    EXPECT_EQ(
        AesBlock(Hex("2b7e151628aed2a6abf7158809cf4f3c"), Hex("3243f6a8885a308d313198a2e0370734")).toHex(),
        QByteArray("3925841d02dc09fbdc118597196a0b32"));

    for (const int length : {0, 8, 15, 17, 20, 31, 33, 64}) {
        SCOPED_TRACE(length);
        AesKey schedule;
        int code = 0;
        try {
            AesSetEncryptKey(schedule, QByteArray(64, 'k').constData(), length);
        } catch (const CZipException& e) {
            code = e.GetCode();
        }
        EXPECT_EQ(code, CZipException::GenericError);
        EXPECT_EQ(schedule.GetRounds(), 0);
        code = 0;
        try {
            CZipCounterModeCipher cipher(QByteArray(64, 'k').constData(), length);
        } catch (const CZipException& e) {
            code = e.GetCode();
        }
        EXPECT_EQ(code, CZipException::GenericError);
    }
}

TEST(ZipCryptoTest, CounterModeEncryptsLittleEndianCountersFromOne)
{
    const QByteArray key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    CZipCounterModeCipher cipher(key.constData(), key.size());
    // Over zeros the transform gives the keystream itself: 300 blocks cross
    // the carry from byte 0 into byte 1 and a run of counters made at once.
    QByteArray stream(300 * 16, '\0');
    cipher.Transform(stream.data(), quint64(stream.size()));
    for (const int block : {0, 1, 2, 254, 255, 256, 257, 299}) {
        SCOPED_TRACE(block);
        QByteArray counter(16, '\0');
        counter[0] = char((block + 1) & 0xFF);
        counter[1] = char((block + 1) >> 8);
        EXPECT_EQ(stream.mid(block * 16, 16), AesBlock(key, counter));
    }
    // Block 256 is counter 256: byte 0 wrapped to 00, byte 1 became 01.
    QByteArray wrapped(16, '\0');
    wrapped[1] = 1;
    EXPECT_EQ(stream.mid(255 * 16, 16), AesBlock(key, wrapped));
}

TEST(ZipCryptoTest, CounterModeDoesNotCareHowTheDataAreCut)
{
    const QByteArray key = Hex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = ZipTest::RandomBytes(5000, 3);
    QByteArray whole = plain;
    CZipCounterModeCipher one(key.constData(), key.size());
    one.Transform(whole.data(), 33);
    one.Transform(whole.data() + 33, quint64(whole.size() - 33));

    for (const std::vector<int>& cuts : {std::vector<int>{1, 15, 17}, {16, 16, 1}, {0, 33}, {7, 4089, 1}}) {
        QByteArray pieces = plain;
        CZipCounterModeCipher cipher(key.constData(), key.size());
        int at = 0;
        for (const int cut : cuts) {
            cipher.Transform(pieces.data() + at, quint64(cut));
            at += cut;
        }
        cipher.Transform(pieces.data() + at, quint64(pieces.size() - at));
        EXPECT_EQ(pieces, whole);
    }
    // Decrypting is the same transform.
    CZipCounterModeCipher back(key.constData(), key.size(), false);
    back.Transform(whole.data(), quint64(whole.size()));
    EXPECT_EQ(whole, plain);
}

TEST(ZipCryptoTest, RandomBytesDoNotRepeat)
{
    QByteArray a(16, '\0');
    QByteArray b(16, '\0');
    EntropyPoolRead(a.data(), 16);
    EntropyPoolRead(b.data(), 16);
    EXPECT_NE(a, b);
    EXPECT_NE(a, QByteArray(16, '\0'));
}

} // namespace
