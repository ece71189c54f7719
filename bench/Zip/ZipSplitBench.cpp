// Writing a 64 MB tree (64 files of 1 MB, half of them text that deflates,
// half noise) as a split archive of 8 MB volumes at the default level,
// beside Info-ZIP's zip -s 8m on the same tree. Each iteration starts with
// no volumes of the previous one, removed outside the timing.
#include "Zip/CZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds a tree of files once, then times packing it into volumes, with the archive layer and with
// zip as a process. Tree() hands both the same relative names in the same order, and both write to
// out.zip in the shared temporary folder. RemoveVolumes therefore has to run before each pass,
// with the timer paused, so that neither meets the other's volumes or its own earlier ones.
constexpr int kFiles = 64;
constexpr int kFileSize = 1 << 20;
// 8388608 bytes, the same as zip's 8m. The 32 noise files alone fill more than four volumes, so
// the archive is sure to be split.
constexpr quint64 kVolumeSize = 8u << 20;

QString Root()
{
    static QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/KinetraZipSplitBench-XXXXXX"));
    return folder.path();
}

QByteArray Contents(int index)
{
    QByteArray data;
    data.reserve(kFileSize);
    // Gives each file its own sequence, the same in every run; index 0 starts from 1.
    quint32 seed = quint32(index) * 2654435761u + 1;
    if (index % 2 == 0) {
        while (data.size() < kFileSize) {
            seed = seed * 1664525u + 1013904223u;
            // A number of up to five digits and a fixed ending that depends on the index. File 0
            // begins with "68748 ms; value", since its first seed is 1015568748.
            data.append(QByteArray::number(seed % 100000)).append(index % 4 ? ", sample\n" : " ms; value\n");
        }
        // The last line usually runs over the limit; cutting it keeps all files at the same size.
        data.truncate(kFileSize);
    } else {
        // resize leaves the new bytes uninitialised; the loop sets each of them.
        data.resize(kFileSize);
        for (char& c : data) {
            seed = seed * 1664525u + 1013904223u;
            c = char(seed >> 24);
        }
    }
    return data;
}

// The tree's file names, relative to the tree folder.
const QStringList& Tree()
{
    static const QStringList names = [] {
        QStringList list;
        QDir(Root()).mkpath(QStringLiteral("tree/sub"));
        for (int i = 0; i < kFiles; ++i) {
            // The first 32 files go into tree and the rest into tree/sub: file 40 is
            // tree/sub/f40.dat. Both folders get text and noise in equal parts.
            const QString name =
                QStringLiteral("%1/f%2.dat")
                    .arg(i < kFiles / 2 ? QStringLiteral("tree") : QStringLiteral("tree/sub"))
                    .arg(i, 2, 10, QLatin1Char('0'));
            QFile file(Root() + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly);
            file.write(Contents(i));
            list << name;
        }
        return list;
    }();
    return names;
}

void RemoveVolumes()
{
    QDir dir(Root());
    // Matches out.zip and its numbered volumes such as out.z01; the filter leaves folders alone.
    for (const QString& name : dir.entryList({QStringLiteral("out.*")}, QDir::Files))
        dir.remove(name);
}

void BM_ZipWriteSplitArchive(benchmark::State& state)
{
    const QStringList& tree = Tree();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveVolumes();
        state.ResumeTiming();
        CZipArchive archive;
        archive.OpenArchive(Root() + QStringLiteral("/out.zip"), ZipOpenMode::Create | ZipOpenMode::Split,
                            kVolumeSize);
        for (const QString& name : tree) {
            if (!archive.AddFileAs(Root() + QLatin1Char('/') + name, name))
                state.SkipWithError("add failed");
        }
        // Inside the timing, because the archive is complete only once it is closed.
        archive.CloseArchive();
    }
}
BENCHMARK(BM_ZipWriteSplitArchive)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InfoZipWriteSplitArchive(benchmark::State& state)
{
    // Looked up once before the loop, so the search is not part of the time.
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    if (zip.isEmpty()) {
        state.SkipWithError("zip is not installed");
        return;
    }
    const QStringList& tree = Tree();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveVolumes();
        state.ResumeTiming();
        QProcess process;
        process.setWorkingDirectory(Root());
        // The files are listed by name, relative to the working folder, so no recursion option is
        // needed.
        process.start(zip, QStringList{QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("8m"),
                                       QStringLiteral("out.zip")} +
                               tree);
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("zip failed");
    }
}
BENCHMARK(BM_InfoZipWriteSplitArchive)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
