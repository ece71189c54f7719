/*
 * Gives the export tests both ends of an export: fakes that feed it and helpers that read its
 * result back from disk. Measurements, groups and runs are plain data that a test fills in before
 * the writer asks for them through its interfaces. File access goes to the real file system, and
 * the fields of FaultyFiles decide where it fails, so what remains on disk afterwards is real.
 * Reading helpers turn problems such as a missing entry or a damaged archive into test failures
 * and return empty results, which lets the calling test go on.
 */
#pragma once

// Shared pieces of the export tests: the archive read back through our zip
// layer, a hardware manager of sensors whose measurements the test sets up,
// datasheet groups, recorded runs, a progress recorder and a file system
// with failures where the test puts them.

#include "DataStore/Contracts/IDatasheetLookup.h"
#include "Documents/IDocumentFileSystem.h"
#include "Documents/ZDocumentFileSystem.h"
#include "Export/IExportRunSource.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressCancelException.h"
#include "Foundation/Process/ProgressCounter.h"
#include "Zip/CZipAbstractFile.h"
#include "Zip/CZipArchive.h"
#include "Zip/CZipException.h"
#include "Zip/CZipFileHeader.h"
#include "fakes/FakeZuzer.h"
#include "fakes/ForwardingZipFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QMap>
#include <QSet>

#include <cerrno>
#include <gtest/gtest.h>
#include <map>

namespace ExportTests {

struct ArchiveEntry
{
    QString name;
    QByteArray data;
    // The raw number from the entry header, for example 8 for Deflate.
    quint16 method = 0;
};

// Every entry of the archive in directory order, read and CRC-checked by
// our zip layer; empty when it does not open.
inline std::vector<ArchiveEntry> ReadArchive(const QString& path)
{
    std::vector<ArchiveEntry> entries;
    CZipArchive zip;
    try {
        if (!zip.OpenArchive(path, ZipOpenMode::ReadOnly))
            return {};
        for (ZipIndex i = 0; i < zip.GetEntryCount(); ++i) {
            ArchiveEntry entry;
            CZipFileHeader* header = zip.GetEntryHeader(i);
            entry.name = header->GetFileName();
            entry.method = header->GetMethod();
            EXPECT_TRUE(zip.OpenEntryForReading(i));
            char buffer[4096];
            // Reads in pieces until a read gives 0, so an entry may be longer than the buffer.
            while (const quint32 read = zip.ReadEntry(buffer, sizeof(buffer)))
                entry.data.append(buffer, int(read));
            EXPECT_EQ(zip.CloseEntryForReading(), 1) << entry.name.toStdString();
            entries.push_back(entry);
        }
        zip.CloseArchive();
    } catch (const CZipException& e) {
        // The exception ends here as a test failure. Entries read before it are dropped, so a
        // caller does not mistake half an archive for a whole one.
        ADD_FAILURE() << "archive " << path.toStdString() << ": " << e.what();
        // Closing can throw again on a broken archive. That is swallowed because the failure is
        // already recorded, and the empty result still has to be returned.
        try {
            zip.CloseArchive(CZipArchive::CloseAfterException);
        } catch (...) {
        }
        return {};
    }
    return entries;
}

inline QStringList EntryNames(const std::vector<ArchiveEntry>& entries)
{
    QStringList names;
    for (const ArchiveEntry& entry : entries)
        names << entry.name;
    return names;
}

// Returns the bytes by value, so the list may be a temporary, as when the result of an export is
// passed straight in. A missing entry fails the test, which tells it from an entry that is empty.
inline QByteArray EntryData(const std::vector<ArchiveEntry>& entries, const QString& name)
{
    for (const ArchiveEntry& entry : entries) {
        if (entry.name == name)
            return entry.data;
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// Empty bytes mean an empty file or one that could not be opened. A test that must know the
// difference has to check the size or the folder.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing cuts an existing file to nothing first, so old contents do not remain behind
// shorter new ones.
inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A hardware measurement whose datasheet values the test sets.
class UnitMeasurement : public FakeMeasurement
{
public:
    UnitMeasurement(Zuzer::ISensor* sensor, const QString& name, int unit)
        : FakeMeasurement(sensor, name), unit(unit)
    {
    }
    // The getters read the fields at the time of the call, so a test may change a value after
    // adding the measurement and the next export sees it.
    int GetDefaultUnit() const override { return unit; }
    int GetID() const override { return id; }
    int GetMeasType() const override { return genericId; }
    double GetMinimum() const override { return minimum; }
    double GetMaximum() const override { return maximum; }
    double GetTypicalMin() const override { return typicalMinimum; }
    double GetTypicalMax() const override { return typicalMaximum; }
    double GetPrecision() const override { return precision; }
    double GetAccuracy() const override { return accuracy; }

    // A unit code, which the export maps to an id; 1025, for example, comes out as 769.
    int unit;
    int id = 1;
    int genericId = 3;
    double minimum = 0.0;
    double maximum = 10.0;
    double typicalMinimum = 0.0;
    double typicalMaximum = 5.0;
    double precision = 2.0;
    double accuracy = 0.01;
};

// The sensor takes ownership. The returned pointer stays good while the sensor keeps the
// measurement, because a growing list moves the unique_ptr and not the object.
inline UnitMeasurement* AddUnitMeasurement(FakeSensor& sensor, const QString& name, int unit)
{
    auto measurement = std::make_unique<UnitMeasurement>(&sensor, name, unit);
    UnitMeasurement* added = measurement.get();
    sensor.m_measurements.push_back(std::move(measurement));
    return added;
}

// Sensor groups by sensor id.
class GroupLookup : public ZData::IDatasheetLookup
{
public:
    QDomDocument GetIndex() override { return {}; }
    bool GetDefaultUnitTypes(int, int, int&, int&) const override { return false; }
    // An id that was not set counts as group 0, so such a sensor is in none of the groups with
    // another number.
    bool IsSensorInGroup(int sensorId, int groupId) override { return groups.value(sensorId) == groupId; }

    QMap<int, int> groups;
};

// Runs of measurements as the test records them; an empty optional value is
// an empty sample.
class RecordedRuns : public IExportRunSource
{
public:
    struct RecordedRun
    {
        Run run;
        QVector<ZDataValue> values;
    };

    // Each call makes a new data set id, so two runs with the same number stay apart. A period of
    // 0 means that the run has none of its own.
    QUuid Add(const QUuid& measurement, uint32_t number, const std::vector<double>& values,
              double period = 0.0)
    {
        RecordedRun recorded;
        recorded.run.number = number;
        recorded.run.dataSetId = QUuid::createUuid();
        recorded.run.period = period;
        for (double v : values)
            recorded.values.append(ZDataValue(v));
        m_runs[measurement].push_back(recorded);
        return recorded.run.dataSetId;
    }
    // Extends the last run of the measurement and needs an earlier Add for it, since back() on an
    // empty list is undefined.
    void AddEmptySample(const QUuid& measurement) { m_runs[measurement].back().values.append(ZDataValue()); }

    bool ListRuns(const QUuid& measurement, std::vector<Run>& runs) override
    {
        // Cleared first, so a false result leaves no runs from an earlier question in the list.
        runs.clear();
        auto found = m_runs.find(measurement);
        if (found == m_runs.end())
            return false;
        for (const RecordedRun& recorded : found->second)
            runs.push_back(recorded.run);
        return true;
    }
    bool ReadValues(const QUuid& measurement, const QUuid& dataSetId, const ValueSink& sink) override
    {
        for (const RecordedRun& recorded : m_runs[measurement]) {
            if (recorded.run.dataSetId != dataSetId)
                continue;
            // Two blocks, as a long run comes.
            const int half = recorded.values.size() / 2;
            // Three values come as one and then two. With a single value the first block is empty,
            // and an empty run gives two empty blocks, so the receiver must accept those and go on
            // counting samples from one block to the next.
            sink(recorded.values.mid(0, half));
            sink(recorded.values.mid(half));
            return true;
        }
        return false;
    }

private:
    std::map<QUuid, std::vector<RecordedRun>> m_runs;
};

// Records the progress calls; cancels at a chosen step.
class ProgressRecorder : public IWorkspace
{
public:
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}
    void BeginProgressTask(const ProgressCounter& counter) override
    {
        calls << QStringLiteral("begin %1").arg(counter.total);
    }
    void EndProgressTask(const ProgressCounter&) override { calls << QStringLiteral("end"); }
    void ProgressStepDone(const ProgressCounter&) override
    {
        // Counts the steps over the life of the recorder and does not start again with a new task.
        // With cancelAtStep at -1 the count never matches and nothing is thrown.
        ++steps;
        if (steps == cancelAtStep)
            throw ProgressCancelException();
    }
    void ShowProgress(bool, const QString&, const QString&) override {}
    void CloseProgress() override {}
    void NewDocumentCreated() override {}
    void PrepareForReset() override {}
    void ResetDone() override {}

    QStringList calls;
    int steps = 0;
    int cancelAtStep = -1;
};

// A file that raises a full disk once its writes are used up.
class FullDiskFile : public ForwardingZipFile
{
public:
    // The count is held by reference, so the files made by one FaultyFiles share it, and that
    // object must outlive them.
    FullDiskFile(std::unique_ptr<CZipAbstractFile> file, int& writesLeft)
        : ForwardingZipFile(std::move(file)), m_writesLeft(writesLeft)
    {
    }
    void Write(const void* buffer, quint32 count) override
    {
        // At 0 the test lowers the count to -1 and throws, so one write fails and later ones pass.
        // With 2 set, two writes succeed and the third fails. A negative count is left alone.
        if (m_writesLeft >= 0 && m_writesLeft-- == 0)
            CZipException::Throw(ENOSPC, GetWrapped().GetFilePath());
        ForwardingZipFile::Write(buffer, count);
    }

private:
    int& m_writesLeft;
};

// The real file system with a refused creation, a full disk or a failed
// rename where the test asks for it (root ignores permissions).
class FaultyFiles : public IDocumentFileSystem
{
public:
    std::unique_ptr<CZipAbstractFile> CreateNewFile(const QString& path) override
    {
        // Recorded before a refusal, so the list holds attempts and not only files that came to
        // exist.
        created << path;
        // Thrown before the real file system is called, so a refused creation leaves nothing on
        // disk.
        if (createError)
            CZipException::Throw(createError, path);
        return std::make_unique<FullDiskFile>(ZDocumentFileSystem::Instance().CreateNewFile(path),
                                              writesLeft);
    }
    int Replace(const QString& from, const QString& to) override
    {
        // A planned error is returned as a code, not thrown, and no rename is tried. The source
        // file stays where it is, and the caller has to remove it.
        return replaceError ? replaceError : ZDocumentFileSystem::Instance().Replace(from, to);
    }
    int SyncFolder(const QString& folder) override
    {
        return ZDocumentFileSystem::Instance().SyncFolder(folder);
    }
    // Passed on unchanged, so a test can see on the real disk whether the writer cleaned up.
    bool RemoveFile(const QString& path) override { return ZDocumentFileSystem::Instance().RemoveFile(path); }
    int GetPermissions(const QString& path) override
    {
        return ZDocumentFileSystem::Instance().GetPermissions(path);
    }
    int SetPermissions(const QString& path, int permissions) override
    {
        return ZDocumentFileSystem::Instance().SetPermissions(path, permissions);
    }
    bool IsReadOnly(const QString& path) override { return ZDocumentFileSystem::Instance().IsReadOnly(path); }

    QStringList created;
    int createError = 0;
    // Negative for no limit, 0 to fail at the next write, otherwise the number of writes that
    // still succeed.
    int writesLeft = -1;
    int replaceError = 0;
};

// The folder's entries, hidden ones included.
inline QStringList FolderEntries(const QString& folder)
{
    // Sorted by name so that a test can compare the whole list. Hidden entries count too, or a
    // temporary file with a leading dot would go unseen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace ExportTests
