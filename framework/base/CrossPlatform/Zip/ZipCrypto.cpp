/*
 * Wraps OpenSSL's EVP calls behind plain functions that work on context objects and turn a failed
 * library call into a CZipException. Each digest or HMAC runs begin, then any number of adds, then
 * end, while an AES schedule needs AesSetEncryptKey before it can encrypt. HMAC is the one with
 * real state of its own: it collects key bytes until the first data or end call, and only then
 * hands the key to libcrypto. The HMAC algorithm object is the one piece shared by all contexts;
 * the library contexts live in the Impl structs and are freed with them.
 */
#include "Zip/ZipCrypto.h"

#include "Zip/CZipException.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace ZipCrypto {

namespace {

// The code after a Check relies on Throw not returning, for instance when it uses a pointer it has
// just tested.
void Check(bool ok)
{
    if (!ok)
        CZipException::Throw(CZipException::InternalError);
}

// libcrypto's HMAC, looked up once for the process.
EVP_MAC* HmacAlgorithm()
{
    // A function static is initialized once even when several threads arrive together. A failed
    // fetch is kept as null too, so later calls throw as well.
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    Check(mac != nullptr);
    return mac;
}

struct MdContextDeleter
{
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using MdContextPtr = std::unique_ptr<EVP_MD_CTX, MdContextDeleter>;

MdContextPtr NewMdContext()
{
    MdContextPtr context(EVP_MD_CTX_new());
    Check(context != nullptr);
    return context;
}

} // namespace

// ---------------------------------------------------------------- SHA-1

struct Sha1Context::Impl
{
    MdContextPtr context = NewMdContext();
};

Sha1Context::Sha1Context() : m_impl(std::make_unique<Impl>()) {}
Sha1Context::~Sha1Context() = default;

void Sha1Begin(Sha1Context& context)
{
    Check(EVP_DigestInit_ex(context.m_impl->context.get(), EVP_sha1(), nullptr) == 1);
}

void Sha1Update(Sha1Context& context, const void* data, std::size_t length)
{
    // Skipping an empty piece lets a caller pass null data with length 0.
    if (length > 0)
        Check(EVP_DigestUpdate(context.m_impl->context.get(), data, length) == 1);
}

void Sha1End(Sha1Context& context, quint8* digest)
{
    unsigned int size = 0;
    Check(EVP_DigestFinal_ex(context.m_impl->context.get(), digest, &size) == 1 && size == kSha1Size);
}

// ---------------------------------------------------------------- HMAC-SHA1

struct HmacSha1Context::Impl
{
    struct MacDeleter
    {
        void operator()(EVP_MAC_CTX* context) const { EVP_MAC_CTX_free(context); }
    };

    // Key bytes while they fit; past 64 bytes they go to keyHash instead.
    quint8 keyBlock[kHmacBlockSize] = {};
    // Key bytes so far; -1 once the data phase has begun.
    qint64 keyLength = 0;
    // Once true, keyBlock no longer holds the whole key and every further key byte goes to
    // keyHash, until the next Begin.
    bool hashingKey = false;
    Sha1Context keyHash;
    // Made when the first key phase ends, then kept: a later Begin leaves it alone and
    // EVP_MAC_init gives it the new key.
    std::unique_ptr<EVP_MAC_CTX, MacDeleter> mac;

    // Turns the collected key into a started MAC. It does nothing once keyLength is -1, so both
    // the data and the end call can make it without restarting a running code.
    void EndKeyPhase()
    {
        if (keyLength < 0)
            return;
        std::size_t length = std::size_t(keyLength);
        if (hashingKey) {
            // The digest replaces the start of keyBlock, so a 70-byte key reaches the MAC as 20
            // bytes.
            Sha1End(keyHash, keyBlock);
            length = kSha1Size;
        }
        if (!mac) {
            mac.reset(EVP_MAC_CTX_new(HmacAlgorithm()));
            Check(mac != nullptr);
        }
        // The parameter entry points at this array instead of copying it, so it has to live until
        // EVP_MAC_init returns. It is not const because the construct function takes a char
        // pointer; the size 0 makes that function measure the string.
        char digestName[] = "SHA1";
        const OSSL_PARAM parameters[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
            OSSL_PARAM_construct_end()};
        // keyBlock is never null, which matters for an empty key: a null key would tell the
        // library to go on with the one it already has.
        Check(EVP_MAC_init(mac.get(), keyBlock, length, parameters) == 1);
        std::memset(keyBlock, 0, sizeof keyBlock);
        keyLength = -1;
    }
};

HmacSha1Context::HmacSha1Context() : m_impl(std::make_unique<Impl>()) {}
HmacSha1Context::~HmacSha1Context() = default;

void HmacSha1Begin(HmacSha1Context& context)
{
    HmacSha1Context::Impl& d = *context.m_impl;
    // Same values as the member initializers, so a new context is in its key phase even before the
    // first Begin.
    std::memset(d.keyBlock, 0, sizeof d.keyBlock);
    d.keyLength = 0;
    d.hashingKey = false;
}

bool HmacSha1Key(HmacSha1Context& context, const void* key, std::size_t length)
{
    HmacSha1Context::Impl& d = *context.m_impl;
    if (d.keyLength < 0)
        return false;
    // Exactly 64 bytes still count as a plain key. With pieces of 40 and 30 bytes, the first is
    // copied; the second would make 70, so hashing starts with the 40 buffered bytes and then
    // takes the 30.
    if (!d.hashingKey && std::size_t(d.keyLength) + length <= kHmacBlockSize) {
        if (length > 0)
            std::memcpy(d.keyBlock + d.keyLength, key, length);
    } else {
        if (!d.hashingKey) {
            Sha1Begin(d.keyHash);
            Sha1Update(d.keyHash, d.keyBlock, std::size_t(d.keyLength));
            d.hashingKey = true;
        }
        Sha1Update(d.keyHash, key, length);
    }
    // The cap keeps the count from running into negative values, which mean the data phase. It
    // loses nothing, as a key that long is being hashed and its length is replaced by 20.
    d.keyLength = std::min<qint64>(d.keyLength + qint64(length), qint64(INT_MAX));
    return true;
}

void HmacSha1Data(HmacSha1Context& context, const void* data, std::size_t length)
{
    HmacSha1Context::Impl& d = *context.m_impl;
    d.EndKeyPhase();
    if (length > 0)
        Check(EVP_MAC_update(d.mac.get(), static_cast<const unsigned char*>(data), length) == 1);
}

void HmacSha1End(HmacSha1Context& context, quint8* out, int length)
{
    HmacSha1Context::Impl& d = *context.m_impl;
    // Needed when no data came at all: the result is then the code of an empty message under the
    // given key. Afterwards the context refuses key bytes until Begin.
    d.EndKeyPhase();
    unsigned char code[kSha1Size];
    std::size_t size = 0;
    Check(EVP_MAC_final(d.mac.get(), code, &size, sizeof code) == 1 && size == kSha1Size);
    // The library always writes the full 20 bytes, so they go to a local array first; a length of
    // 10 copies the first 10, a negative one copies nothing.
    std::memcpy(out, code, std::size_t(std::clamp(length, 0, kSha1Size)));
}

// ---------------------------------------------------------------- PBKDF2

void DeriveKeyPbkdf2(const void* password, std::size_t passwordLength, const void* salt,
                     std::size_t saltLength, quint8* out, std::size_t outLength)
{
    static const char empty = 0;
    // The library takes these lengths as int, so larger ones have to be stopped before the casts
    // below.
    Check(passwordLength <= INT_MAX && saltLength <= INT_MAX && outLength <= INT_MAX);
    // A null password or salt is replaced by the address of one static byte, so null has to come
    // with length 0.
    Check(PKCS5_PBKDF2_HMAC_SHA1(password ? static_cast<const char*>(password) : &empty, int(passwordLength),
                                 salt ? static_cast<const unsigned char*>(salt)
                                      : reinterpret_cast<const unsigned char*>(&empty),
                                 int(saltLength), kPbkdf2Iterations, int(outLength), out) == 1);
}

// ---------------------------------------------------------------- AES

struct AesKey::Impl
{
    struct CipherDeleter
    {
        void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
    };
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> context;
};

AesKey::AesKey() : m_impl(std::make_unique<Impl>()) {}
AesKey::~AesKey() = default;

// May be called again to change the key; the cipher context is reused. The round count is stored
// last, after every library call has succeeded.
void AesSetEncryptKey(AesKey& schedule, const void* key, int keyLength)
{
    const EVP_CIPHER* cipher = nullptr;
    int rounds = 0;
    switch (keyLength) {
    case 16:
        cipher = EVP_aes_128_ecb();
        rounds = 10;
        break;
    case 24:
        cipher = EVP_aes_192_ecb();
        rounds = 12;
        break;
    case 32:
        cipher = EVP_aes_256_ecb();
        rounds = 14;
        break;
    default:
        // Thrown before the context is touched, so a wrong length leaves an earlier key in place.
        CZipException::Throw(CZipException::GenericError);
    }
    if (!schedule.m_impl->context) {
        schedule.m_impl->context.reset(EVP_CIPHER_CTX_new());
        Check(schedule.m_impl->context != nullptr);
    }
    EVP_CIPHER_CTX* context = schedule.m_impl->context.get();
    Check(EVP_EncryptInit_ex(context, cipher, nullptr, static_cast<const unsigned char*>(key), nullptr) == 1);
    // Comes after the init call, because padding is a setting of the initialized context.
    Check(EVP_CIPHER_CTX_set_padding(context, 0) == 1);
    schedule.m_rounds = rounds;
}

void AesEncryptBlock(const quint8* in, quint8* out, const AesKey& schedule)
{
    AesEncryptBlocks(in, out, 1, schedule);
}

void AesEncryptBlocks(const quint8* in, quint8* out, std::size_t count, const AesKey& schedule)
{
    // The schedule is const but its library context is not: encrypting works through it, so two
    // threads must not share one AesKey.
    EVP_CIPHER_CTX* context = schedule.m_impl->context.get();
    if (!context)
        CZipException::Throw(CZipException::GenericError);
    // Without padding, ECB gives every whole block at once.
    constexpr std::size_t kMaxBlocks = (INT_MAX / kAesBlockSize) & ~std::size_t(0xFF);
    // The library counts bytes in an int, so long runs are split. The largest step is 134217472
    // blocks, or 2147479552 bytes, just under INT_MAX. A count of 0 writes nothing but still needs
    // a key.
    while (count > 0) {
        const std::size_t blocks = std::min(count, kMaxBlocks);
        int written = 0;
        Check(EVP_EncryptUpdate(context, out, &written, in, int(blocks * kAesBlockSize)) == 1 &&
              written == int(blocks * kAesBlockSize));
        in += blocks * kAesBlockSize;
        out += blocks * kAesBlockSize;
        count -= blocks;
    }
}

// ---------------------------------------------------------------- random bytes

void EntropyPoolRead(void* buffer, std::size_t length)
{
    unsigned char* bytes = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        // RAND_bytes takes an int count. A request of 2.5 MiB is filled in pieces of 1 MiB, 1 MiB
        // and 0.5 MiB; if one fails, the pieces before it stay written.
        const int piece = int(std::min<std::size_t>(length, 1 << 20));
        if (RAND_bytes(bytes, piece) != 1)
            CZipException::Throw(CZipException::InternalError);
        bytes += piece;
        length -= std::size_t(piece);
    }
}

} // namespace ZipCrypto
