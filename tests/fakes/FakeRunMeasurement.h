/*
 * Plays a measurement whose runs live in memory, so that code listening to or listing runs can be
 * tested without real data. The measurement owns its runs; AddRun and the lookups hand out plain
 * pointers to them. DeleteRun moves a run to a second list, which hides it from the lookups but
 * keeps those pointers valid. The lists are changed before the events are raised, so a listener
 * that asks back sees the new state. Data access returns null and the hardware answers are fixed.
 */
#pragma once

#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/ISnapshotSource.h"
#include "DataStore/Contracts/ZDataSetAddedEventArgs.h"
#include "DataStore/Contracts/ZDataSetUndeletedEventArgs.h"
#include "DataStore/DataSet/ZDataSetDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceUndeletedEventArgs.h"
#include "fakes/FakeDataInfo.h"
#include "fakes/StubDataSource.h"

#include <QList>
#include <memory>
#include <vector>

// A run of a FakeRunMeasurement: its name, data group and run number are set
// by the test.
class FakeNamedRun : public FakeDataInfo
{
public:
    QString name;
    uint32_t number = 1;
    QString GetName() const override { return name; }
    // Answers with the run's `number`; the group a run was added to is the separate `group` field,
    // and FindDataSetInfo compares both.
    uint32_t GetDataGroupNumber() const override { return number; }
};

// A measurement that lists the runs a test gives it, in the order given,
// and raises the data-set and deletion events when the test says so. A
// snapshot kind answers for snapshot sources (type 1010).
class FakeRunMeasurement : public StubDataSource<ZData::IDataMeasurement>, public ZData::ISnapshotSource
{
public:
    FakeRunMeasurement(int32_t type, const QString& measurementName, ZData::UnitType unit = 0x200)
        : StubDataSource(type, QUuid::createUuid(), 1)
    {
        m_name = measurementName;
        // Differs from the full name, so a test can tell which of the two was used: "Force"
        // becomes "Force short".
        m_shortName = measurementName + QStringLiteral(" short");
        m_unit = m_baseUnit = unit;
    }

    // ---- driving it ----
    // Appends a run; raises the data-set-added event when raise.
    FakeNamedRun* AddRun(const QString& name, int32_t group = 1, bool raise = false)
    {
        auto run = std::make_unique<FakeNamedRun>();
        run->name = name;
        run->group = group;
        // Counts the runs now listed, across all groups and without deleted ones: the first run
        // gets 1, the second 2, and if the second is deleted the next one gets 2 again.
        run->number = uint32_t(runs.size() + 1);
        // Taken before the move below, which leaves `run` empty.
        FakeNamedRun* added = run.get();
        runs.push_back(std::move(run));
        if (raise) {
            ZData::ZDataSetAddedEventArgs args(added->id, group, int32_t(added->number), added);
            DataSetAdded.Raise(*this, args);
        }
        return added;
    }
    // Takes a run out of the list (kept for undelete) and raises the deletion.
    void DeleteRun(FakeNamedRun* run, bool undoable)
    {
        for (auto it = runs.begin(); it != runs.end(); ++it) {
            if (it->get() != run)
                continue;
            // Only the owning pointer moves, not the run itself, so `run` can still be read for
            // the event below. The loop must end after the erase, because `it` is no longer valid.
            deletedRuns.push_back(std::move(*it));
            runs.erase(it);
            break;
        }
        // Raised even if the run was not in the list, so a test can also announce a deletion of a
        // run it holds itself.
        ZData::ZDataSetDeletedEventArgs args(run->id, nullptr, undoable);
        DataSetDeleted.Raise(*this, args);
    }
    // Raises the event alone: the runs stay listed, and so they do for the undeletion below.
    void RaiseSourceDeleted(bool undoable)
    {
        ZData::ZDataSourceDeletedEventArgs args(*this, undoable);
        DataSourceDeleted.Raise(*this, args);
    }
    void RaiseSourceUndeleted()
    {
        ZData::ZDataSourceUndeletedEventArgs args(*this);
        DataSourceUndeleted.Raise(*this, args);
    }
    // Joins the measurement's own id, type and unit with the data-set id of the run, which names
    // this measurement's column in that one run.
    ZDataToken RunToken(const FakeNamedRun* run) const { return ZDataToken(m_euid, run->id, m_type, m_unit); }

    std::vector<std::unique_ptr<FakeNamedRun>> runs;
    // Nothing here moves a run back; a test that plays an undelete does so itself.
    std::vector<std::unique_ptr<FakeNamedRun>> deletedRuns;
    int32_t snapshotKind = 0;

    // ---- ZData::ISnapshotSource ----
    int32_t GetSnapshotKind() const override { return snapshotKind; }

    // ---- ZData::IDataMeasurement ----
    ZData::IDataRead* GetDataRead(const QUuid&) override { return nullptr; }
    ZData::IDataRead* GetLatestDataRead(int32_t) override { return nullptr; }
    // The latest run is the last one in the list, whatever group is asked for. Deleting it makes
    // the one before it the latest; with no runs the id is null.
    QUuid GetLatestDataSetID(int32_t) const override { return runs.empty() ? QUuid() : runs.back()->id; }
    QUuid GetCurrentDataSetID() const override { return GetLatestDataSetID(1); }
    ZData::IDataEdit* GetDataEdit(const QUuid&) override { return nullptr; }
    // Searches the listed runs only, so a deleted run gives null.
    ZData::IDataInfo* GetDataSetInfo(const QUuid& id) override
    {
        for (const auto& run : runs) {
            if (run->id == id)
                return run.get();
        }
        return nullptr;
    }
    ZData::IDataInfo* FindDataSetInfo(int32_t group, int32_t number) override
    {
        for (const auto& run : runs) {
            if (run->group == group && int32_t(run->number) == number)
                return run.get();
        }
        return nullptr;
    }
    // Replaces what the caller's list held and ignores the group, as do GetDataSetIDs and
    // CountDataSets. The pointers still belong to the measurement.
    void GetDataSets(QList<ZData::IDataInfo*>& dataSets, int32_t) override
    {
        dataSets.clear();
        for (const auto& run : runs)
            dataSets.append(run.get());
    }
    void GetDataSetIDs(QList<QUuid>& ids, int32_t) const override
    {
        ids.clear();
        for (const auto& run : runs)
            ids.append(run->id);
    }
    int32_t CountDataSets(int32_t) const override { return int32_t(runs.size()); }
    ZDataAdapter* CreateDataSetAdapter(const QUuid&) override { return nullptr; }
    int32_t GetMeasurementDataType() const override { return 1; }
    int32_t GetValueType() const override { return 0; }
    bool IsHardwareReady() const override { return false; }
    double GetHardwareRate() const override { return 0.0; }
    bool GetHardwareFlag(const QUuid&) const override { return false; }
    int32_t GetDataSetValueType(const QUuid&) const override { return 0; }
    int32_t GetGroupValueType(int32_t) const override { return 0; }
    double GetResolution() const override { return 0.0; }
    bool IsSensorless() const override { return false; }
    double GetRunParameterValue(const QUuid&) const override { return 0.0; }
    // Both values are left as the caller passed them, so the returned error has to be checked
    // before they are used.
    ZData::DataError GetValueRange(ZDataValue&, ZDataValue&) const override
    {
        return ZData::DataError::UndefinedResult;
    }
    void SetDataMeasNeverPreviews(bool) override {}
    void SetDataMeasExpectsFramedData(bool) override {}
    // Adds no run and leaves the id untouched; runs come from AddRun.
    void CreateDataSet(QUuid&, const QString&, int32_t, int32_t) override {}
    bool GetPendingFlag() const override { return false; }
    void RestoreDataSetSymbols(const QMap<QUuid, ZDataSymbol>&) override {}
    void ApplyPreferredColor(quint32) override {}
};
