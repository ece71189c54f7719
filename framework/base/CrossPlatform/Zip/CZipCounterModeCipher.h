#pragma once

#include "Zip/ZipCrypto.h"

#include <QtGlobal>

#include <array>

// AES in the counter mode of AES-encrypted zip entries: a 16-byte counter
// block whose first 8 bytes count blocks little-endian from 1 (the last 8
// stay zero), encrypted into the keystream that each byte is XORed with.
// Encrypting and decrypting are the same operation; the keystream position
// runs on across calls, so how the data are cut does not matter.
//
// The keystream is made many blocks at a time (one AES call over a run of
// counter blocks), which changes nothing in the bytes it gives.
class CZipCounterModeCipher
{
public:
    // key: 16, 24 or 32 bytes (else CZipException 200). forEncryption is
    // kept for callers that ask; the mode only ever encrypts counters.
    CZipCounterModeCipher(const void* key, int keyLength, bool forEncryption = true);
    CZipCounterModeCipher(const CZipCounterModeCipher&) = delete;
    CZipCounterModeCipher& operator=(const CZipCounterModeCipher&) = delete;

    // Encrypts or decrypts the buffer in place.
    void Transform(void* buffer, quint64 length);

    bool IsForEncryption() const { return m_forEncryption; }

private:
    static constexpr int kRunBlocks = 512;
    static constexpr int kRunSize = kRunBlocks * ZipCrypto::kAesBlockSize;

    void NextRun();

    ZipCrypto::AesKey m_key;
    // The value of the last counter block encrypted.
    quint64 m_counter = 0;
    // The counter blocks of a run as 64-bit halves: the low half holds the
    // counter in little-endian byte order, the high half stays zero.
    alignas(16) std::array<quint64, 2 * kRunBlocks> m_blocks{};
    alignas(16) std::array<quint8, kRunSize> m_keystream{};
    // Next keystream byte; kRunSize means used up.
    int m_position = kRunSize;
    bool m_forEncryption;
};
