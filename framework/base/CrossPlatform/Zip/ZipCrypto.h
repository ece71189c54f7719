#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>

// The primitives under the AES entry encryption: SHA-1, HMAC-SHA1, PBKDF2
// key derivation, the AES block cipher and random bytes for salts. The work
// is done by OpenSSL's libcrypto; these names fix what the cryptographs see
// of it. Failures of the library raise CZipException 215; key lengths other
// than 16, 24 and 32 bytes raise 200.
//
// A context belongs to one cryptograph and is used by one thread; the
// functions themselves are safe on several threads at once.
namespace ZipCrypto {

constexpr int kSha1Size = 20;
constexpr int kHmacBlockSize = 64;
constexpr int kAesBlockSize = 16;
constexpr int kPbkdf2Iterations = 1000;

// A running SHA-1.
class Sha1Context
{
public:
    Sha1Context();
    ~Sha1Context();
    Sha1Context(const Sha1Context&) = delete;
    Sha1Context& operator=(const Sha1Context&) = delete;

private:
    friend void Sha1Begin(Sha1Context&);
    friend void Sha1Update(Sha1Context&, const void*, std::size_t);
    friend void Sha1End(Sha1Context&, quint8*);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

void Sha1Begin(Sha1Context& context);
void Sha1Update(Sha1Context& context, const void* data, std::size_t length);
// Writes the 20-byte digest; the context must be begun again before reuse.
void Sha1End(Sha1Context& context, quint8* digest);

// HMAC-SHA1 in two phases: the key, given in one or more calls, then the
// data. A key longer than 64 bytes counts as its SHA-1 digest.
class HmacSha1Context
{
public:
    HmacSha1Context();
    ~HmacSha1Context();
    HmacSha1Context(const HmacSha1Context&) = delete;
    HmacSha1Context& operator=(const HmacSha1Context&) = delete;

private:
    friend void HmacSha1Begin(HmacSha1Context&);
    friend bool HmacSha1Key(HmacSha1Context&, const void*, std::size_t);
    friend void HmacSha1Data(HmacSha1Context&, const void*, std::size_t);
    friend void HmacSha1End(HmacSha1Context&, quint8*, int);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Clears the key; the context is in its key phase.
void HmacSha1Begin(HmacSha1Context& context);
// Adds key bytes; false (and nothing changes) once data were given.
bool HmacSha1Key(HmacSha1Context& context, const void* key, std::size_t length);
// Ends the key phase at the first call and adds data bytes.
void HmacSha1Data(HmacSha1Context& context, const void* data, std::size_t length);
// Writes the first length bytes (at most 20) of the code.
void HmacSha1End(HmacSha1Context& context, quint8* out, int length);

// PBKDF2 with HMAC-SHA1 and 1000 iterations.
void DeriveKeyPbkdf2(const void* password, std::size_t passwordLength, const void* salt,
                     std::size_t saltLength, quint8* out, std::size_t outLength);

// An AES encryption key schedule (16, 24 or 32-byte keys).
class AesKey
{
public:
    AesKey();
    ~AesKey();
    AesKey(const AesKey&) = delete;
    AesKey& operator=(const AesKey&) = delete;
    // The round count: 10, 12 or 14; 0 before a key is set.
    int GetRounds() const { return m_rounds; }

private:
    friend void AesSetEncryptKey(AesKey&, const void*, int);
    friend void AesEncryptBlocks(const quint8*, quint8*, std::size_t, const AesKey&);
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_rounds = 0;
};

// 200 for a key length other than 16, 24 or 32.
void AesSetEncryptKey(AesKey& schedule, const void* key, int keyLength);
// One 16-byte block (in and out may be the same).
void AesEncryptBlock(const quint8* in, quint8* out, const AesKey& schedule);
// count blocks one after the other, each on its own (no chaining).
void AesEncryptBlocks(const quint8* in, quint8* out, std::size_t count, const AesKey& schedule);

// Fills the buffer with random bytes from the system's generator (through
// libcrypto); 215 when it cannot give them.
void EntropyPoolRead(void* buffer, std::size_t length);

} // namespace ZipCrypto
