#pragma once

#include "Transports/IFirmwareImageReader.h"

// Motorola S-record files (S0 header; S1, S2, S3 data with 16-, 24- and
// 32-bit addresses; S5, S6 counts; S7, S8, S9 ends) read into a memory image.
// Every record's checksum is checked, and data outside the image is refused
// rather than cut.
class SRecordReader : public IFirmwareImageReader
{
public:
    enum Error
    {
        kOk = 0,
        kOpenFailed = 1,
        kBadRecord = 2,
        kBadChecksum = 3,
        kOutOfRange = 4,
        kFileTooLarge = 5,
    };
    // No code file of ours comes near this; a bigger one is refused unread.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    int ReadImage(const QString& path, quint32 base, int size, QByteArray* image, int* length) override;
    // The same over the file's text.
    static int Parse(const QByteArray& text, quint32 base, int size, QByteArray* image, int* length);
};
