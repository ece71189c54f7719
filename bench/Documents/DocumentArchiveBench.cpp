// Saving and opening a document of 50 sample files of 1 MB through the
// document manager (the program's own save and open: main.xml written, the
// archive built beside the target and renamed over it; the file checked,
// unpacked beside the staging folder and put in its place), beside minizip
// packing and unpacking the same staging folder in the same run, and
// Info-ZIP's zip -6 and unzip as processes. Our save is timed with and
// without putting the file and its folder on the disk (fsync), so the
// figure beside minizip (which does not sync) compares the same work.
#include "Documents/ZAppDocument.h"
#include "Documents/ZAppDocumentManager.h"
#include "Foundation/Process/DirectoryRemoval.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "UnsyncedDocumentFileSystem.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unzip.h>
#include <vector>
#include <zip.h>

namespace {

// Times saving and opening through a small document manager of its own, against minizip and the
// Info-ZIP programs. Manager() sets up the staging folder once, and all the benchmarks work from
// it, so it has to be called before anything reads staging. The opens start from an archive saved
// by the manager, which means every reader unpacks the same file. Throughput is counted in
// uncompressed sample bytes, and the savers that report file_MB also show how large their archive
// came out.
constexpr int kFiles = 50;
// 1048576 bytes, which is 131072 doubles for each file.
constexpr int kFileSize = 1 << 20;

// A memory file system when there is one, so the figures are the code's and
// not the disk's.
QString BenchRoot()
{
    // Made on the first call and removed with its contents when the program ends; archives,
    // settings and staging are meant to live below it.
    static QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/KinetraDocumentBench-XXXXXX"));
    return folder.path();
}

QStringList SampleNames()
{
    QStringList names;
    // The index appears as eight hexadecimal digits and again in decimal: 26 gives
    // data/Z_0000001a_26.tmp.
    for (int f = 0; f < kFiles; ++f)
        names << QStringLiteral("data/Z_%1_%2.tmp").arg(f, 8, 16, QLatin1Char('0')).arg(f);
    return names;
}

// 50 files of a sampled motion (positions quantised to the millimetre, a
// little noise), written into the staging folder.
void WriteSampleFiles()
{
    // A fixed seed, so each run writes the same files and archive sizes can be compared between
    // runs.
    quint32 noise = 1;
    const QStringList names = SampleNames();
    for (int f = 0; f < kFiles; ++f) {
        std::vector<double> samples(kFileSize / sizeof(double));
        for (size_t i = 0; i < samples.size(); ++i) {
            // Relies on unsigned arithmetic wrapping at 32 bits. The top three bits are used
            // below, giving 0 to 7 thousandths of noise.
            noise = noise * 1664525u + 1013904223u;
            const double t = double(i) * 0.02;
            // The frequency factor goes from 0.5 for the first file to 0.99 for the last, so the
            // files are not copies of one another.
            const double value = 0.8 + 0.5 * std::sin(t * (0.5 + f * 0.01)) + double(noise >> 29) * 0.001;
            // Rounds to three decimals: 0.8004 becomes 800.4, then 800, then 0.8. Repeated values
            // give the compressor something to find, which pure noise would not.
            samples[i] = std::round(value * 1000.0) / 1000.0;
        }
        QFile file(GetStagingFilePath(names.at(f)));
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(double)));
    }
}

// The document: a repository element naming the 50 sample files.
class BenchDocument : public ZAppDocument
{
public:
    explicit BenchDocument(const QString& name) : ZAppDocument(name) {}
    // Builds the tree and has the base class write it as the main file. The sample files are
    // listed by name, relative to the staging folder; their contents do not pass through here.
    bool WriteDocument(QDomDocument& document) override
    {
        QDomElement root = document.createElement(QStringLiteral("Kinetra"));
        document.appendChild(root);
        QDomElement header = document.createElement(QStringLiteral("Header"));
        WriteHeader(header);
        root.appendChild(header);
        QDomElement repository = document.createElement(QStringLiteral("DataRepository"));
        root.appendChild(repository);
        for (const QString& name : SampleNames()) {
            QDomElement set = document.createElement(QStringLiteral("DataSet"));
            set.setAttribute(QStringLiteral("FileName"), name);
            repository.appendChild(set);
        }
        WriteDocumentToMainFile(document);
        return true;
    }
    // Parses the main file into the given document and does nothing more with it. False means that
    // it could not be opened or is not well-formed XML.
    bool ReadDocument(QDomDocument& document) override
    {
        QFile file(GetStagingFilePath(QStringLiteral("main.xml")));
        return file.open(QIODevice::ReadOnly) && document.setContent(&file);
    }
    void WriteHeader(QDomElement& header) override
    {
        header.setAttribute(QStringLiteral("Title"), QStringLiteral("bench"));
    }
    void ReadHeader(const QDomElement&) override {}
};

class BenchManager : public ZAppDocumentManager
{
public:
    BenchManager() : ZAppDocumentManager(false, false) { SetDocumentExtension(QStringLiteral(".kn")); }
    // Returns a document made with new; this class keeps no pointer to it.
    ZAppDocument* CreateDocumentObject(const QString& name) override { return new BenchDocument(name); }
};

// The program's manager with its staging folder holding the 50 files.
BenchManager& Manager()
{
    // Built once and never deleted, so no manager destructor runs while the program's statics are
    // being torn down.
    static BenchManager* manager = [] {
        // The data and settings paths are redirected before the manager exists, so that the paths
        // it works out fall inside the benchmark's folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(BenchRoot() + QStringLiteral("/share")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           BenchRoot() + QStringLiteral("/config"));
        SetSettingsApplicationName(QStringLiteral("KinetraBench"));
        auto* made = new BenchManager;
        // Has to come before the sample files: QFile does not create missing folders, and nothing
        // in WriteSampleFiles makes the data folder.
        made->OpenStartDocument();
        WriteSampleFiles();
        return made;
    }();
    return *manager;
}

QString Target(const char* name)
{
    return BenchRoot() + QLatin1Char('/') + QLatin1String(name);
}

void BM_DocumentSave(benchmark::State& state)
{
    BenchManager& manager = Manager();
    BenchSupport::UnsyncedFileSystem unsynced;
    const bool sync = state.range(0) != 0;
    // The argument 0 selects the file system without syncing; 1 passes null to leave the manager
    // on its own.
    manager.SetFileSystem(sync ? nullptr : &unsynced);
    for (auto _ : state)
        manager.SaveDocument(Target("ours.kn"));
    // The manager outlives this function while the unsynced file system is a local, so the pointer
    // must be taken back before returning.
    manager.SetFileSystem(nullptr);
    // 50 * 1048576 = 52428800 bytes for each save; the small main.xml is not counted.
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    state.counters["file_MB"] = double(QFileInfo(Target("ours.kn")).size()) / 1e6;
}
// Five passes for each argument. Wall time is used because waiting for the disk is the very cost
// that the fsync case adds.
BENCHMARK(BM_DocumentSave)
    ->ArgName("fsync")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Packs main.xml and then the 50 samples, the contents our own archive is built from. All 51 files
// have to be in the staging folder beforehand.
void SaveMinizip(const QString& target)
{
    zipFile zip = zipOpen64(QFile::encodeName(target).constData(), APPEND_STATUS_CREATE);
    std::vector<char> buffer(65536);
    const QStringList names = QStringList{QStringLiteral("main.xml")} + SampleNames();
    for (const QString& name : names) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        FILE* in = std::fopen(QFile::encodeName(GetStagingFilePath(name)).constData(), "rb");
        // Reads 64 KB at a time, so a sample file takes 16 rounds; a read of zero bytes ends the
        // entry.
        for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
            zipWriteInFileInZip(zip, buffer.data(), unsigned(got));
        std::fclose(in);
        zipCloseFileInZip(zip);
    }
    // Writes the archive's directory, so it has to follow the closing of the last entry.
    zipClose(zip, nullptr);
}

void BM_MinizipSave(benchmark::State& state)
{
    // Called for its effect alone: it fills the staging folder if no earlier benchmark has.
    Manager();
    for (auto _ : state)
        SaveMinizip(Target("minizip.kn"));
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    state.counters["file_MB"] = double(QFileInfo(Target("minizip.kn")).size()) / 1e6;
}
BENCHMARK(BM_MinizipSave)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DocumentOpen(benchmark::State& state)
{
    BenchManager& manager = Manager();
    // Saved outside the clock. It holds the same samples as the staging folder, so the opens leave
    // that folder fit for the benchmarks that follow.
    manager.SaveDocument(Target("open.kn"));
    for (auto _ : state)
        manager.OpenDocument(Target("open.kn"));
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
}
BENCHMARK(BM_DocumentOpen)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same work as an open: the staging folder emptied, then every entry
// unpacked into it with its CRC checked.
void BM_MinizipOpen(benchmark::State& state)
{
    BenchManager& manager = Manager();
    manager.SaveDocument(Target("open.kn"));
    const QString staging = GetExperimentStagingPath();
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        // Removes the staging folder itself, which is why the loop below creates the parent folder
        // of each entry. Unpacking puts the samples back, so later benchmarks find them again.
        RemoveDirectoryRecursively(staging);
        unzFile zip = unzOpen64(QFile::encodeName(Target("open.kn")).constData());
        // Ample for the names used here: data/Z_00000031_49.tmp has 22 characters.
        char name[512];
        for (int result = unzGoToFirstFile(zip); result == UNZ_OK; result = unzGoToNextFile(zip)) {
            unz_file_info64 info;
            unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
            const QString path = staging + QLatin1Char('/') + QString::fromUtf8(name);
            QDir().mkpath(QFileInfo(path).absolutePath());
            FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
            unzOpenCurrentFile(zip);
            // The count is signed: zero marks the end of the entry and a negative value an error,
            // and both end the loop.
            for (int got; (got = unzReadCurrentFile(zip, buffer.data(), unsigned(buffer.size()))) > 0;)
                std::fwrite(buffer.data(), 1, size_t(got), file);
            // This is where minizip compares the CRC, once the entry has been read to its end.
            unzCloseCurrentFile(zip);
            std::fclose(file);
        }
        unzClose(zip);
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
}
BENCHMARK(BM_MinizipOpen)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Runs one program to completion inside the timed loop, so finding and starting it counts too. A
// missing program, a wait of over ten minutes or a non-zero exit code marks the benchmark as
// failed.
void RunProcess(benchmark::State& state, const QString& program, const QStringList& arguments,
                const QString& folder)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        state.SkipWithError("program not installed");
        return;
    }
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(path, arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        state.SkipWithError("program failed");
}

void BM_InfoZipZipProcess(benchmark::State& state)
{
    Manager();
    const QString staging = GetExperimentStagingPath();
    for (auto _ : state) {
        // zip updates an archive that is already there, so without this the later passes would not
        // be building a new one.
        QFile::remove(Target("infozip.kn"));
        // Run from the staging folder, so the entries get relative names such as
        // data/Z_00000000_0.tmp, as in the minizip archive.
        RunProcess(state, QStringLiteral("zip"),
                   {QStringLiteral("-q6r"), Target("infozip.kn"), QStringLiteral("main.xml"),
                    QStringLiteral("data")},
                   staging);
    }
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
}
BENCHMARK(BM_InfoZipZipProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_InfoZipUnzipProcess(benchmark::State& state)
{
    BenchManager& manager = Manager();
    manager.SaveDocument(Target("open.kn"));
    const QString out = Target("unzip-out");
    QDir().mkpath(out);
    // From the second pass on the files are already there; the o in -qo makes unzip overwrite them
    // without asking.
    for (auto _ : state)
        RunProcess(state, QStringLiteral("unzip"),
                   {QStringLiteral("-qo"), Target("open.kn"), QStringLiteral("-d"), out}, BenchRoot());
    state.SetBytesProcessed(state.iterations() * qint64(kFiles) * kFileSize);
    // Done after the loop and so not timed; it frees the 50 MB, which may be sitting in memory.
    QDir(out).removeRecursively();
}
BENCHMARK(BM_InfoZipUnzipProcess)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
