// Replacing a 1 MB entry in the middle of a 100 MB archive (100 entries of
// 1 MB) in place with one 4 KB longer, beside Info-ZIP's zip updating the same entry of the same
// archive (zip rewrites the archive through a temporary file). Each
// iteration starts from a fresh copy, made outside the timing.
#include "Zip/CZipAddRequest.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipMemFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kEntries = 100;
constexpr int kEntrySize = 1 << 20;

QString Root()
{
    static QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/KinetraZipEditBench-XXXXXX"));
    return folder.path();
}

QByteArray Bytes(quint32 seed)
{
    QByteArray data(kEntrySize, '\0');
    for (char& c : data) {
        seed = seed * 1664525u + 1013904223u;
        c = char(seed >> 24);
    }
    return data;
}

// The archive (stored entries named e000 ... e099) and the replacement.
const QString& Original()
{
    static const QString path = [] {
        const QString archivePath = Root() + QStringLiteral("/original.zip");
        QDir(Root()).mkpath(QStringLiteral("tree"));
        CZipArchive archive;
        archive.OpenArchive(archivePath, ZipOpenMode::Create);
        for (int i = 0; i < kEntries; ++i) {
            const QString name = QStringLiteral("e%1").arg(i, 3, 10, QLatin1Char('0'));
            QFile file(Root() + QStringLiteral("/tree/") + name);
            file.open(QIODevice::WriteOnly);
            file.write(Bytes(quint32(i)));
            file.close();
            archive.AddFileAs(file.fileName(), name, 0);
        }
        archive.CloseArchive();
        QFile replacement(Root() + QStringLiteral("/e050"));
        replacement.open(QIODevice::WriteOnly);
        // 4 KB longer than the entry it replaces: the 49 MB after it move.
        replacement.write(Bytes(4242) + Bytes(7).left(4096));
        return archivePath;
    }();
    return path;
}

QString FreshCopy()
{
    const QString copy = Root() + QStringLiteral("/work.zip");
    QFile::remove(copy);
    QFile::copy(Original(), copy);
    return copy;
}

void BM_ZipReplaceMiddleEntry(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = FreshCopy();
        state.ResumeTiming();
        CZipArchive archive;
        archive.OpenArchive(path);
        CZipAddRequest request(Root() + QStringLiteral("/e050"));
        request.entryName = QStringLiteral("e050");
        request.level = 0;
        request.replaceIndex = 50;
        if (!archive.AddEntry(request))
            state.SkipWithError("replace failed");
        archive.CloseArchive();
    }
}
BENCHMARK(BM_ZipReplaceMiddleEntry)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InfoZipUpdateMiddleEntry(benchmark::State& state)
{
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty()) {
        state.SkipWithError("zip is not installed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = FreshCopy();
        state.ResumeTiming();
        QProcess process;
        process.setWorkingDirectory(Root());
        process.start(zip, {QStringLiteral("-q0"), path, QStringLiteral("e050")});
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("zip failed");
    }
}
BENCHMARK(BM_InfoZipUpdateMiddleEntry)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
