#pragma once

#include "Zip/CZipCryptograph.h"

// The traditional encryption of zip entries: three 32-bit keys stepped by
// CRC-32 and a linear congruence, a 12-byte encrypted header in front of the
// data whose last byte checks the password.
class CZipCrc32Cryptograph : public CZipCryptograph
{
public:
    static constexpr quint32 kHeaderSize = 12;

    bool InitDecode(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage,
                    bool ignorePasswordCheck) override;
    // The 10 leading bytes are random; the last two are the entry's DOS
    // time, low byte first.
    void InitEncode(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage) override;
    void Decode(char* buffer, quint32 size) override;
    void Encode(char* buffer, quint32 size) override;
    bool CanHandle(int encryptionMethod) const override;

    // The byte the decrypted header must end with: the DOS time's high byte
    // for an entry with a data descriptor, else the CRC's high byte.
    static quint8 CheckByte(const CZipFileHeader& header);

    // Starts the keys from the password bytes (InitEncode and InitDecode
    // do this first).
    void InitKeys(const CZipAutoBuffer& password);

private:
    void UpdateKeys(quint8 plain);
    quint8 KeystreamByte() const;

    quint32 m_keys[3] = {0, 0, 0};
};
