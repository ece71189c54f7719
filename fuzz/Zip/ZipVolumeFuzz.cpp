// A set of volumes read as one archive: split (name.z01 ... name.zip) or
// binary-split (name.zip.001 ...). The input is a flags byte (bit 0 binary
// split, bit 4 a volume callback that refuses every volume after the first
// it is asked for, bits 1-3 the volume count less one), then each volume but
// the last as a 2-byte length (little endian) and its bytes; the last volume
// takes the rest. Every entry is read to its end. Whatever the volumes hold
// (missing, short, damaged), nothing may crash, overrun or hang.
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipVolumeChangeCallback.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>

namespace {

class RefusingCallback : public CZipVolumeChangeCallback
{
public:
    bool Callback(quint64) override { return m_calls++ == 0; }

private:
    int m_calls = 0;
};

QString VolumePath(const QString& folder, bool binary, int volume, int count)
{
    if (binary)
        return folder + QStringLiteral("/set.zip.%1").arg(volume + 1, 3, 10, QLatin1Char('0'));
    if (volume + 1 == count)
        return folder + QStringLiteral("/set.zip");
    return folder + QStringLiteral("/set.z%1").arg(volume + 1, 2, 10, QLatin1Char('0'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (size_t(1) << 20))
        return 0;
    static QTemporaryDir folder;
    if (!folder.isValid())
        return 0;
    QDir dir(folder.path());
    for (const QString& name : dir.entryList(QDir::Files))
        dir.remove(name);

    const bool binary = data[0] & 0x1;
    const bool refuse = data[0] & 0x10;
    const int count = ((data[0] >> 1) & 0x7) + 1;
    size_t at = 1;
    for (int volume = 0; volume < count; ++volume) {
        size_t length = size - at;
        if (volume + 1 < count) {
            if (size - at < 2)
                break;
            length = std::min<size_t>(size - at - 2, size_t(data[at] | (data[at + 1] << 8)));
            at += 2;
        }
        QFile file(VolumePath(folder.path(), binary, volume, count));
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data + at), qint64(length));
        at += length;
    }

    RefusingCallback callback;
    CZipArchive archive;
    if (refuse)
        archive.SetSplitCallback(&callback);
    const QString path = binary ? VolumePath(folder.path(), true, 0, count)
                                : VolumePath(folder.path(), false, count - 1, count);
    try {
        if (!archive.OpenArchive(path, ZipOpenMode::ReadOnly | (binary ? ZipOpenMode::BinarySplit : 0)))
            return 0;
        char buffer[4096];
        for (ZipIndex i = 0; i < archive.GetEntryCount() && i < 64; ++i) {
            if (!archive.OpenEntryForReading(i))
                continue;
            quint64 total = 0;
            while (const quint32 got = archive.ReadEntry(buffer, sizeof buffer)) {
                total += got;
                if (total > (quint64(1) << 24))
                    break;
            }
            archive.CloseEntryForReading(total > (quint64(1) << 24));
        }
        archive.CloseArchive();
    } catch (const CZipException&) {
        archive.CloseArchive(CZipArchive::CloseAfterException);
    }
    return 0;
}
