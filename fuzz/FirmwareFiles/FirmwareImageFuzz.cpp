// Reads arbitrary bytes as a firmware file. The first byte chooses how: an
// Intel HEX or S-record text file (or, with bit 2 set, the bank files of a
// loader image built in 64 KB banks), a ".cyacd" file, a binary file, or
// each line handed to the record parsers directly. No crash, no undefined
// behaviour, no read past a line; a loaded text image never outgrows its
// window, and a failure names its cause.
#include "FirmwareFiles/FirmwareImage.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

QTemporaryDir& Folder()
{
    static QTemporaryDir folder;
    return folder;
}

QString WriteFile(const char* name, const QByteArray& bytes)
{
    const QString path = Folder().filePath(QString::fromLatin1(name));
    QFile file(path);
    Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

// A loader image built as 64 KB bank files: the body's parts between NUL
// bytes are the bank files 3 to 6 of "banked.hex" (an empty part is a
// missing bank). A joined image holds the blocks of the banks found.
void LoadBanks(const QByteArray& body)
{
    QFile::remove(Folder().filePath(QStringLiteral("banked.hex")));
    const QList<QByteArray> parts = body.split('\0');
    for (int bank = 3; bank <= 6; ++bank) {
        const QString name = QStringLiteral("banked.h0%1").arg(bank);
        QFile::remove(Folder().filePath(name));
        const int part = bank - 3;
        if (part < parts.size() && !parts[part].isEmpty())
            WriteFile(name.toLatin1().constData(), parts[part]);
    }
    FirmwareImage image;
    if (image.Load(Folder().filePath(QStringLiteral("banked.hex")), 0, 0x10000, 0xFF)) {
        Check((image.GetBankMask() & 0x0F) == 0x0F && (image.GetBankMask() & 0x80) == 0);
        Check(image.GetData().size() >= 0x10000 && image.GetData().size() <= 7 * 0x4000);
    } else {
        Check(image.GetLastError() >= 1 && image.GetLastError() <= 3);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 4;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), int(size - 1));
    constexpr uint32_t kWindow = 0x20000;
    FirmwareImage image;
    switch (mode) {
    case 0:
        if (data[0] & 4) {
            LoadBanks(body);
            break;
        }
        [[fallthrough]];
    case 1: {
        const QString path = WriteFile(mode == 0 ? "fuzz.hex" : "fuzz.cyacd", body);
        const uint32_t base = mode == 0 ? 0x8000 : 0;
        if (image.Load(path, base, kWindow, 0xFF)) {
            Check(image.GetLastError() == 0);
            Check(image.GetData().size() <= int(kWindow));
            Check(image.GetBankMask() == 0x0F);
        } else {
            Check(image.GetLastError() >= 1 && image.GetLastError() <= 3);
        }
        break;
    }
    case 2: {
        const QString path = WriteFile("fuzz.bin", body);
        Check(image.LoadBinary(path));
        Check(image.GetData().size() <= body.size());
        break;
    }
    default: {
        uint8_t record[FirmwareImage::kRecordBufferSize];
        for (const QByteArray& line : body.split('\n')) {
            uint32_t address = 0;
            int length = 0;
            int type = 0;
            if (FirmwareImage::ParseRecord(line, &address, &length, &type, record))
                Check(length >= 0 && length <= 255);
            int arrayId = 0;
            int row = 0;
            if (FirmwareImage::ParseCyacdRow(line, &arrayId, &row, &length, record))
                Check(length >= 0 && length <= FirmwareImage::kRecordBufferSize);
        }
        break;
    }
    }
    return 0;
}
