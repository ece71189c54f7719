// A workbook of 20 runs of 100 000 samples: the run files as the writer
// makes them (EmberpadWorkbookFile's run text, then written out) beside
// std::to_chars + fwrite of the same values, and the packing of the same
// files (our archive writer, in memory into a file beside the target and
// renamed over it, nothing put on the disk) beside minizip packing the same
// bytes, in the same run. The whole export (description, run files, pages,
// archive) is timed too. Files go to a memory file system when there is one.
#include "../Documents/UnsyncedDocumentFileSystem.h"
#include "DataStore/Contracts/IDatasheetLookup.h"
#include "DataStore/Contracts/ZDatasheetLookup.h"
#include "Export/EmberpadWorkbookFile.h"
#include "Export/ExportArchiveWriter.h"
#include "Export/IExportRunSource.h"
#include "fakes/FakeZuzer.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <zip.h>

namespace {

constexpr int kRuns = 20;
constexpr int kSamples = 100000;
// Values are passed on in pieces of this size. 100 000 samples make 13 pieces: twelve full ones
// (98 304 values) and a last one of 1696.
constexpr int kBlock = 8192;

QString BenchRoot()
{
    // Static, so all targets of one process share a single folder, which QTemporaryDir deletes
    // with its contents when the program ends normally. Without a writable /dev/shm the files go
    // to the system's temporary folder and the timings may then include a real disk.
    static QTemporaryDir folder(
        (QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/KinetraExportBench-XXXXXX"));
    return folder.path();
}

QString Target(const char* name)
{
    return BenchRoot() + QLatin1Char('/') + QLatin1String(name);
}

// A sampled motion: positions to the tenth of a millimetre with a little noise.
const std::vector<QVector<ZDataValue>>& RunValues()
{
    // Built on the first call and kept for the rest of the process, so every benchmark works on
    // the same values. Callers hold references into it, and nothing may change it afterwards.
    static const std::vector<QVector<ZDataValue>> runs = [] {
        std::vector<QVector<ZDataValue>> made(kRuns);
        // A fixed seed gives the same samples in every process, which keeps timings and file sizes
        // comparable. The generator relies on quint32 wrapping modulo 2^32.
        quint32 noise = 12345;
        for (int r = 0; r < kRuns; ++r) {
            made[size_t(r)].reserve(kSamples);
            for (int i = 0; i < kSamples; ++i) {
                noise = noise * 1664525u + 1013904223u;
                // The run number shifts the phase, so the runs differ. The top byte of the noise
                // is 0 to 255 and adds at most 0.00255, which keeps positions between 0.1 and
                // about 0.903.
                const double position = 0.5 + 0.4 * std::sin(i * 0.002 + r) + double(noise >> 24) * 1e-5;
                // Rounding to four decimals keeps the printed numbers short: 0.512345 becomes
                // 5123.45, then 5123, then 0.5123. Unrounded doubles would print up to 17 digits
                // and change what the text benchmarks measure.
                made[size_t(r)].append(ZDataValue(std::round(position * 10000.0) / 10000.0));
            }
        }
        return made;
    }();
    return runs;
}

class BenchRuns : public IExportRunSource
{
public:
    explicit BenchRuns(const QUuid& measurement) : m_measurement(measurement)
    {
        // The position of an id in m_ids is also the index of its run in RunValues(); ReadValues
        // depends on that match.
        for (int r = 0; r < kRuns; ++r)
            m_ids.push_back(QUuid::createUuid());
    }
    bool ListRuns(const QUuid& measurement, std::vector<Run>& runs) override
    {
        // Cleared before the check, so a foreign measurement gives false and an empty list, not
        // leftovers of the caller.
        runs.clear();
        if (measurement != m_measurement)
            return false;
        // Run numbers start at 1 while ids and values are indexed from 0, so run 1 has the id
        // m_ids[0].
        for (int r = 0; r < kRuns; ++r)
            runs.push_back(Run{uint32_t(r + 1), m_ids[size_t(r)], 0.01});
        return true;
    }
    // Finds the run by its data set id alone and hands its values to the sink in order, before
    // returning. An unknown id returns false without calling the sink.
    bool ReadValues(const QUuid&, const QUuid& dataSetId, const ValueSink& sink) override
    {
        for (size_t r = 0; r < m_ids.size(); ++r) {
            if (m_ids[r] != dataSetId)
                continue;
            const QVector<ZDataValue>& values = RunValues()[r];
            // mid() stops at the end of the vector, so the last call, from 98 304, delivers the
            // remaining 1696 values.
            for (int start = 0; start < values.size(); start += kBlock)
                sink(values.mid(start, kBlock));
            return true;
        }
        return false;
    }

private:
    QUuid m_measurement;
    std::vector<QUuid> m_ids;
};

qint64 SampleCount()
{
    return qint64(kRuns) * kSamples;
}

void BM_RunFilesOurs(benchmark::State& state)
{
    // Makes the samples before the timed loop, so that generating them is not measured.
    RunValues();
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            QByteArray text;
            EmberpadWorkbookFile::AppendRunHeader(text);
            // One counter serves all blocks of a run and starts again at 0 for the next run;
            // declared inside the block loop it would restart at each block.
            quint64 number = 0;
            const QVector<ZDataValue>& values = RunValues()[size_t(r)];
            for (int start = 0; start < values.size(); start += kBlock)
                EmberpadWorkbookFile::AppendRunValues(text, values.mid(start, kBlock), number);
            // Each run overwrites the same file, so the folder holds one run's text, not twenty.
            FILE* out = std::fopen(QFile::encodeName(Target("ours.csv")).constData(), "wb");
            std::fwrite(text.constData(), 1, size_t(text.size()), out);
            std::fclose(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * SampleCount());
}
BENCHMARK(BM_RunFilesOurs)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RunFilesToCharsFwrite(benchmark::State& state)
{
    RunValues();
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            FILE* out = std::fopen(QFile::encodeName(Target("reference.csv")).constData(), "wb");
            std::fwrite("X,Y\r\n", 1, 5, out);
            // Room for the longest line: 20 digits of a 64-bit number, a comma, 24 characters of a
            // double and the line end make 47 bytes.
            char line[64];
            quint64 number = 0;
            for (const ZDataValue& value : RunValues()[size_t(r)]) {
                // Incremented before printing, so the first line is number 1. A third sample of
                // 0.5123 gives "3,0.5123" and the line end, 10 bytes.
                char* at = std::to_chars(line, line + sizeof line, ++number).ptr;
                *at++ = ',';
                // Without a format or precision, to_chars writes the shortest text that reads back
                // as the same double.
                at = std::to_chars(at, line + sizeof line, value.ToDouble()).ptr;
                *at++ = '\r';
                *at++ = '\n';
                std::fwrite(line, 1, size_t(at - line), out);
            }
            std::fclose(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * SampleCount());
}
BENCHMARK(BM_RunFilesToCharsFwrite)->Unit(benchmark::kMillisecond)->Iterations(5);

// The workbook's files as the writer packs them.
const std::vector<std::pair<QString, QByteArray>>& Tree()
{
    // Built once, so both packers get identical names and bytes and their times and file sizes can
    // be compared.
    static const std::vector<std::pair<QString, QByteArray>> tree = [] {
        std::vector<std::pair<QString, QByteArray>> files;
        for (int r = 0; r < kRuns; ++r) {
            QByteArray text;
            EmberpadWorkbookFile::AppendRunHeader(text);
            quint64 number = 0;
            EmberpadWorkbookFile::AppendRunValues(text, RunValues()[size_t(r)], number);
            files.emplace_back(QStringLiteral("EPUB/config/run_m2_r%1.csv").arg(r), text);
        }
        files.emplace_back(QStringLiteral("EPUB/html/page0.html"),
                           EmberpadWorkbookFile::PageMarkup().toUtf8());
        return files;
    }();
    return tree;
}

qint64 TreeBytes()
{
    // Counts the bytes before compression; both packers report their speed against this same
    // figure.
    qint64 bytes = 0;
    for (const auto& file : Tree())
        bytes += file.second.size();
    return bytes;
}

void BM_PackingOurs(benchmark::State& state)
{
    // Builds the tree ahead of the timed loop; otherwise the first pass would include formatting
    // two million samples.
    Tree();
    BenchSupport::UnsyncedFileSystem files;
    for (auto _ : state) {
        // Each pass packs a new archive over the previous target, in the order open, add, commit.
        ExportArchiveWriter archive(Target("ours.emb2"), files);
        archive.Open();
        for (const auto& file : Tree())
            archive.AddData(file.first, file.second);
        if (!archive.Commit())
            state.SkipWithError("the archive was not written");
    }
    state.SetBytesProcessed(state.iterations() * TreeBytes());
    // Size of the archive left by the last pass, in units of 10^6 bytes. Read it beside minizip's:
    // a faster packing may simply compress less.
    state.counters["file_MB"] = double(QFileInfo(Target("ours.emb2")).size()) / 1e6;
}
BENCHMARK(BM_PackingOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PackingMinizip(benchmark::State& state)
{
    Tree();
    for (auto _ : state) {
        zipFile zip = zipOpen64(QFile::encodeName(Target("minizip.emb2")).constData(), APPEND_STATUS_CREATE);
        for (const auto& file : Tree()) {
            zip_fileinfo info;
            // Zeroed because minizip reads the date and attribute fields of this struct.
            std::memset(&info, 0, sizeof info);
            // The final 0 leaves out the zip64 fields, which is enough for entries below 4 GB; a
            // run file here is under 2 MB.
            zipOpenNewFileInZip64(zip, file.first.toUtf8().constData(), &info, nullptr, 0, nullptr, 0,
                                  nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(zip, file.second.constData(), unsigned(file.second.size()));
            zipCloseFileInZip(zip);
        }
        // Writes the central directory, so it belongs inside the timed pass; without it the
        // archive has no index.
        zipClose(zip, nullptr);
    }
    state.SetBytesProcessed(state.iterations() * TreeBytes());
    state.counters["file_MB"] = double(QFileInfo(Target("minizip.emb2")).size()) / 1e6;
}
BENCHMARK(BM_PackingMinizip)->Unit(benchmark::kMillisecond)->Iterations(3);

// A position in metres.
class PositionMeasurement : public FakeMeasurement
{
public:
    using FakeMeasurement::FakeMeasurement;
    int GetDefaultUnit() const override { return 1280; }
};

// Every sensor is a motion sensor of group 9.
class MotionGroups : public ZData::IDatasheetLookup
{
public:
    QDomDocument GetIndex() override { return {}; }
    bool GetDefaultUnitTypes(int, int, int&, int&) const override { return false; }
    bool IsSensorInGroup(int, int groupId) override { return groupId == 9; }
};

// The whole export over a hardware manager of one motion sensor.
void BM_WorkbookExport(benchmark::State& state)
{
    MotionGroups groups;
    // The lookup is shared by the whole process, so the earlier one is kept and put back at the
    // end.
    ZData::IDatasheetLookup* previous = ZDatasheetLookup::Register(&groups);
    FakeZuzer zuzer;
    FakeSensor* sensor = zuzer.Connect(9000, 0.01);
    sensor->m_measurements.push_back(
        std::make_unique<PositionMeasurement>(sensor, QStringLiteral("Position")));
    // The sensor's list owns the measurement; this plain pointer holds only while that entry stays
    // in the list.
    FakeMeasurement* position = sensor->m_measurements.back().get();
    // The run source and the graph page below must use the same id, since ListRuns refuses any
    // other measurement.
    BenchRuns runs(position->GetEUID());
    BenchSupport::UnsyncedFileSystem files;
    EmberpadWorkbookFile::Sources sources;
    sources.hardware = &zuzer;
    sources.runs = &runs;
    sources.files = &files;
    for (auto _ : state) {
        EmberpadWorkbookFile writer(Target("export.emb2"), sources);
        writer.AddGraphPage(QStringLiteral("Graph 1"), 0, position->GetEUID());
        if (!writer.Write())
            state.SkipWithError("the workbook was not written");
    }
    // groups is a local object, so it must be unregistered before this function returns, or the
    // lookup would point to a dead object.
    ZDatasheetLookup::Register(previous);
    state.SetItemsProcessed(state.iterations() * SampleCount());
    state.counters["file_MB"] = double(QFileInfo(Target("export.emb2")).size()) / 1e6;
}
BENCHMARK(BM_WorkbookExport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
