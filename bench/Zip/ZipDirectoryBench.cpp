// Reading the directory of a 100 000-entry archive and listing every name:
// the archive layer's directory beside minizip walking the same file.
#include "Zip/CZipCentralDir.h"
#include "Zip/CZipFile.h"
#include "Zip/CZipFileHeader.h"
#include "Zip/CZipStorage.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <unzip.h>
#include <zlib.h>

namespace {

// Builds one large archive on first use and then times how long it takes to open it and obtain
// each entry's name, through the central directory classes and through minizip. Both benchmarks
// fetch the path before their loops, so writing the archive is not timed. Each pass opens the file
// again, adds up the name lengths so that the names are really produced, and checks the entry
// count, so a partial listing cannot pass as a fast one.
constexpr int kEntries = 100000;

// The archive, written once through the layer's own headers: document-like
// names of stored sample files of a few bytes.
const QString& ArchivePath()
{
    // Declared before the path because the lambda below writes into this folder; it is removed at
    // program exit.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/KinetraZipBench-XXXXXX"));
    static const QString path = [] {
        const QString file = folder.path() + QStringLiteral("/many.zip");
        CZipFile out;
        out.Open(file, CZipAbstractFile::ModeCreate | CZipAbstractFile::ModeReadWrite, true);
        CZipStorage storage;
        storage.Open(out, 4);
        CZipCentralDir directory(storage);
        directory.Init();
        for (int i = 0; i < kEntries; ++i) {
            // The data is the index in decimal, 1 to 5 bytes long.
            const QByteArray data = QByteArray::number(i);
            CZipFileHeader source;
            // The hex index keeps the names unique: entry 99999 becomes data/Z_0001869f_89.tmp, as
            // 99999 % 97 is 89.
            source.SetFileName(
                QStringLiteral("data/Z_%1_%2.tmp").arg(i, 8, 16, QLatin1Char('0')).arg(i % 97));
            // Method 0 stores the data unchanged, so the compressed and uncompressed sizes set
            // here are equal.
            source.SetMethod(0);
            source.SetSystemAttributes(0x20);
            source.SetModificationTime(1700000000 + i);
            source.SetLocalSizes(quint64(data.size()), quint64(data.size()));
            CZipFileHeader* header = directory.AddNewEntry(source, kZipNoEntry, 0);
            // A zip entry is its local header followed directly by its data, so the header goes
            // out before the Write. The steps from here on use the header returned by the
            // directory, not source.
            header->WriteLocal(storage);
            storage.Write(data.constData(), quint32(data.size()), false);
            header->SetCrc32(
                quint32(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()))));
            header->SetCompressedSize(quint64(data.size()));
            header->SetUncompressedSize(quint64(data.size()));
            directory.CloseNewEntry();
        }
        // The central directory follows the last entry; this is the part both benchmarks read.
        directory.Write();
        // The storage works on top of the file, so it is closed first.
        storage.Close(true, false);
        out.Close();
        return file;
    }();
    return path;
}

void BM_ZipDirectoryListNames(benchmark::State& state)
{
    const QString path = ArchivePath();
    for (auto _ : state) {
        CZipFile file;
        file.Open(path, CZipAbstractFile::ModeRead, true);
        CZipStorage storage;
        storage.Open(file, 3);
        CZipCentralDir directory(storage);
        directory.Init();
        directory.Read();
        qint64 characters = 0;
        for (ZipIndex i = 0; i < directory.GetCount(); ++i)
            characters += directory.GetAt(i)->GetFileName().size();
        benchmark::DoNotOptimize(characters);
        if (directory.GetCount() != kEntries)
            state.SkipWithError("wrong count");
        storage.Close(false, false);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ZipDirectoryListNames)->Unit(benchmark::kMillisecond);

// minizip: open, walk every central header, take each name.
void BM_MinizipListNames(benchmark::State& state)
{
    const QByteArray path = QFile::encodeName(ArchivePath());
    for (auto _ : state) {
        unzFile zip = unzOpen64(path.constData());
        if (!zip) {
            state.SkipWithError("minizip cannot open the archive");
            // Leaves before the null handle reaches the calls below.
            break;
        }
        qint64 characters = 0;
        int count = 0;
        char name[512];
        for (int result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip)) {
            unz_file_info64 info;
            // An error ends the walk early and then shows up as a wrong count.
            if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
                break;
            // Counts bytes where the other benchmark counts QString characters; the names are
            // ASCII, so the sums agree.
            characters += qint64(info.size_filename);
            ++count;
        }
        benchmark::DoNotOptimize(characters);
        if (count != kEntries)
            state.SkipWithError("wrong count");
        unzClose(zip);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_MinizipListNames)->Unit(benchmark::kMillisecond);

} // namespace
