/*
 * Shared base of the compressors: it picks one by method and moves their bytes between a block
 * buffer, the cryptograph and the storage. For reading, InitDecompression must run first, because
 * ReadCompressed and SkipCompressedLeft trust the remaining count it sets. The cryptograph and
 * header are kept as plain pointers, so both must outlive the entry's processing.
 */
#include "Zip/CZipCompressor.h"

#include "Zip/CBzip2Compressor.h"
#include "Zip/CDeflateCompressor.h"
#include "Zip/CZipCryptograph.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipStorage.h"
#include "Zip/ZipDefinitions.h"

#include <zlib.h>

CZipCompressor::CZipCompressor(CZipStorage& storage) : m_storage(storage) {}

CZipCompressor::~CZipCompressor() = default;

std::unique_ptr<CZipCompressor> CZipCompressor::CreateCompressor(quint16 method, CZipStorage& storage)
{
    if (method == ZipMethod::Stored || method == ZipMethod::Deflate)
        return std::make_unique<ZipArchiveLib::CDeflateCompressor>(storage);
    if (method == ZipMethod::Bzip2)
        return std::make_unique<ZipArchiveLib::CBzip2Compressor>(storage);
    return nullptr;
}

void CZipCompressor::ThrowError(int code, bool libraryCode) const
{
    const int mapped = libraryCode ? MapLibraryCode(code) : code;
    CZipException::Throw(mapped, m_storage.IsOpen() ? m_storage.GetFilePath() : QString());
}

void CZipCompressor::InitBuffer()
{
    const COptions* options = GetOptions();
    // The base GetOptions returns null, so a compressor without settings also gets the 131072-byte
    // default.
    const quint32 size = options && options->bufferSize > 0 ? options->bufferSize : 131072;
    m_buffer.Allocate(size);
}

void CZipCompressor::WriteBuffer(char* data, quint32 count)
{
    if (count == 0)
        return;
    // Encode overwrites the caller's bytes, so anything computed from the plain data must be taken
    // before this call.
    if (m_cryptograph)
        m_cryptograph->Encode(data, count);
    m_storage.Write(data, count, false);
}

quint32 CZipCompressor::ReadCompressed(char* buffer, quint32 count)
{
    // Compared in 64 bits, since an entry may exceed 4 GB. With 100 bytes left a request for 4096
    // becomes 100, and the narrowing loses nothing because the remainder is then below a 32-bit
    // count.
    if (quint64(count) > m_compressedLeft)
        count = quint32(m_compressedLeft);
    if (count == 0)
        return 0;
    m_storage.Read(buffer, count, false);
    if (m_cryptograph)
        m_cryptograph->Decode(buffer, count);
    m_compressedLeft -= count;
    return count;
}

void CZipCompressor::SkipCompressedLeft()
{
    char scratch[4096];
    // For 10000 bytes left the rounds take 4096, 4096 and 1808.
    while (m_compressedLeft > 0)
        ReadCompressed(scratch, sizeof scratch);
}

void CZipCompressor::UpdateCrc(const void* data, quint32 count)
{
    m_crc = quint32(crc32(m_crc, static_cast<const Bytef*>(data), count));
}

void CZipCompressor::InitDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    m_header = header;
    m_cryptograph = cryptograph;
    if (header->GetCompressedSize() < header->GetEncryptionOverhead())
        ThrowError(CZipException::BadZipFile);
    m_compressedLeft = header->GetDataSize();
    m_uncompressedLeft = header->GetUncompressedSize();
    m_crc = 0;
    InitBuffer();
}
