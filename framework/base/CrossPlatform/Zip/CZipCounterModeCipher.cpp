/*
 * Produces an AES counter keystream in runs and XORs it over the caller's buffer. Transform uses
 * up the current run and calls NextRun when it is spent; key, counter and position live in the
 * object, so one object serves one continuous stream.
 */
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
    // The counter steps before use, so the first run encrypts 1 to 512 and the next starts at 513.
    for (int block = 0; block < kRunBlocks; ++block)
        m_blocks[size_t(2 * block)] = qToLittleEndian(++m_counter);
    ZipCrypto::AesEncryptBlocks(reinterpret_cast<const quint8*>(m_blocks.data()), m_keystream.data(),
                                kRunBlocks, m_key);
    m_position = 0;
}

void CZipCounterModeCipher::Transform(void* buffer, quint64 length)
{
    using Chunk = quint64 __attribute__((vector_size(16)));
    quint8* bytes = static_cast<quint8*>(buffer);
    while (length > 0) {
        if (m_position == kRunSize)
            NextRun();
        // With 2 keystream bytes left and 10 to transform, this takes 2, then 8 from a new run.
        const quint64 piece = std::min<quint64>(length, quint64(kRunSize - m_position));
        const quint8* stream = m_keystream.data() + m_position;
        quint64 i = 0;
        for (; i + 16 <= piece; i += 16) {
            Chunk data;
            Chunk key;
            // memcpy because neither pointer need be 16-byte aligned.
            std::memcpy(&data, bytes + i, 16);
            std::memcpy(&key, stream + i, 16);
            data ^= key;
            std::memcpy(bytes + i, &data, 16);
        }
        for (; i < piece; ++i)
            bytes[i] ^= stream[i];
        bytes += piece;
        length -= piece;
        m_position += int(piece);
    }
}
