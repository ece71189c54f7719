#pragma once

#include "Zip/CZipAutoBuffer.h"

#include <QtGlobal>

#include <memory>

class CZipCryptograph;
class CZipFileHeader;
class CZipStorage;

// Turns one entry's data into the bytes stored in the archive and back, in
// blocks: compressing, it takes the data, compresses them, passes them
// through the entry's cryptograph and writes them to the storage; reading, it
// reads the stored bytes, decrypts and decompresses them into the caller's
// buffer. It keeps the CRC-32 and the byte counts. Library failures raise
// CZipException with the library's mapped code.
//
// Reading never yields more than the entry's declared size: data that go on
// past it raise 201.
class CZipCompressor
{
public:
    enum Type : int
    {
        TypeDeflate = 1,
        TypeBzip2 = 2
    };

    // Settings of a compressor, by type.
    class COptions
    {
    public:
        virtual ~COptions() = default;
        virtual int GetType() const = 0;
        virtual std::unique_ptr<COptions> Clone() const = 0;
        // Size of the block buffer; 0 means 131072.
        quint32 bufferSize = 131072;
    };

    explicit CZipCompressor(CZipStorage& storage);
    CZipCompressor(const CZipCompressor&) = delete;
    CZipCompressor& operator=(const CZipCompressor&) = delete;
    virtual ~CZipCompressor();

    // A compressor for the method (0 and 8 deflate, 12 bzip2), or null.
    static std::unique_ptr<CZipCompressor> CreateCompressor(quint16 method, CZipStorage& storage);

    virtual bool SupportsMethod(quint16 method) const = 0;
    virtual void StartCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph) = 0;
    virtual void StartDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph) = 0;
    virtual void CompressBlock(const void* data, quint32 length) = 0;
    // Bytes put into the buffer; 0 at the end of the entry.
    virtual quint32 DecompressBlock(void* buffer, quint32 length) = 0;
    // Writes what is left and completes the header's sizes; after an
    // exception only frees what the library holds.
    virtual void EndCompression(bool afterException) = 0;
    virtual void EndDecompression(bool afterException) = 0;
    virtual const COptions* GetOptions() const { return nullptr; }
    virtual void SetOptions(const COptions& options) { Q_UNUSED(options) }

    // A library result as an archive error code.
    virtual int MapLibraryCode(int result) const { return result; }
    virtual bool IsSuccessCode(int result) const = 0;

    // Reading: the CRC-32 of the data delivered so far and the declared
    // bytes not yet delivered.
    quint32 GetCrc() const { return m_crc; }
    quint64 GetUncompressedLeft() const { return m_uncompressedLeft; }
    quint64 GetCompressedLeft() const { return m_compressedLeft; }
    // Reads (and decrypts) the compressed bytes the decompressor left, so
    // that an encryption trailer after them can be read.
    void SkipCompressedLeft();

protected:
    // Raises the code (mapped first when it is a library result) with the
    // archive's path.
    [[noreturn]] void ThrowError(int code, bool libraryCode = false) const;
    // The block buffer sized for an entry.
    void InitBuffer();
    void ReleaseBuffer() { m_buffer.Release(); }
    // Encrypts the bytes in place when there is a cryptograph and writes
    // them to the storage in pieces.
    void WriteBuffer(char* data, quint32 count);
    // Reads up to count compressed bytes that remain (decrypted in place).
    quint32 ReadCompressed(char* buffer, quint32 count);
    void UpdateCrc(const void* data, quint32 count);
    // The declared sizes of an entry about to be read; 201 when its
    // compressed size is below the encryption overhead.
    void InitDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph);

    CZipStorage& m_storage;
    CZipAutoBuffer m_buffer;
    CZipCryptograph* m_cryptograph = nullptr;
    CZipFileHeader* m_header = nullptr;
    quint64 m_uncompressedLeft = 0;
    quint64 m_compressedLeft = 0;
    quint32 m_crc = 0;
};
