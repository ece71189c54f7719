#pragma once

#include "Zip/CZipCounterModeCipher.h"
#include "Zip/CZipCryptograph.h"
#include "Zip/ZipCrypto.h"

#include <memory>

// The AES encryption of zip entries (AE-1/AE-2): a random salt and a
// 2-byte password verifier before the data, AES in counter mode over the
// data, and the first 10 bytes of an HMAC-SHA1 of the encrypted data after
// them. Keys come from the password and the salt by PBKDF2 (1000 rounds).
class CZipAesCryptograph : public CZipCryptograph
{
public:
    static constexpr quint32 kVerifierSize = 2;
    static constexpr quint32 kCodeSize = 10;

    // strength 1, 2 or 3 (128, 192, 256-bit keys); else CZipException 200.
    explicit CZipAesCryptograph(int strength);

    bool InitDecode(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage,
                    bool ignorePasswordCheck) override;
    void InitEncode(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage) override;
    // Both leave the buffer as it is while no key was derived.
    void Decode(char* buffer, quint32 size) override;
    void Encode(char* buffer, quint32 size) override;
    // Reads the code after the data; 224 when it differs.
    void FinishDecode(CZipFileHeader& header, CZipStorage& storage) override;
    // Writes the code after the data.
    void FinishEncode(CZipFileHeader& header, CZipStorage& storage) override;
    bool CanHandle(int encryptionMethod) const override;

    int GetStrength() const { return m_strength; }
    // 16, 24, 32 and 8, 12, 16 bytes by strength; 200 for another one.
    static quint32 GetKeySize(int strength);
    static quint32 GetSaltSize(int strength);

    // The keys of a password and salt: the counter-mode cipher and the
    // HMAC are set up, and the derived verifier is written to verifier.
    void DeriveKeys(const CZipAutoBuffer& password, const quint8* salt, quint8* verifier);

protected:
    virtual std::unique_ptr<CZipCounterModeCipher> CreateCounterModeCipher(const quint8* key, int keyLength,
                                                                           bool forEncryption);

private:
    std::unique_ptr<CZipCounterModeCipher> m_cipher;
    int m_strength;
    ZipCrypto::HmacSha1Context m_hmac;
    bool m_forEncryption = false;
};
