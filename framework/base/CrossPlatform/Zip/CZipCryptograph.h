#pragma once

#include <QtGlobal>

#include <memory>

class CZipAutoBuffer;
class CZipFileHeader;
class CZipStorage;

// The encryption of one entry's data, between the compressor and the
// storage: it writes its header before the data and its trailer after them,
// and encodes or decodes the data in place. The bytes it writes itself are
// added to the header's compressed size.
//
// A cryptograph belongs to one archive and the thread that uses it.
class CZipCryptograph
{
public:
    CZipCryptograph() = default;
    CZipCryptograph(const CZipCryptograph&) = delete;
    CZipCryptograph& operator=(const CZipCryptograph&) = delete;
    virtual ~CZipCryptograph() = default;

    // Reads the encryption header; false when the password is refused.
    virtual bool InitDecode(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage,
                            bool ignorePasswordCheck) = 0;
    // Writes the encryption header.
    virtual void InitEncode(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage) = 0;
    virtual void Decode(char* buffer, quint32 size) = 0;
    virtual void Encode(char* buffer, quint32 size) = 0;
    // After the last byte of the data was read: checks a trailer.
    virtual void FinishDecode(CZipFileHeader& header, CZipStorage& storage);
    // After the last byte of the data was written: writes a trailer.
    virtual void FinishEncode(CZipFileHeader& header, CZipStorage& storage);
    // Whether this cryptograph serves an encryption method (ZipEncryption).
    virtual bool CanHandle(int encryptionMethod) const;

    // 1 to 3: AES of that strength; 255: none; anything else: traditional.
    static std::unique_ptr<CZipCryptograph> CreateCryptograph(int encryptionMethod);
    // Bytes a method adds around the data: 12, 20, 24, 28, or 0.
    static quint32 GetEncryptedInfoSize(int encryptionMethod);
    // Bytes an AES strength writes before the data: 10, 14, 18; 200 for
    // another strength.
    static quint32 GetEncryptedInfoSizeBeforeData(int aesStrength);
};
