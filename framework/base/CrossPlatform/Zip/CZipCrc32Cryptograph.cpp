/*
 * Encrypts and decrypts entry data one byte at a time with a keystream drawn from three keys.
 * InitEncode or InitDecode sets the keys from the password and passes the 12-byte header through
 * the same cipher; the data must follow in order, since each byte's keystream depends on all plain
 * bytes before it.
 */
#include "Zip/CZipCrc32Cryptograph.h"

#include "Zip/CZipAutoBuffer.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipStorage.h"
#include "Zip/ZipCrypto.h"
#include "Zip/ZipDefinitions.h"

#include <zlib.h>

namespace {

const z_crc_t* CrcTable()
{
    static const z_crc_t* const table = get_crc_table();
    return table;
}

quint32 CrcStep(quint32 crc, quint8 byte)
{
    return CrcTable()[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

} // namespace

void CZipCrc32Cryptograph::InitKeys(const CZipAutoBuffer& password)
{
    m_keys[0] = 305419896U;
    m_keys[1] = 591751049U;
    m_keys[2] = 878082192U;
    const quint8* bytes = reinterpret_cast<const quint8*>(password.GetBuffer());
    for (quint32 i = 0; i < password.GetSize(); ++i)
        UpdateKeys(bytes[i]);
}

void CZipCrc32Cryptograph::UpdateKeys(quint8 plain)
{
    // The order matters: the second key takes the new first key, and the third takes the top byte
    // of the new second key.
    m_keys[0] = CrcStep(m_keys[0], plain);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813U + 1;
    m_keys[2] = CrcStep(m_keys[2], quint8(m_keys[1] >> 24));
}

quint8 CZipCrc32Cryptograph::KeystreamByte() const
{
    // t stays within 16 bits, so the product fits in 32 bits unsigned.
    const quint32 t = (m_keys[2] & 0xFFFF) | 2;
    return quint8((t * (t ^ 1)) >> 8);
}

void CZipCrc32Cryptograph::Decode(char* buffer, quint32 size)
{
    for (quint32 i = 0; i < size; ++i) {
        const quint8 plain = quint8(buffer[i]) ^ KeystreamByte();
        // The keys step on the plain byte, here as in Encode; stepping on the encrypted one would
        // put the two sides out of step.
        UpdateKeys(plain);
        buffer[i] = char(plain);
    }
}

void CZipCrc32Cryptograph::Encode(char* buffer, quint32 size)
{
    for (quint32 i = 0; i < size; ++i) {
        // Taken before UpdateKeys, because the byte's own value must not affect its own keystream.
        const quint8 stream = KeystreamByte();
        const quint8 plain = quint8(buffer[i]);
        UpdateKeys(plain);
        buffer[i] = char(plain ^ stream);
    }
}

quint8 CZipCrc32Cryptograph::CheckByte(const CZipFileHeader& header)
{
    // A DOS time of 0x7A3C gives 0x7A; a CRC of 0x89ABCDEF gives 0x89.
    return header.IsDataDescriptor() ? quint8(header.GetDosTime() >> 8) : quint8(header.GetCrc32() >> 24);
}

void CZipCrc32Cryptograph::InitEncode(const CZipAutoBuffer& password, CZipFileHeader& header,
                                      CZipStorage& storage)
{
    InitKeys(password);
    char block[kHeaderSize];
    // Random bytes from the system, so no two entries share them.
    ZipCrypto::EntropyPoolRead(block, kHeaderSize - 2);
    block[kHeaderSize - 2] = char(header.GetDosTime() & 0xFF);
    block[kHeaderSize - 1] = char(header.GetDosTime() >> 8);
    // Encoding the header also advances the keys, so the data continue from the state InitDecode
    // reaches after reading it.
    Encode(block, kHeaderSize);
    storage.Write(block, kHeaderSize, false);
    header.SetCompressedSize(header.GetCompressedSize() + kHeaderSize);
}

bool CZipCrc32Cryptograph::InitDecode(const CZipAutoBuffer& password, CZipFileHeader& header,
                                      CZipStorage& storage, bool ignorePasswordCheck)
{
    InitKeys(password);
    char block[kHeaderSize];
    storage.Read(block, kHeaderSize, false);
    // Needed even when the check is ignored, as it brings the keys to the start of the data.
    Decode(block, kHeaderSize);
    // One byte is compared, so about one wrong password in 256 gets through here.
    return ignorePasswordCheck || quint8(block[kHeaderSize - 1]) == CheckByte(header);
}

bool CZipCrc32Cryptograph::CanHandle(int encryptionMethod) const
{
    return encryptionMethod == ZipEncryption::Standard;
}
