#include "Zip/CZipCounterModeCipher.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

CZipCounterModeCipher::CZipCounterModeCipher(const void* key, int keyLength, bool forEncryption)
    : m_forEncryption(forEncryption)
{
    ZipCrypto::AesSetEncryptKey(m_key, key, keyLength);
}

void CZipCounterModeCipher::NextRun()
{
    for (int block = 0; block < kRunBlocks; ++block) {
        ++m_counter;
        // Bytes 0 to 7: the counter, least significant byte first; bytes 8
        // to 15 stay zero.
        const quint64 little = qToLittleEndian(m_counter);
        quint8* bytes = m_keystream.data() + block * ZipCrypto::kAesBlockSize;
        std::memcpy(bytes, &little, 8);
        std::memset(bytes + 8, 0, 8);
    }
    ZipCrypto::AesEncryptBlocks(m_keystream.data(), m_keystream.data(), kRunBlocks, m_key);
    m_position = 0;
}

void CZipCounterModeCipher::Transform(void* buffer, quint64 length)
{
    quint8* bytes = static_cast<quint8*>(buffer);
    while (length > 0) {
        if (m_position == kRunSize)
            NextRun();
        const quint64 piece = std::min<quint64>(length, quint64(kRunSize - m_position));
        const quint8* stream = m_keystream.data() + m_position;
        quint64 i = 0;
        for (; i + 8 <= piece; i += 8) {
            quint64 data;
            quint64 key;
            std::memcpy(&data, bytes + i, 8);
            std::memcpy(&key, stream + i, 8);
            data ^= key;
            std::memcpy(bytes + i, &data, 8);
        }
        for (; i < piece; ++i)
            bytes[i] ^= stream[i];
        bytes += piece;
        length -= piece;
        m_position += int(piece);
    }
}
