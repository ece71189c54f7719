// Saving and extracting an archive of 50 files of 1 MB of sample-like data
// (deflate, level 6) through the archive layer, beside minizip on the same
// files in the same run; Info-ZIP's zip and unzip as processes on the same
// files; and bzip2 entries beside the bzip2 program.
#include "Zip/CZipArchive.h"
#include "Zip/CZipFileHeader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unzip.h>
#include <vector>
#include <zip.h>

namespace {

// Times writing and reading one set of generated sample files with the archive layer, with minizip
// and with command-line programs, all under one temporary root. The set is built on first use and
// kept until the program ends, so each benchmark triggers it before its timed loop. The extraction
// benchmarks first rewrite ours.zip through SaveOurs, so they read the same kind of archive and do
// not depend on a save benchmark having run. Throughput is counted in uncompressed bytes
// throughout, which keeps the figures comparable whatever the archive's size.
constexpr int kFiles = 50;
constexpr int kFileSize = 1 << 20;

// Where the files live: a memory file system when there is one, so the
// figures are the archive code's and not the disk's.
QString BenchRoot()
{
    // Static, so all benchmarks share one folder; its destructor removes the whole tree at program
    // exit.
    static QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/KinetraZipBench-XXXXXX"));
    return folder.path();
}

// 50 files of a sampled motion: positions in metres as doubles, quantised to
// the sensor's millimetre, with a little noise; each run a little different.
const QStringList& SampleFiles()
{
    // The lambda runs on the first call alone; later calls return the finished list without
    // touching the disk.
    static const QStringList files = [] {
        QStringList paths;
        QDir(BenchRoot()).mkpath(QStringLiteral("data"));
        // Carried on from file to file and not reset, so the noise differs between files yet is
        // the same in every run of the program.
        quint32 noise = 1;
        for (int f = 0; f < kFiles; ++f) {
            std::vector<double> samples(kFileSize / sizeof(double));
            for (size_t i = 0; i < samples.size(); ++i) {
                noise = noise * 1664525u + 1013904223u;
                const double t = double(i) * 0.02;
                // The top three bits of the noise give 0 to 7, so 0 to 7 mm are added to a sine
                // between 0.3 and 1.3. The frequency factor grows from 0.5 for file 0 to 0.99 for
                // file 49. The very first sample has sine 0 and noise 1015568748, whose top bits
                // are 1: 0.8 + 0.001 = 0.801.
                const double value = 0.8 + 0.5 * std::sin(t * (0.5 + f * 0.01)) + double(noise >> 29) * 0.001;
                samples[i] = std::round(value * 1000.0) / 1000.0;
            }
            // The index appears as eight hex digits and again in decimal: file 49 is
            // Z_00000031_49.tmp.
            const QString path =
                BenchRoot() + QStringLiteral("/data/Z_%1_%2.tmp").arg(f, 8, 16, QLatin1Char('0')).arg(f);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(reinterpret_cast<const char*>(samples.data()),
                       qint64(samples.size() * sizeof(double)));
            paths << path;
        }
        return paths;
    }();
    return files;
}

// Gives the name relative to BenchRoot, which is also what zip stores when it is run there on the
// folder "data". The archives therefore hold the files under the same names.
QString EntryName(const QString& path)
{
    return QStringLiteral("data/") + QFileInfo(path).fileName();
}

void SaveOurs(const QString& archivePath, quint16 method)
{
    CZipArchive archive;
    // Set before the first entry is added; 8 is deflate in the zip format. The level 6 given with
    // each file matches the one used for minizip and for zip.
    archive.SetCompressionMethod(method);
    archive.OpenArchive(archivePath, ZipOpenMode::Create);
    for (const QString& path : SampleFiles())
        archive.AddFileAs(path, EntryName(path), 6);
    archive.CloseArchive();
}

void BM_ZipSaveDeflate(benchmark::State& state)
{
    const QString archive = BenchRoot() + QStringLiteral("/ours.zip");
    // Generates the files now, so that the first timed pass does not pay for it.
    SampleFiles();
    for (auto _ : state)
        SaveOurs(archive, 8);
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    // Read after the loop, so it describes the last pass. The unit is 10^6 bytes, in which the
    // input is 52.4 MB.
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / 1e6;
}
// Wall-clock time counts the file access too, and lets these figures stand beside those of the
// child processes, whose work does not show in this thread's CPU time.
BENCHMARK(BM_ZipSaveDeflate)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void SaveMinizip(const QByteArray& archivePath)
{
    zipFile zip = zipOpen64(archivePath.constData(), APPEND_STATUS_CREATE);
    std::vector<char> buffer(65536);
    for (const QString& path : SampleFiles()) {
        zip_fileinfo info;
        // Zeroed, so no date or attributes are passed on; uninitialised fields would end up in the
        // headers.
        std::memset(&info, 0, sizeof info);
        const QByteArray name = EntryName(path).toUtf8();
        // The final 0 turns off the zip64 form of the entry, which is enough for files below 4 GB.
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6,
                              0);
        FILE* in = std::fopen(QFile::encodeName(path).constData(), "rb");
        // fread returns 0 at the end of the file; a 1 MB file takes 16 blocks of 65536 bytes.
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
            zipWriteInFileInZip(zip, buffer.data(), unsigned(got));
        std::fclose(in);
        // Flushes the deflate stream and completes the entry's CRC and sizes, so it has to follow
        // the last block.
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

void BM_MinizipSaveDeflate(benchmark::State& state)
{
    // minizip takes a narrow path, hence the file system encoding here and the decoding back for
    // QFileInfo below.
    const QByteArray archive = QFile::encodeName(BenchRoot() + QStringLiteral("/minizip.zip"));
    SampleFiles();
    for (auto _ : state)
        SaveMinizip(archive);
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    state.counters["archive_MB"] = double(QFileInfo(QFile::decodeName(archive)).size()) / 1e6;
}
BENCHMARK(BM_MinizipSaveDeflate)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ZipExtract(benchmark::State& state)
{
    const QString archivePath = BenchRoot() + QStringLiteral("/ours.zip");
    SaveOurs(archivePath, 8);
    const QString out = BenchRoot() + QStringLiteral("/out-ours");
    for (auto _ : state) {
        CZipArchive archive;
        // Opened anew in each pass, so reading the directory is part of the time, as unzOpen64 is
        // for minizip.
        archive.OpenArchive(archivePath, ZipOpenMode::ReadOnly);
        for (ZipIndex i = 0; i < archive.GetEntryCount(); ++i)
            archive.ExtractEntry(i, out);
        archive.CloseArchive();
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    // Later passes write over the files of the first; the folder goes once the timing is over.
    QDir(out).removeRecursively();
}
BENCHMARK(BM_ZipExtract)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MinizipExtract(benchmark::State& state)
{
    const QString archivePath = BenchRoot() + QStringLiteral("/ours.zip");
    SaveOurs(archivePath, 8);
    const QString out = BenchRoot() + QStringLiteral("/out-minizip");
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        unzFile zip = unzOpen64(QFile::encodeName(archivePath).constData());
        char name[512];
        for (int result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip)) {
            unz_file_info64 info;
            unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
            const QString path = out + QLatin1Char('/') + QString::fromUtf8(name);
            // minizip creates no folders, so "data" must exist before fopen; repeating this for
            // later entries changes nothing.
            QDir().mkpath(QFileInfo(path).absolutePath());
            FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
            unzOpenCurrentFile(zip);
            // Zero marks the end of the entry and a negative result an error; both end the loop.
            for (int got; (got = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0;)
                std::fwrite(buffer.data(), 1, size_t(got), file);
            unzCloseCurrentFile(zip); // checks the CRC
            std::fclose(file);
        }
        unzClose(zip);
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    QDir(out).removeRecursively();
}
BENCHMARK(BM_MinizipExtract)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// An outside program on the same files, timed as a process.
void RunProcess(benchmark::State& state, const QString& program, const QStringList& arguments,
                const QString& folder)
{
    // The search of the PATH runs inside the caller's timed loop and is part of the figure.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        // An absent program marks the benchmark as skipped with this message instead of ending the
        // whole run.
        state.SkipWithError("program not installed");
        return;
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    // bzip2 -c sends its compressed data to standard output, which would otherwise pile up in
    // QProcess's buffer.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(path, arguments);
    // Waits up to ten minutes; a program that did not start, ran out of time or returned a
    // non-zero code counts as failed.
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        state.SkipWithError("program failed");
}

void BM_InfoZipZipProcess(benchmark::State& state)
{
    SampleFiles();
    const QString archive = BenchRoot() + QStringLiteral("/infozip.zip");
    for (auto _ : state) {
        // zip updates an archive that already exists, so without this later passes would measure
        // an update and not a creation.
        QFile::remove(archive);
        RunProcess(state, QStringLiteral("zip"), {QStringLiteral("-q6r"), archive, QStringLiteral("data")},
                   BenchRoot());
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
}
BENCHMARK(BM_InfoZipZipProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InfoZipUnzipProcess(benchmark::State& state)
{
    const QString archive = BenchRoot() + QStringLiteral("/ours.zip");
    SaveOurs(archive, 8);
    const QString out = BenchRoot() + QStringLiteral("/out-unzip");
    // -o below makes unzip overwrite without asking; from the second pass on the files are already
    // there and it would stop to prompt.
    QDir().mkpath(out);
    for (auto _ : state)
        RunProcess(state, QStringLiteral("unzip"),
                   {QStringLiteral("-qo"), archive, QStringLiteral("-d"), out}, BenchRoot());
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    QDir(out).removeRecursively();
}
BENCHMARK(BM_InfoZipUnzipProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// bzip2 entries at the default level (block size 6) beside the bzip2
// program compressing the same files with -6 into one output.
void BM_ZipSaveBzip2(benchmark::State& state)
{
    const QString archive = BenchRoot() + QStringLiteral("/ours-bzip2.zip");
    SampleFiles();
    for (auto _ : state) {
        CZipArchive zip;
        // Method 12 is bzip2 in the zip format; the -1 passed with each file leaves the level at
        // the default.
        zip.SetCompressionMethod(12);
        zip.OpenArchive(archive, ZipOpenMode::Create);
        for (const QString& path : SampleFiles())
            zip.AddFileAs(path, EntryName(path), -1);
        zip.CloseArchive();
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / 1e6;
}
BENCHMARK(BM_ZipSaveBzip2)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Bzip2Process(benchmark::State& state)
{
    // -c also keeps the inputs: without it bzip2 would replace each sample file by a .bz2 and the
    // next pass would find nothing to read.
    QStringList arguments = {QStringLiteral("-6"), QStringLiteral("-c")};
    for (const QString& path : SampleFiles())
        arguments << path;
    for (auto _ : state)
        RunProcess(state, QStringLiteral("bzip2"), arguments, BenchRoot());
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
}
BENCHMARK(BM_Bzip2Process)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
