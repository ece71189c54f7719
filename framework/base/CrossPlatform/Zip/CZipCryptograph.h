#pragma once

#include <QtGlobal>

class CZipAutoBuffer;
class CZipFileHeader;
class CZipStorage;

// The encryption of one entry's data, between the compressor and the
// storage: it writes its header before the data and its trailer after them,
// and encodes or decodes the data in place.
class CZipCryptograph
{
public:
    CZipCryptograph() = default;
    CZipCryptograph(const CZipCryptograph&) = delete;
    CZipCryptograph& operator=(const CZipCryptograph&) = delete;
    virtual ~CZipCryptograph() = default;

    // Whether this cryptograph serves an encryption method.
    virtual bool CanHandle(int encryptionMethod) const = 0;
    // Reads the encryption header; false when the password is refused.
    virtual bool InitDecode(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage,
                            bool ignorePasswordCheck) = 0;
    // Writes the encryption header.
    virtual void InitEncode(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage) = 0;
    virtual void Decode(char* buffer, quint32 size) = 0;
    virtual void Encode(char* buffer, quint32 size) = 0;
    // Reads and checks the trailer after the data.
    virtual void FinishDecode(CZipFileHeader& header, CZipStorage& storage) = 0;
    // Writes the trailer after the data.
    virtual void FinishEncode(CZipFileHeader& header, CZipStorage& storage) = 0;
};
