// Every entry of an arbitrary archive read into memory with a fixed
// password: the encryption headers, AES records and codes, the traditional
// check byte and the sizes around them come from the input. Each entry is
// read twice, the second time with the password check ignored, so that
// decryption with a wrong key reaches the decompressors and the code check.
// Whatever the input, the reader must not crash, overrun or hang, and an
// entry it delivers whole must not be longer than its header says.
#include "Zip/CZipArchive.h"
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipMemFile.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

void ReadEveryEntry(CZipArchive& archive)
{
    for (ZipIndex i = 0; i < archive.GetEntryCount() && i < 64; ++i) {
        try {
            if (!archive.OpenEntryForReading(i))
                continue;
            const quint64 declared = archive.GetEntryHeader(i)->GetUncompressedSize();
            quint64 total = 0;
            char buffer[4096];
            while (const quint32 got = archive.ReadEntry(buffer, sizeof buffer)) {
                total += got;
                if (total > declared)
                    std::abort();
            }
            archive.CloseEntryForReading();
        } catch (const CZipException&) {
            archive.CloseEntryForReading(true);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (size_t(1) << 20))
        return 0;
    CZipMemFile file;
    file.Write(data, quint32(size));
    CZipArchive archive;
    CZipExtractLimits limits;
    limits.maxEntrySize = 1 << 20;
    limits.maxTotalSize = 8 << 20;
    archive.SetExtractLimits(limits);
    try {
        if (!archive.OpenArchiveFile(file, ZipOpenMode::Normal))
            return 0;
    } catch (const CZipException&) {
        return 0;
    }
    archive.SetPassword(QStringLiteral("fuzz"));
    ReadEveryEntry(archive);
    archive.SetIgnoredChecks(archive.GetIgnoredChecks() | CZipCentralDir::CheckPassword);
    ReadEveryEntry(archive);
    archive.CloseArchive(CZipArchive::CloseAfterException);
    return 0;
}
