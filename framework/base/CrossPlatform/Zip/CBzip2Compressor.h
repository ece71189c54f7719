#pragma once

#include "Zip/CBaseLibCompressor.h"

#include <bzlib.h>

namespace ZipArchiveLib {

// bzip2 entries (method 12) through the bzip2 library.
class CBzip2Compressor : public CBaseLibCompressor
{
public:
    class COptions : public CBaseLibCompressor::COptions
    {
    public:
        int GetType() const override { return TypeBzip2; }
        std::unique_ptr<CZipCompressor::COptions> Clone() const override
        {
            return std::make_unique<COptions>(*this);
        }
        // The library's slower small-memory decompression.
        bool SmallMemory() const { return typeFlag; }
    };

    explicit CBzip2Compressor(CZipStorage& storage);
    ~CBzip2Compressor() override;

    bool SupportsMethod(quint16 method) const override;
    // Level -1 uses block size 6, level 0 block size 1, others their own.
    void StartCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph) override;
    void StartDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph) override;
    void CompressBlock(const void* data, quint32 length) override;
    quint32 DecompressBlock(void* buffer, quint32 length) override;
    void EndCompression(bool afterException) override;
    void EndDecompression(bool afterException) override;
    const CZipCompressor::COptions* GetOptions() const override { return &m_options; }
    void SetOptions(const CZipCompressor::COptions& options) override;
    // bzip2 -1 ... -9 give 600 ... 608, others 200.
    int MapLibraryCode(int result) const override;
    // BZ_OK, BZ_RUN_OK, BZ_FLUSH_OK and BZ_FINISH_OK.
    bool IsSuccessCode(int result) const override { return result >= BZ_OK && result <= BZ_FINISH_OK; }
    // The block size the library is asked for at a level.
    static int BlockSizeForLevel(int level);
    // The block size of the stream being compressed, 0 when none.
    int GetBlockSize() const { return m_blockSize; }

private:
    static void* BzAllocate(void* opaque, int items, int size);
    static void BzFree(void* opaque, void* address);
    void FlushOutput();
    quint32 Decompress(char* buffer, quint32 length);
    void EndStream(bool afterException, bool compressing);

    COptions m_options;
    bz_stream m_stream;
    bool m_streamOpen = false;
    int m_blockSize = 0;
};

} // namespace ZipArchiveLib
