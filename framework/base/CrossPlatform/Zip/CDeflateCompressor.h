#pragma once

#include "Zip/CBaseLibCompressor.h"

#include <zlib.h>

namespace ZipArchiveLib {

// Stored (method 0) and deflated (method 8, raw deflate streams) entries
// through zlib.
class CDeflateCompressor : public CBaseLibCompressor
{
public:
    class COptions : public CBaseLibCompressor::COptions
    {
    public:
        COptions() { typeFlag = true; }
        int GetType() const override { return TypeDeflate; }
        std::unique_ptr<CZipCompressor::COptions> Clone() const override
        {
            return std::make_unique<COptions>(*this);
        }
        // Whether the end of the stream is checked after the data.
        bool CheckStreamEnd() const { return typeFlag; }
    };

    explicit CDeflateCompressor(CZipStorage& storage);
    ~CDeflateCompressor() override;

    bool SupportsMethod(quint16 method) const override;
    void StartCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph) override;
    void StartDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph) override;
    void CompressBlock(const void* data, quint32 length) override;
    quint32 DecompressBlock(void* buffer, quint32 length) override;
    void EndCompression(bool afterException) override;
    void EndDecompression(bool afterException) override;
    const CZipCompressor::COptions* GetOptions() const override { return &m_options; }
    void SetOptions(const CZipCompressor::COptions& options) override;
    // zlib 1 gives 500, 2 gives 501, -1 ... -6 give 502 ... 507, others 200.
    int MapLibraryCode(int result) const override;
    // Z_OK and Z_NEED_DICT.
    bool IsSuccessCode(int result) const override { return result == Z_OK || result == Z_NEED_DICT; }

private:
    static voidpf ZlibAllocate(voidpf opaque, uInt items, uInt size);
    static void ZlibFree(voidpf opaque, voidpf address);
    bool IsStored() const;
    void FlushOutput();
    quint32 DecompressStored(void* buffer, quint32 length);
    // Inflates into the buffer; stops at the end of the stream or when no
    // progress is possible.
    quint32 Inflate(char* buffer, quint32 length);
    // All declared bytes were delivered: the stream must end here.
    void VerifyStreamEnd();
    void EndStream(bool afterException, bool compressing);

    COptions m_options;
    z_stream m_stream;
    bool m_streamOpen = false;
    quint64 m_storedCount = 0;
};

} // namespace ZipArchiveLib
