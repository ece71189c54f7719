/*
 * Compresses or decompresses the data of one archive entry at a time, either passing it through
 * unchanged or running it through a zlib raw stream. A run is opened by a Start method, fed block
 * by block, and closed by the matching End method, which leaves the cleanup to EndStream. The
 * entry's header decides the path and, when compressing, receives the CRC and the sizes. The zlib
 * stream keeps pointers into the block buffer between calls, so the buffer must stay in place
 * until the run is closed.
 */
#include "Zip/CDeflateCompressor.h"

#include "Zip/CZipCryptograph.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipStorage.h"
#include "Zip/ZipDefinitions.h"

#include <cstring>

namespace ZipArchiveLib {

namespace {
// Raw deflate streams: no zlib header, no checksum.
constexpr int kWindowBits = -15;
constexpr int kMemoryLevel = 8;
} // namespace

voidpf CDeflateCompressor::ZlibAllocate(voidpf opaque, uInt items, uInt size)
{
    return Allocate(opaque, items, size);
}

void CDeflateCompressor::ZlibFree(voidpf opaque, voidpf address)
{
    Free(opaque, address);
}

CDeflateCompressor::CDeflateCompressor(CZipStorage& storage) : CBaseLibCompressor(storage)
{
    std::memset(&m_stream, 0, sizeof m_stream);
}

CDeflateCompressor::~CDeflateCompressor()
{
    if (m_streamOpen && !m_options.trackLibraryMemory) {
        // Without the record of its blocks the library frees them itself.
        deflateEnd(&m_stream);
    }
}

bool CDeflateCompressor::SupportsMethod(quint16 method) const
{
    return method == ZipMethod::Stored || method == ZipMethod::Deflate;
}

void CDeflateCompressor::SetOptions(const CZipCompressor::COptions& options)
{
    if (options.GetType() == TypeDeflate)
        m_options = static_cast<const COptions&>(options);
}

int CDeflateCompressor::MapLibraryCode(int result) const
{
    switch (result) {
    case Z_STREAM_END:
        return CZipException::ZlibStreamEnd;
    case Z_NEED_DICT:
        return CZipException::ZlibNeedDict;
    case Z_ERRNO:
    case Z_STREAM_ERROR:
    case Z_DATA_ERROR:
    case Z_MEM_ERROR:
    case Z_BUF_ERROR:
    case Z_VERSION_ERROR:
        // The library's codes run downwards and the exception codes upwards, so the sign is
        // turned: Z_DATA_ERROR is -3 and gives 502 - 1 + 3 = 504.
        return CZipException::ZlibErrNo - 1 - result;
    default:
        return CZipException::GenericError;
    }
}

bool CDeflateCompressor::IsStored() const
{
    return m_header->GetMethod() == ZipMethod::Stored;
}

void CDeflateCompressor::StartCompression(int level, CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    InitBuffer();
    m_header = header;
    m_cryptograph = cryptograph;
    m_storedCount = 0;
    m_streamEnded = false;
    if (IsStored())
        return;
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.zalloc = &CDeflateCompressor::ZlibAllocate;
    m_stream.zfree = &CDeflateCompressor::ZlibFree;
    m_stream.opaque = MemoryList(m_options.trackLibraryMemory);
    const int result =
        deflateInit2(&m_stream, level, Z_DEFLATED, kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY);
    if (!IsSuccessCode(result))
        ThrowError(result, true);
    // Set only after a successful init: EndStream must not end a stream that was never set up.
    m_streamOpen = true;
    m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.GetBuffer());
    m_stream.avail_out = m_buffer.GetSize();
}

void CDeflateCompressor::FlushOutput()
{
    const quint32 waiting = m_buffer.GetSize() - m_stream.avail_out;
    WriteBuffer(m_buffer.GetBuffer(), waiting);
    m_stream.next_out = reinterpret_cast<Bytef*>(m_buffer.GetBuffer());
    m_stream.avail_out = m_buffer.GetSize();
}

void CDeflateCompressor::CompressBlock(const void* data, quint32 length)
{
    // The CRC covers the plain data, so it is taken before compression and encryption. A null
    // pointer sets it back to 0.
    m_header->SetCrc32(data ? quint32(crc32(m_header->GetCrc32(), static_cast<const Bytef*>(data), length))
                            : 0);
    if (length == 0)
        return;
    if (IsStored()) {
        const char* bytes = static_cast<const char*>(data);
        if (m_cryptograph) {
            // Encrypted in the block buffer, piece by piece.
            for (quint32 done = 0; done < length;) {
                // 150000 bytes through a buffer of 65536 go out as 65536, 65536 and 18928. The
                // copy keeps the encryption away from the caller's const data.
                const quint32 piece = std::min(length - done, m_buffer.GetSize());
                std::memcpy(m_buffer.GetBuffer(), bytes + done, piece);
                WriteBuffer(m_buffer.GetBuffer(), piece);
                done += piece;
            }
        } else {
            m_storage.Write(bytes, length, false);
        }
        m_storedCount += length;
        return;
    }
    m_stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    m_stream.avail_in = length;
    // Ends when the input is used up, not when the output is written: compressed bytes may stay in
    // the buffer or inside the library until a later block or EndCompression.
    while (m_stream.avail_in > 0) {
        if (m_stream.avail_out == 0)
            FlushOutput();
        const int result = deflate(&m_stream, Z_NO_FLUSH);
        if (!IsSuccessCode(result))
            ThrowError(result, true);
    }
}

void CDeflateCompressor::EndCompression(bool afterException)
{
    if (!afterException) {
        if (IsStored()) {
            // Added to the size, not assigned, because a cryptograph may have counted its own
            // leading bytes there: with 18 of them, 100 stored bytes give 118.
            m_header->SetCompressedSize(m_header->GetCompressedSize() + m_storedCount);
            m_header->SetUncompressedSize(m_storedCount);
        } else {
            m_stream.next_in = nullptr;
            m_stream.avail_in = 0;
            // Z_FINISH has to be repeated while the library still holds output: a pass that does
            // not reach Z_STREAM_END has run out of room, so the buffer is emptied before the
            // next.
            for (;;) {
                if (m_stream.avail_out == 0)
                    FlushOutput();
                const int result = deflate(&m_stream, Z_FINISH);
                if (result == Z_STREAM_END)
                    break;
                if (!IsSuccessCode(result))
                    ThrowError(result, true);
            }
            FlushOutput();
            const int result = deflateEnd(&m_stream);
            // Cleared before the result is checked, so a later EndStream does not end the same
            // stream again.
            m_streamOpen = false;
            if (!IsSuccessCode(result))
                ThrowError(result, true);
            // deflateEnd frees the library's state but leaves the totals readable; they must be
            // taken before EndStream clears the structure.
            m_header->SetCompressedSize(m_header->GetCompressedSize() + quint64(m_stream.total_out));
            m_header->SetUncompressedSize(quint64(m_stream.total_in));
        }
    }
    EndStream(afterException, true);
}

// Common end of both directions. After a normal compression EndCompression has already closed the
// stream, so only the cleanup is left; otherwise the flag compressing picks the library call that
// fits.
void CDeflateCompressor::EndStream(bool afterException, bool compressing)
{
    if (m_streamOpen) {
        if (afterException && m_options.trackLibraryMemory) {
            // The stream is abandoned: its blocks are freed from the record.
            FreeLeftovers();
        } else if (compressing) {
            deflateEnd(&m_stream);
        } else {
            inflateEnd(&m_stream);
        }
        m_streamOpen = false;
    }
    FreeLeftovers();
    std::memset(&m_stream, 0, sizeof m_stream);
    ReleaseBuffer();
}

void CDeflateCompressor::StartDecompression(CZipFileHeader* header, CZipCryptograph* cryptograph)
{
    InitDecompression(header, cryptograph);
    m_streamEnded = false;
    if (IsStored()) {
        // Stored data are their own size: anything else is damage.
        if (m_compressedLeft != m_uncompressedLeft)
            ThrowError(CZipException::BadZipFile);
        return;
    }
    std::memset(&m_stream, 0, sizeof m_stream);
    m_stream.zalloc = &CDeflateCompressor::ZlibAllocate;
    m_stream.zfree = &CDeflateCompressor::ZlibFree;
    m_stream.opaque = MemoryList(m_options.trackLibraryMemory);
    const int result = inflateInit2(&m_stream, kWindowBits);
    if (!IsSuccessCode(result))
        ThrowError(result, true);
    m_streamOpen = true;
}

quint32 CDeflateCompressor::DecompressStored(void* buffer, quint32 length)
{
    const quint32 got = ReadCompressed(static_cast<char*>(buffer), length);
    UpdateCrc(buffer, got);
    m_uncompressedLeft -= got;
    return got;
}

quint32 CDeflateCompressor::Inflate(char* buffer, quint32 length)
{
    m_stream.next_out = reinterpret_cast<Bytef*>(buffer);
    m_stream.avail_out = length;
    while (m_stream.avail_out > 0) {
        // Refilled only once the last block is used up, as reading into the buffer would overwrite
        // input not yet consumed. Unused input stays there for the next call.
        if (m_stream.avail_in == 0 && m_compressedLeft > 0) {
            const quint32 got = ReadCompressed(m_buffer.GetBuffer(), m_buffer.GetSize());
            m_stream.next_in = reinterpret_cast<Bytef*>(m_buffer.GetBuffer());
            m_stream.avail_in = got;
        }
        const uInt inBefore = m_stream.avail_in;
        const uInt outBefore = m_stream.avail_out;
        // zlib answers a call without any progress with Z_BUF_ERROR, which is no success code
        // here, so a stream cut short ends in an exception.
        const int result = inflate(&m_stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_streamEnded = true;
            break;
        }
        if (!IsSuccessCode(result))
            ThrowError(result, true);
        // A dictionary request stalls the stream for good.
        if (m_stream.avail_in == inBefore && m_stream.avail_out == outBefore && m_compressedLeft == 0)
            break;
    }
    return length - m_stream.avail_out;
}

void CDeflateCompressor::VerifyStreamEnd()
{
    // One byte of room: the stream may only report its end.
    char probe;
    // The byte is needed because Inflate does nothing with a length of 0. If it gets filled, the
    // stream holds more than the header declares.
    const quint32 extra = Inflate(&probe, 1);
    if (extra != 0 || !m_streamEnded)
        ThrowError(CZipException::BadZipFile);
}

quint32 CDeflateCompressor::DecompressBlock(void* buffer, quint32 length)
{
    if (length == 0 || !buffer)
        return 0;
    if (IsStored())
        return DecompressStored(buffer, length);
    if (m_streamEnded)
        return 0;
    // Keeps the output within the declared size: a request for 65536 bytes with 1000 left becomes
    // 1000. With none left the length is 0 and only the end check below remains.
    if (quint64(length) > m_uncompressedLeft)
        length = quint32(m_uncompressedLeft);
    quint32 produced = 0;
    if (length > 0) {
        produced = Inflate(static_cast<char*>(buffer), length);
        UpdateCrc(buffer, produced);
        m_uncompressedLeft -= produced;
    }
    if (m_uncompressedLeft == 0 && !m_streamEnded && m_options.CheckStreamEnd())
        VerifyStreamEnd();
    // A result of 0 would look like the regular end to the caller, so missing data are reported as
    // damage instead.
    if (produced == 0 && !m_streamEnded && m_uncompressedLeft > 0)
        ThrowError(CZipException::BadZipFile);
    return produced;
}

void CDeflateCompressor::EndDecompression(bool afterException)
{
    EndStream(afterException, false);
}

} // namespace ZipArchiveLib
