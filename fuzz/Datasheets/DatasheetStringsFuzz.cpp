// Reads arbitrary bytes as a datasheet string table and checks what the
// reader promises: no crash, and every entry a key of at least one character
// without "=" or a line end, with a text without a line end.
#include "Datasheets/ZDatasheetStringsFile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        std::abort();
    ZDatasheetStringsFile::Tables tables;
    ZDatasheetStringsFile::Read(buffer, tables);
    for (const ZDatasheetStringsFile::Table& table : tables) {
        for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
            if (it.key().isEmpty() || it.key().contains(QLatin1Char('=')) ||
                it.key().contains(QLatin1Char('\n')) || it.value().contains(QLatin1Char('\n')))
                std::abort();
        }
    }
    return 0;
}
