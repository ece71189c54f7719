/*
 * Compresses and decompresses bzip2 streams piece by piece, with m_stream carrying the library's
 * state from one call to the next. Both directions run as start, any number of blocks, then end,
 * and share m_buffer, which holds compressed bytes: output waiting to be written or input just
 * read. EndStream is the common cleanup, and m_streamOpen tells it whether the library still has a
 * stream to end.
 */
#include "Zip/CBzip2Compressor.h"

#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipStorage.h"
#include "Zip/ZipDefinitions.h"

#include <cstring>
#include <zlib.h>

namespace ZipArchiveLib {

namespace {
// The library counts in two 32-bit halves: high 1 and low 5 give 4,294,967,301.
quint64 Total(unsigned int low, unsigned int high)
{
    return (quint64(high) << 32) | low;
}
} // namespace

CBzip2Compressor::CBzip2Compressor(CZipStorage& storage) : CBaseLibCompressor(storage)
{
    std::memset(&m_stream, 0, sizeof m_stream);
}

CBzip2Compressor::~CBzip2Compressor()
{
    // With tracking on, the base class destructor frees the recorded blocks, so only an untracked
    // stream has to be ended here.
    if (m_streamOpen && !m_options.trackLibraryMemory)
        BZ2_bzDecompressEnd(&m_stream);
}

void* CBzip2Compressor::BzAllocate(void* opaque, int items, int size)
{
    // A negative value would turn into a huge size once cast to size_t.
    if (items < 0 || size < 0)
        return nullptr;
    return Allocate(opaque, size_t(items), size_t(size));
}

void CBzip2Compressor::BzFree(void* opaque, void* address)
{
    Free(opaque, address);
}

bool CBzip2Compressor::SupportsMethod(quint16 method) const
{
    return method == ZipMethod::Bzip2;
}

void CBzip2Compressor::SetOptions(const CZipCompressor::COptions& options)
{
    // The type is checked before the cast; options of another compressor are ignored and the
    // current ones stay.
    if (options.GetType() == TypeBzip2)
        m_options = static_cast<const COptions&>(options);
}

int CBzip2Compressor::MapLibraryCode(int result) const
{
    // The library's errors run from -1 down to -9, so subtracting turns them into rising codes: -1
    // gives Bzip2SequenceError itself and -4 gives that plus 3.
    if (result <= BZ_SEQUENCE_ERROR && result >= BZ_CONFIG_ERROR)
        return CZipException::Bzip2SequenceError - 1 - result;
    return CZipException::GenericError;
}

int CBzip2Compressor::BlockSizeForLevel(int level)
{
    // Any negative level counts as -1, and a level such as 12 is cut to 9, the largest block size
    // bzip2 accepts.
    if (level < 0)
        return 6;
    if (level == 0)
        return 1;
    return level > 9 ? 9 : level;
}

void CBzip2Compressor::StartCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    InitBuffer();
    m_header = header;
    m_cryptograph = cryptograph;
    m_streamEnded = false;
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.bzalloc = &CBzip2Compressor::BzAllocate;
    m_stream.bzfree = &CBzip2Compressor::BzFree;
    m_stream.opaque = MemoryList(m_options.trackLibraryMemory);
    m_blockSize = BlockSizeForLevel(level);
    const int result = BZ2_bzCompressInit(&m_stream, m_blockSize, 0, 0);
    if (!IsSuccessCode(result))
        ThrowError(result, true);
    // Set only after a successful start, so cleanup never ends a stream that was not opened.
    m_streamOpen = true;
    m_stream.next_out = m_buffer.GetBuffer();
    m_stream.avail_out = m_buffer.GetSize();
}

void CBzip2Compressor::FlushOutput()
{
    // With a 65,536-byte buffer and 1,000 bytes still free, 64,536 are written; then the whole
    // buffer is offered to the library again.
    const quint32 waiting = m_buffer.GetSize() - m_stream.avail_out;
    WriteBuffer(m_buffer.GetBuffer(), waiting);
    m_stream.next_out = m_buffer.GetBuffer();
    m_stream.avail_out = m_buffer.GetSize();
}

void CBzip2Compressor::CompressBlock(const void* data, quint32 length)
{
    // The checksum covers the plain bytes, before compression. Null data sets it back to 0, the
    // starting value of a CRC-32.
    m_header->SetCrc32(data ? quint32(crc32(m_header->GetCrc32(), static_cast<const Bytef*>(data), length))
                            : 0);
    if (length == 0)
        return;
    // The cast only satisfies the library's C signature; compression does not write to the input.
    m_stream.next_in = static_cast<char*>(const_cast<void*>(data));
    m_stream.avail_in = length;
    while (m_stream.avail_in > 0) {
        if (m_stream.avail_out == 0)
            FlushOutput();
        const int result = BZ2_bzCompress(&m_stream, BZ_RUN);
        if (!IsSuccessCode(result))
            ThrowError(result, true);
    }
}

void CBzip2Compressor::EndCompression(bool afterException)
{
    if (!afterException) {
        m_stream.next_in = nullptr;
        m_stream.avail_in = 0;
        // One call may not be enough: when the output fills up, the library answers BZ_FINISH_OK
        // and must be called again with BZ_FINISH after a flush, until it reports the end of the
        // stream.
        for (;;) {
            if (m_stream.avail_out == 0)
                FlushOutput();
            const int result = BZ2_bzCompress(&m_stream, BZ_FINISH);
            if (result == BZ_STREAM_END)
                break;
            if (!IsSuccessCode(result))
                ThrowError(result, true);
        }
        FlushOutput();
        // The totals are read while the stream is still intact, as EndStream zeroes it.
        const quint64 produced = Total(m_stream.total_out_lo32, m_stream.total_out_hi32);
        const quint64 consumed = Total(m_stream.total_in_lo32, m_stream.total_in_hi32);
        const int result = BZ2_bzCompressEnd(&m_stream);
        // Cleared before the result is checked, so a cleanup after the throw does not end the
        // stream a second time.
        m_streamOpen = false;
        if (!IsSuccessCode(result))
            ThrowError(result, true);
        // The bytes produced are added to the size already in the header, while the uncompressed
        // size is replaced.
        m_header->SetCompressedSize(m_header->GetCompressedSize() + produced);
        m_header->SetUncompressedSize(consumed);
    }
    EndStream(afterException, true);
}

void CBzip2Compressor::EndStream(bool afterException, bool compressing)
{
    if (m_streamOpen) {
        // After an exception a tracked stream is not handed back to the library; freeing its
        // recorded blocks is enough. Otherwise the library ends the stream itself and the sweep
        // below picks up anything left.
        if (afterException && m_options.trackLibraryMemory)
            FreeLeftovers();
        else if (compressing)
            BZ2_bzCompressEnd(&m_stream);
        else
            BZ2_bzDecompressEnd(&m_stream);
        m_streamOpen = false;
    }
    FreeLeftovers();
    std::memset(&m_stream, 0, sizeof m_stream);
    m_blockSize = 0;
    ReleaseBuffer();
}

void CBzip2Compressor::StartDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    InitDecompression(header, cryptograph);
    m_streamEnded = false;
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.bzalloc = &CBzip2Compressor::BzAllocate;
    m_stream.bzfree = &CBzip2Compressor::BzFree;
    m_stream.opaque = MemoryList(m_options.trackLibraryMemory);
    const int result = BZ2_bzDecompressInit(&m_stream, 0, m_options.SmallMemory() ? 1 : 0);
    if (!IsSuccessCode(result))
        ThrowError(result, true);
    m_streamOpen = true;
}

// Fills the caller's buffer as far as possible and returns the bytes produced, fewer than asked if
// the stream ends or the input runs out. Unused input stays in m_stream for the next call.
quint32 CBzip2Compressor::Decompress(char* buffer, quint32 length)
{
    m_stream.next_out = buffer;
    m_stream.avail_out = length;
    while (m_stream.avail_out > 0) {
        if (m_stream.avail_in == 0 && m_compressedLeft > 0) {
            const quint32 got = ReadCompressed(m_buffer.GetBuffer(), m_buffer.GetSize());
            m_stream.next_in = m_buffer.GetBuffer();
            m_stream.avail_in = got;
        }
        const unsigned int outBefore = m_stream.avail_out;
        const int result = BZ2_bzDecompress(&m_stream);
        if (result == BZ_STREAM_END) {
            m_streamEnded = true;
            break;
        }
        if (!IsSuccessCode(result))
            ThrowError(result, true);
        // No output, no input and nothing left to read: the library would keep answering BZ_OK,
        // and the loop would never end.
        if (m_stream.avail_out == outBefore && m_stream.avail_in == 0 && m_compressedLeft == 0)
            break;
    }
    return length - m_stream.avail_out;
}

quint32 CBzip2Compressor::DecompressBlock(void* buffer, quint32 length)
{
    if (length == 0 || !buffer || m_streamEnded)
        return 0;
    // Never yields more than the entry declares: a request for 4096 bytes with 100 left becomes
    // 100.
    if (quint64(length) > m_uncompressedLeft)
        length = quint32(m_uncompressedLeft);
    quint32 produced = 0;
    if (length > 0) {
        produced = Decompress(static_cast<char*>(buffer), length);
        UpdateCrc(buffer, produced);
        m_uncompressedLeft -= produced;
    }
    if (m_uncompressedLeft == 0 && !m_streamEnded) {
        // All declared bytes delivered: the stream must end here.
        char probe;
        // The last data byte can come out before the library has seen the end marker, so one more
        // byte is requested. Getting one means the stream is longer than declared; no end means it
        // is cut short. An entry declared as empty is checked this way too.
        if (Decompress(&probe, 1) != 0 || !m_streamEnded)
            ThrowError(CZipException::BadZipFile);
    }
    // Input that runs out early is an error, not a 0 the caller could take for the end of the
    // data.
    if (produced == 0 && !m_streamEnded)
        ThrowError(CZipException::BadZipFile);
    return produced;
}

void CBzip2Compressor::EndDecompression(bool afterException)
{
    EndStream(afterException, false);
}

} // namespace ZipArchiveLib
