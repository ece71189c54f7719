/*
 * Encrypts or decrypts the data of one entry in place and authenticates them. An Init method
 * derives the keys from password and salt, then Encode or Decode must see the data once and in
 * order, since cipher and HMAC carry their state from block to block, and a Finish method writes
 * or checks the code. m_cipher doubles as the sign that keys are set: without it the later steps
 * do nothing.
 */
#include "Zip/CZipAesCryptograph.h"

#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipStorage.h"
#include "Zip/ZipDefinitions.h"

#include <cstring>
#include <vector>

namespace {

// Long enough for every strength: 2 keys of 32 bytes and the verifier.
constexpr int kMaxDerivedSize = 2 * 32 + 2;
constexpr int kMaxSaltSize = 16;

bool IsStrength(int strength)
{
    return strength >= ZipEncryption::Aes128 && strength <= ZipEncryption::Aes256;
}

} // namespace

CZipAesCryptograph::CZipAesCryptograph(int strength) : m_strength(strength)
{
    if (!IsStrength(strength))
        CZipException::Throw(CZipException::GenericError);
}

quint32 CZipAesCryptograph::GetKeySize(int strength)
{
    if (!IsStrength(strength))
        CZipException::Throw(CZipException::GenericError);
    return 8 + 8 * quint32(strength);
}

quint32 CZipAesCryptograph::GetSaltSize(int strength)
{
    if (!IsStrength(strength))
        CZipException::Throw(CZipException::GenericError);
    return 4 + 4 * quint32(strength);
}

std::unique_ptr<CZipCounterModeCipher>
CZipAesCryptograph::CreateCounterModeCipher(const quint8* key, int keyLength, bool forEncryption)
{
    return std::make_unique<CZipCounterModeCipher>(key, keyLength, forEncryption);
}

void CZipAesCryptograph::DeriveKeys(const CZipAutoBuffer& password, const quint8* salt, quint8* verifier)
{
    const quint32 keySize = GetKeySize(m_strength);
    quint8 derived[kMaxDerivedSize];
    // For strength 3 this is 66 bytes: 0 to 31 the cipher key, 32 to 63 the HMAC key, 64 and 65
    // the verifier.
    const quint32 derivedSize = 2 * keySize + kVerifierSize;
    ZipCrypto::DeriveKeyPbkdf2(password.GetBuffer(), password.GetSize(), salt, GetSaltSize(m_strength),
                               derived, derivedSize);
    m_cipher = CreateCounterModeCipher(derived, int(keySize), m_forEncryption);
    ZipCrypto::HmacSha1Begin(m_hmac);
    ZipCrypto::HmacSha1Key(m_hmac, derived + keySize, keySize);
    std::memcpy(verifier, derived + 2 * keySize, kVerifierSize);
    std::memset(derived, 0, sizeof derived);
}

void CZipAesCryptograph::InitEncode(const CZipAutoBuffer& password, CZipFileHeader& header,
                                    CZipStorage& storage)
{
    // A cipher left from an earlier entry must not stay in use if a step below throws.
    m_cipher.reset();
    m_forEncryption = true;
    const quint32 saltSize = GetSaltSize(m_strength);
    quint8 salt[kMaxSaltSize];
    ZipCrypto::EntropyPoolRead(salt, saltSize);
    storage.Write(salt, saltSize, false);
    quint8 verifier[kVerifierSize];
    DeriveKeys(password, salt, verifier);
    // The salt and the verifier count as compressed data: 16 + 2 = 18 bytes for strength 3.
    header.SetCompressedSize(header.GetCompressedSize() + saltSize + kVerifierSize);
    storage.Write(verifier, kVerifierSize, false);
}

bool CZipAesCryptograph::InitDecode(const CZipAutoBuffer& password, CZipFileHeader& header,
                                    CZipStorage& storage, bool ignorePasswordCheck)
{
    Q_UNUSED(header)
    m_cipher.reset();
    m_forEncryption = false;
    const quint32 saltSize = GetSaltSize(m_strength);
    quint8 salt[kMaxSaltSize];
    storage.Read(salt, saltSize, false);
    quint8 derived[kVerifierSize];
    DeriveKeys(password, salt, derived);
    quint8 stored[kVerifierSize];
    // Read even when the check is ignored, because the storage must stand at the first data byte
    // afterwards.
    storage.Read(stored, kVerifierSize, false);
    // Two bytes let about one wrong password in 65536 pass; the code read by FinishDecode then
    // differs.
    return ignorePasswordCheck || std::memcmp(stored, derived, kVerifierSize) == 0;
}

void CZipAesCryptograph::Encode(char* buffer, quint32 size)
{
    if (!m_cipher || size == 0)
        return;
    // The HMAC covers the encrypted bytes, so it runs after the cipher here and before it in
    // Decode.
    m_cipher->Transform(buffer, size);
    ZipCrypto::HmacSha1Data(m_hmac, buffer, size);
}

void CZipAesCryptograph::Decode(char* buffer, quint32 size)
{
    if (!m_cipher || size == 0)
        return;
    ZipCrypto::HmacSha1Data(m_hmac, buffer, size);
    m_cipher->Transform(buffer, size);
}

void CZipAesCryptograph::FinishEncode(CZipFileHeader& header, CZipStorage& storage)
{
    if (!m_cipher)
        return;
    quint8 code[kCodeSize];
    ZipCrypto::HmacSha1End(m_hmac, code, kCodeSize);
    storage.Write(code, kCodeSize, false);
    // With strength 3, 100 bytes of data end up as 18 + 100 + 10 = 128.
    header.SetCompressedSize(header.GetCompressedSize() + kCodeSize);
}

void CZipAesCryptograph::FinishDecode(CZipFileHeader& header, CZipStorage& storage)
{
    Q_UNUSED(header)
    if (!m_cipher)
        return;
    quint8 expected[kCodeSize];
    // The HMAC holds only what went through Decode, so an entry read in part would not match; the
    // storage must stand right behind the data.
    ZipCrypto::HmacSha1End(m_hmac, expected, kCodeSize);
    quint8 stored[kCodeSize];
    storage.Read(stored, kCodeSize, false);
    if (std::memcmp(stored, expected, kCodeSize) != 0)
        storage.ThrowError(CZipException::BadAesAuthCode);
}

bool CZipAesCryptograph::CanHandle(int encryptionMethod) const
{
    return IsStrength(encryptionMethod);
}
