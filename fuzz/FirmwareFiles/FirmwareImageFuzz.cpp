// Reads arbitrary bytes as a firmware file. The first byte chooses how: an
// Intel HEX or S-record text file, a ".cyacd" file, a binary file, or each
// line handed to the record parsers directly. No crash, no undefined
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
