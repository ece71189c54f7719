#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

// Values of the zip format and of this layer that several classes share.

// Entry indexes are unsigned 64-bit; all bits set means no entry.
using ZipIndex = quint64;
constexpr ZipIndex kZipNoEntry = ~ZipIndex(0);

namespace ZipSignature {
constexpr quint32 Local = 0x04034B50;
constexpr quint32 Central = 0x02014B50;
constexpr quint32 EndRecord = 0x06054B50;
constexpr quint32 Zip64EndRecord = 0x06064B50;
constexpr quint32 Zip64Locator = 0x07064B50;
constexpr quint32 DataDescriptor = 0x08074B50;
} // namespace ZipSignature

namespace ZipMethod {
constexpr quint16 Stored = 0;
constexpr quint16 Deflate = 8;
constexpr quint16 Bzip2 = 12;
// Written in place of the compression method of an AES-encrypted entry.
constexpr quint16 Aes = 99;
} // namespace ZipMethod

namespace ZipEncryption {
constexpr int Standard = 0;
constexpr int Aes128 = 1;
constexpr int Aes192 = 2;
constexpr int Aes256 = 3;
constexpr int None = 255;
} // namespace ZipEncryption

// The systems of the version-made-by field that this layer converts.
namespace ZipSystem {
constexpr int Dos = 0;
constexpr int Unix = 3;
constexpr int OS2 = 6;
constexpr int Macintosh = 7;
constexpr int Ntfs = 11;
constexpr int Vfat = 15;
constexpr int OsX = 20;
} // namespace ZipSystem

// Host file attributes (the Windows attribute bits this layer keeps).
namespace ZipAttribute {
constexpr quint32 ReadOnly = 0x01;
constexpr quint32 Hidden = 0x02;
constexpr quint32 Directory = 0x10;
constexpr quint32 Archive = 0x20;
} // namespace ZipAttribute

// Code pages of the byte forms of names, comments and passwords.
namespace ZipCodePage {
constexpr int Ansi = 0;
constexpr int Oem = 1;
constexpr int Utf8 = 65001;
} // namespace ZipCodePage

// Archive open modes; the bits combine.
namespace ZipOpenMode {
constexpr int Normal = 1;
constexpr int ReadOnly = 3;
constexpr int Create = 4;
constexpr int CreateAppend = 12;
constexpr int Split = 0x100;
constexpr int BinarySplit = 0x200;
constexpr int Span = 0x400;
} // namespace ZipOpenMode

// The little-endian fields of the zip records.
namespace ZipBytes {
inline quint16 U16(const uchar* p)
{
    return qFromLittleEndian<quint16>(p);
}
inline quint32 U32(const uchar* p)
{
    return qFromLittleEndian<quint32>(p);
}
inline quint64 U64(const uchar* p)
{
    return qFromLittleEndian<quint64>(p);
}
// Little-endian values appended to a block being written.
inline void Put16(QByteArray& out, quint16 value)
{
    uchar bytes[2];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char*>(bytes), 2);
}
inline void Put32(QByteArray& out, quint32 value)
{
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}
inline void Put64(QByteArray& out, quint64 value)
{
    uchar bytes[8];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char*>(bytes), 8);
}
// A size or offset as its 32-bit field holds it: the maximum when the value
// needs a Zip64 record.
inline quint32 Low32(quint64 value)
{
    return value >= 0xFFFFFFFFULL ? 0xFFFFFFFFU : quint32(value);
}
} // namespace ZipBytes
