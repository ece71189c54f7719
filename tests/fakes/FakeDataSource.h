/*
 * Stands in for any kind of data source the repository can create, with one object answering
 * through all the source interfaces at once. The factory creators registered by the scoped helper
 * build these objects, and the measurement and recording sides then work on the same two lists of
 * owned data sets, live and deleted. Many calls do nothing but append a line to a shared log, so
 * tests can check both that a call came and in what order. Sources write to that log even while
 * being destroyed, so the log has to outlive them.
 */
#pragma once

#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Contracts/IDataTimer.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/IRepositoryMeasurement.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/IUserEnteredDataMeasurement.h"
#include "DataStore/Contracts/IVideoAnalysisMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "fakes/StubDataSource.h"

#include <QDomElement>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// A data source of any kind, as the repository's creators build it: the long,
// short and measurement names are the one name text (a sensor column adds
// " (sensor)" to its long name while it shows its sensor name), the run side
// holds whatever data sets a test hands it, and every call the repository
// makes is recorded in a shared log.
class FakeDataSource : public StubDataSource<ZData::IDataMeasurement>,
                       public ZData::IRepositoryMeasurement,
                       public ZData::IIndependentMeasurement,
                       public ZData::ISensorMeasurement,
                       public ZData::ISingleValueDataSource,
                       public ZData::IUserEnteredDataMeasurement,
                       public ZData::IDataTimer,
                       public ZData::IVideoAnalysisMeasurement,
                       public ZData::ICommonCalculationSource
{
public:
    // The settings are positional and their meaning depends on the type, so only the four types
    // tested below read them. For other types, or when the list is too short, the member defaults
    // stand: user defined, a null real id and no owner bundle.
    FakeDataSource(int32_t type, const ZDataSourceFactory::Args& args, QStringList* log)
        : StubDataSource(type, args.euid, 0xFFF), m_settings(args.settings), m_log(log)
    {
        if (type == 100 && !args.settings.isEmpty())
            m_userDefined = args.settings.value(0).toBool();
        if (type == 1000 && !args.settings.isEmpty())
            m_realEuid = args.settings.value(0).toUuid();
        // The bundle sits at index 2 here, so at least three settings are needed; type 1012
        // carries it at index 0. It is kept as a bare pointer and only ever compared with null in
        // this class.
        if (type == 1002 && args.settings.size() > 2)
            m_ownerBundle = args.settings.value(2).value<void*>();
        if (type == 1012 && !args.settings.isEmpty())
            m_ownerBundle = args.settings.value(0).value<void*>();
    }
    ~FakeDataSource() override
    {
        // Runs first in the destructor, while the fields and data sets still exist, so the
        // callback can look at them. Anything it logs comes before the "destroyed" line.
        if (onDestroyed)
            onDestroyed();
        Log(QStringLiteral("destroyed ") + m_name);
    }

    // Names: one text for the long, short and measurement names.
    QString GetDisplayLongName() const override
    {
        // With the name "Force" and the sensor name "Probe" this gives "Force (Probe)" while the
        // qualifier is on, and "Force" otherwise. The short names never carry the qualifier.
        return m_sensorQualifier ? m_name + QStringLiteral(" (") + m_sensorName + QStringLiteral(")")
                                 : m_name;
    }
    QString GetShortName() const override { return m_name; }
    QString GetDisplayShortName() const override { return m_name; }
    void SetShortName(const QString& name) override { m_shortName = name; }
    bool IsLongName(const QString& name) const override
    {
        // While the qualifier is on, both the bare and the qualified text match; while it is off,
        // only the bare name does. IsShortName uses the same test, so it accepts the qualified
        // text too.
        return name == m_name || (m_sensorQualifier && name == GetDisplayLongName());
    }
    bool IsShortName(const QString& name) const override { return IsLongName(name); }
    void SetCustomUnit(const QString& text, bool raise, int32_t flag) override
    {
        StubDataSource::SetCustomUnit(text, raise, flag);
        Log(QStringLiteral("custom unit ") + text);
    }
    void AddRelationship(int32_t type, int32_t kind, const QUuid& euid) override
    {
        Log(QStringLiteral("relationship %1 %2 ").arg(type).arg(kind) + euid.toString());
    }
    void RaiseDataSourceDeleted(ZData::ZDataSourceDeletedEventArgs& args) override
    {
        // Logged before the base class raises the event, so this line precedes any that handlers
        // add in response. The " kept" suffix appears only when the deletion can be undone.
        Log(QStringLiteral("own deleted ") + m_name +
            (args.GetCanUndelete() ? QStringLiteral(" kept") : QString()));
        StubDataSource::RaiseDataSourceDeleted(args);
    }
    void RaiseDataSourceUndeleted(ZData::ZDataSourceUndeletedEventArgs& args) override
    {
        Log(QStringLiteral("own undeleted ") + m_name);
        StubDataSource::RaiseDataSourceUndeleted(args);
    }
    bool GetDataSetCreationFollowsRuns() const override
    {
        // An explicit choice by the test wins, even when it is false; only an unset optional falls
        // back to m_tracksRuns.
        return m_takesPartInCollection.value_or(m_tracksRuns);
    }

    void Save(QDomElement& element) override
    {
        // Writes the source's own fields only. Data sets are left out, although Load accepts them
        // as children, so a save and load round trip does not carry the runs.
        element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
        element.setAttribute(QStringLiteral("LongName"), m_name);
        WriteIntAttribute(element, QStringLiteral("DefinitionId"), m_definitionId);
        WriteBoolAttribute(element, QStringLiteral("UserDefined"), m_userDefined);
        // Left out for a null id. Load assigns m_realEuid whether or not the attribute is there,
        // so an id taken from the constructor's settings does not outlast a Load.
        if (!m_realEuid.isNull())
            element.setAttribute(QStringLiteral("RealEUID"), m_realEuid.toString());
        WriteDoubleAttribute(element, QStringLiteral("Value"), m_value.GetRawValue());
        Log(QStringLiteral("saved ") + m_name);
    }
    void Load(const QDomElement& element) override
    {
        m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
        m_name = element.attribute(QStringLiteral("LongName"));
        qint32 id = 0;
        // Read into a local first, so m_definitionId keeps its present value when the read reports
        // failure. The value attribute below is handled the same way.
        if (ReadIntAttribute(element, QStringLiteral("DefinitionId"), id))
            m_definitionId = id;
        ReadBoolAttribute(element, QStringLiteral("UserDefined"), m_userDefined);
        m_realEuid = QUuid(element.attribute(QStringLiteral("RealEUID")));
        double value = 0;
        if (ReadDoubleAttribute(element, QStringLiteral("Value"), value))
            m_value = ZDataValue(value);
        // Runs saved as "DataSet" children load as real data sets.
        const QDomElement firstRun = element.firstChildElement(QStringLiteral("DataSet"));
        // Data sets a test added beforehand are dropped only if the element brings at least one of
        // its own. Clearing destroys them, so pointers obtained earlier from GetDataSet must not
        // be used after such a Load.
        if (!firstRun.isNull())
            m_dataSets.clear();
        for (QDomElement run = firstRun; !run.isNull();
             run = run.nextSiblingElement(QStringLiteral("DataSet"))) {
            // Built without an owner, so a loaded data set is not tied to this source through its
            // constructor.
            auto dataSet = std::make_unique<ZDataSet>(nullptr);
            dataSet->Load(run);
            m_dataSets.push_back(std::move(dataSet));
        }
        // Logged last so that the line carries the name just read, not the one the source had
        // before.
        Log(QStringLiteral("loaded ") + m_name);
    }

    // Measurement side: the data sets a test hands it, listed by data group
    // and run number.
    ZData::IDataRead* GetDataRead(const QUuid& id) override { return GetDataSet(id); }
    ZData::IDataRead* GetLatestDataRead(int32_t group) override
    {
        return GetDataSet(GetLatestDataSetID(group));
    }
    QUuid GetLatestDataSetID(int32_t group) const override
    {
        // Picks the highest run number within the group: runs stored as 1, 3, 2 give run 3. The
        // strict comparison keeps the first stored on a tie, and a group without data sets yields
        // a null id.
        const ZDataSet* latest = nullptr;
        for (const auto& dataSet : m_dataSets) {
            if (dataSet->GetDataGroup() == group &&
                (!latest || dataSet->GetDataGroupNumber() > latest->GetDataGroupNumber()))
                latest = dataSet.get();
        }
        return latest ? latest->GetDataSetID() : QUuid();
    }
    // "Current" means the latest run of this source's own data group, so it moves on as soon as a
    // higher run is added and does not depend on whether recording is under way.
    QUuid GetCurrentDataSetID() const override { return GetLatestDataSetID(m_dataGroup); }
    ZData::IDataEdit* GetDataEdit(const QUuid&) override { return nullptr; }
    ZData::IDataInfo* GetDataSetInfo(const QUuid& id) override { return GetDataSet(id); }
    ZData::IDataInfo* FindDataSetInfo(int32_t group, int32_t number) override
    {
        return FindDataSet(group, number);
    }
    void GetDataSets(QList<ZData::IDataInfo*>& dataSets, int32_t flags) override
    {
        // Goes through the id list so that both listings share one order. Each id is then looked
        // up again, so if two data sets had the same id, the first stored would appear twice.
        QList<QUuid> ids;
        GetDataSetIDs(ids, flags);
        dataSets.clear();
        for (const QUuid& id : ids)
            dataSets.append(GetDataSet(id));
    }
    void GetDataSetIDs(QList<QUuid>& ids, int32_t) const override
    {
        // The map sorts by group, then by run number, whatever the storage order: (2,1), (1,2),
        // (1,1) come out as (1,1), (1,2), (2,1). Data sets sharing a group and number stay in the
        // order they were stored. The flags are ignored, and deleted data sets are not listed.
        std::map<std::pair<int32_t, uint32_t>, QList<QUuid>> ordered;
        for (const auto& dataSet : m_dataSets)
            ordered[{dataSet->GetDataGroup(), dataSet->GetDataGroupNumber()}].append(dataSet->GetDataSetID());
        ids.clear();
        for (const auto& entry : ordered)
            ids.append(entry.second);
    }
    // Counts the live list regardless of the flags, which agrees with the number of ids
    // GetDataSetIDs returns.
    int32_t CountDataSets(int32_t) const override { return static_cast<int32_t>(m_dataSets.size()); }
    ZDataAdapter* CreateDataSetAdapter(const QUuid&) override { return nullptr; }
    int32_t GetMeasurementDataType() const override { return 0; }
    int32_t GetValueType() const override { return 0; }
    bool IsHardwareReady() const override { return false; }
    double GetHardwareRate() const override { return 0.0; }
    bool GetHardwareFlag(const QUuid&) const override { return false; }
    int32_t GetDataSetValueType(const QUuid&) const override { return 0; }
    int32_t GetGroupValueType(int32_t) const override { return 0; }
    double GetResolution() const override { return 0.0; }
    bool IsSensorless() const override { return false; }
    double GetRunParameterValue(const QUuid&) const override { return 0.0; }
    // Reports that there is no range and leaves both output values untouched, so a caller has to
    // look at the result before using them.
    ZData::DataError GetValueRange(ZDataValue&, ZDataValue&) const override
    {
        return ZData::DataError::UndefinedResult;
    }
    void SetDataMeasNeverPreviews(bool) override {}
    void SetDataMeasExpectsFramedData(bool) override {}
    void CreateDataSet(QUuid&, const QString&, int32_t, int32_t) override {}
    bool GetPendingFlag() const override { return false; }
    void RestoreDataSetSymbols(const QMap<QUuid, ZDataSymbol>&) override {}
    void ApplyPreferredColor(quint32 color) override { m_preferredColor = color; }
    bool GetDataSetsTrackRuns() const override { return m_tracksRuns; }

    // Recording side: every call logged as "<call> <name>[ detail]".
    ZDataSet* GetDataSet(const QUuid& id) const override
    {
        // Searches only the live list; a deleted but kept data set is found through
        // GetDeletedDataSet instead. The source keeps ownership, so the pointer is good only until
        // the data set is destroyed.
        for (const auto& dataSet : m_dataSets) {
            if (dataSet->GetDataSetID() == id)
                return dataSet.get();
        }
        return nullptr;
    }
    ZDataSet* FindDataSet(int32_t group, int32_t number) const override
    {
        for (const auto& dataSet : m_dataSets) {
            // The run number is cast to int so that it is compared as signed with the caller's
            // number.
            if (dataSet->GetDataGroup() == group && int(dataSet->GetDataGroupNumber()) == number)
                return dataSet.get();
        }
        return nullptr;
    }
    ZDataSet* GetDeletedDataSet(const QUuid& id) const override
    {
        for (const auto& dataSet : m_deletedDataSets) {
            if (dataSet->GetDataSetID() == id)
                return dataSet.get();
        }
        return nullptr;
    }
    void DeleteDataSet(const QUuid& id, bool keep, int32_t reason) override
    {
        // Logged before the search, so a request with an unknown id still leaves a line although
        // nothing is deleted.
        Log(QStringLiteral("delete data set %1 keep %2 reason %3").arg(m_name).arg(keep).arg(reason));
        for (auto it = m_dataSets.begin(); it != m_dataSets.end(); ++it) {
            if ((*it)->GetDataSetID() != id)
                continue;
            // Moving the pointer out leaves an empty slot, which the erase below removes. Without
            // keep, that same erase destroys the data set, and UndeleteDataSet can no longer bring
            // it back.
            if (keep)
                m_deletedDataSets.push_back(std::move(*it));
            m_dataSets.erase(it);
            // Must leave the loop here, because erasing has invalidated the iterator. At most one
            // data set goes per call.
            return;
        }
    }
    void UndeleteDataSet(const QUuid& id) override
    {
        Log(QStringLiteral("undelete data set ") + m_name);
        for (auto it = m_deletedDataSets.begin(); it != m_deletedDataSets.end(); ++it) {
            if ((*it)->GetDataSetID() == id) {
                // Moved before the erase, which would otherwise destroy it. It rejoins at the end,
                // not in its old place; the id listing is unaffected, since it sorts by group and
                // run number.
                m_dataSets.push_back(std::move(*it));
                m_deletedDataSets.erase(it);
                return;
            }
        }
    }
    void DeferDataSetEvents() override { Log(QStringLiteral("defer ") + m_name); }
    void FlushDataSetEvents() override { Log(QStringLiteral("flush ") + m_name); }
    ZData::IDataControl* GetDataControl() override { return nullptr; }
    int32_t BeginRecording(const QUuid& runId, int32_t group, int32_t number, int32_t mode, double start,
                           bool startSet, double stop, bool live) override
    {
        m_lastRunId = runId;
        m_lastStop = stop;
        // Flags print as 1 or 0, and the flag after the start value is startSet: "begin Force
        // group 1 run 2 mode 3 start 0.5 1 live 0". The run id and stop value are not in the line;
        // tests read them from m_lastRunId and m_lastStop.
        Log(QStringLiteral("begin %1 group %2 run %3 mode %4 start %5 %6 live %7")
                .arg(m_name)
                .arg(group)
                .arg(number)
                .arg(mode)
                .arg(start)
                .arg(startSet)
                .arg(live));
        // Handing back the requested mode tells the caller that it was taken as asked; this fake
        // never picks another.
        return mode;
    }
    void SetRecordingDataSet(const QUuid& runId, int32_t mode) override
    {
        m_lastRunId = runId;
        Log(QStringLiteral("recording data set %1 mode %2").arg(m_name).arg(mode));
    }
    void SetRecordingState(double trigger, double preTrigger, int32_t mode, double stop) override
    {
        m_lastStop = stop;
        Log(QStringLiteral("recording state %1 at %2 pre %3 mode %4")
                .arg(m_name)
                .arg(trigger)
                .arg(preTrigger)
                .arg(mode));
    }
    int32_t SetRecordingValue(int32_t index, const ZDataValue&) override
    {
        Log(QStringLiteral("recording value %1 %2").arg(m_name).arg(index));
        // The sample itself is dropped; the test chooses the result in advance, so it can play out
        // either outcome in the caller.
        return m_manualSampleResult;
    }
    void ClearRecordingState(double stop) override
    {
        m_lastStop = stop;
        Log(QStringLiteral("clear recording ") + m_name);
    }
    void UpdateRecordingState(const QUuid& runId, int32_t group, int32_t number, int32_t mode) override
    {
        m_lastRunId = runId;
        Log(QStringLiteral("update recording %1 group %2 run %3 mode %4")
                .arg(m_name)
                .arg(group)
                .arg(number)
                .arg(mode));
    }
    void EndRecording() override { Log(QStringLiteral("end recording ") + m_name); }
    void BeginPreview(const QUuid& runId, ZData::IDataReplayControl*) override
    {
        // Shares this field with the recording calls, so it holds the run of whichever came last.
        // The replay control is neither kept nor logged.
        m_lastRunId = runId;
        Log(QStringLiteral("begin preview ") + m_name);
    }
    void EndPreview() override { Log(QStringLiteral("end preview ") + m_name); }
    QList<QUuid> GetDeletedDataSetIDs() const override
    {
        QList<QUuid> ids;
        for (const auto& dataSet : m_deletedDataSets)
            ids.append(dataSet->GetDataSetID());
        return ids;
    }
    bool IsTakingPart() const override { return m_takingPart; }
    bool HasReachedStop() const override { return m_reachedStop; }
    void ReplayTimeUpdated(ZData::ZDataReplayTimeUpdatedEventArgs&) override
    {
        Log(QStringLiteral("replay time ") + m_name);
    }
    void NotifySamplingRateChanged(bool rebase) override
    {
        Log(QStringLiteral("rate changed %1 %2").arg(m_name).arg(rebase));
    }

    // Data-timer side.
    // Time syncs are kept once each, in the order added, like the real timer's.
    void AddTimeSync(ZData::IDataTimeSyncAndControl* sync) override
    {
        // The line holds the pointer's numeric value, so a test builds its expected text from the
        // address of its own object. It is written for a repeated add as well, though the list
        // then stays unchanged.
        Log(QStringLiteral("add time sync %1").arg(quintptr(sync)));
        if (std::find(m_timeSyncs.begin(), m_timeSyncs.end(), sync) == m_timeSyncs.end())
            m_timeSyncs.push_back(sync);
    }
    void RemoveTimeSync(ZData::IDataTimeSyncAndControl* sync) override
    {
        Log(QStringLiteral("remove time sync %1").arg(quintptr(sync)));
        auto it = std::find(m_timeSyncs.begin(), m_timeSyncs.end(), sync);
        // Removing a sync that was never added is harmless to the list and shows only in the log.
        if (it != m_timeSyncs.end())
            m_timeSyncs.erase(it);
    }
    void SetStopReached(bool reached) override { Log(QStringLiteral("stop reached %1").arg(reached)); }
    void SetTimeOffset(double offset) override { Log(QStringLiteral("time offset %1").arg(offset)); }
    void SetPeriodOverride(bool on) override { Log(QStringLiteral("period override %1").arg(on)); }
    void Restart() override { Log(QStringLiteral("restart ") + m_name); }
    ZData::IDataReplayControl* GetReplayControl() override { return m_replayControl; }
    // The timer and the single-value side share m_value, so a SetValue or a Load also changes what
    // the timer reports.
    void GetTimerValue(ZDataValue& value) const override { value = m_value; }

    // Independent side.
    void RegisterColumn(const ZDataToken& token) override { m_registered.append(token.GetEUID()); }
    void BeginLoad() override { Log(QStringLiteral("begin load ") + m_name); }
    void EndLoad() override { Log(QStringLiteral("end load ") + m_name); }
    int GetIndependentKind() const override { return m_independentKind; }
    bool HasOwnerBundle() const override { return m_ownerBundle != nullptr; }
    void ResetIndependent() override { Log(QStringLiteral("reset independent")); }
    void DeferAssociationUpdates() override { Log(QStringLiteral("defer associations ") + m_name); }
    void ResumeAssociationUpdates() override { Log(QStringLiteral("resume associations ") + m_name); }
    void UnregisterColumn(const ZDataToken& token) override
    {
        // Takes out every entry with this id, because RegisterColumn appends without looking for
        // an earlier one: after two registrations a single call leaves none. Registering is not
        // logged, so tests check m_registered for it.
        m_registered.removeAll(token.GetEUID());
        Log(QStringLiteral("unregister %1 from %2").arg(token.GetEUID().toString(), m_name));
    }
    void AddColumnToken(const ZDataToken& token) override
    {
        Log(QStringLiteral("add column %1 to %2").arg(token.GetEUID().toString(), m_name));
    }
    void RemoveColumnToken(const ZDataToken& token) override
    {
        Log(QStringLiteral("remove column %1 from %2").arg(token.GetEUID().toString(), m_name));
    }
    void ChangeColumnDataSet(const ZDataToken& token, const QUuid& dataSetId) override
    {
        Log(QStringLiteral("move column %1 to %2").arg(token.GetEUID().toString(), dataSetId.toString()));
    }
    void SetFrozen(bool frozen) override { Log(QStringLiteral("frozen %1").arg(frozen)); }

    // Sensor side.
    QString GetSensorName() const override { return m_sensorName; }
    bool HasSensorQualifier() const override { return m_sensorQualifier; }
    void SetSensorQualifier(bool on) override { m_sensorQualifier = on; }
    bool HasSymbolQualifier() const override { return m_symbolQualifier; }
    void SetSymbolQualifier(bool on) override { m_symbolQualifier = on; }
    QUuid GetRealMeasurementEUID() const override { return m_realEuid; }
    QUuid GetSensorEUID() const override { return m_sensorEuid; }
    bool AttachHardwareMeasurement(Zuzer::IMeasurement* measurement) override
    {
        // A refusal leaves any earlier measurement attached and logs nothing, so a missing "bind"
        // line shows that binding failed.
        if (m_refuseBinding)
            return false;
        m_hardwareMeasurement = measurement;
        // Binding is logged by id while unbinding is logged by name, so expected lines for the
        // pair differ in form.
        Log(QStringLiteral("bind ") + m_euid.toString());
        return true;
    }
    void DetachHardwareMeasurement() override
    {
        m_hardwareMeasurement = nullptr;
        Log(QStringLiteral("unbind ") + m_name);
    }
    Zuzer::IMeasurement* GetHardwareMeasurement() const override { return m_hardwareMeasurement; }
    void RaiseSensorMeasurementEvent() override { Log(QStringLiteral("sensor event ") + m_name); }
    void SetSensorName(const QString& name) override { m_sensorName = name; }
    bool AttachHardwareOf(ISensorMeasurement& real) override
    {
        // Only notes which source was asked for; its hardware measurement is not taken over, so
        // GetHardwareMeasurement answers as before.
        m_attachedTo = &real;
        return true;
    }
    // Appends to the caller's list without clearing it, so one list can gather the runs of several
    // sources. Duplicates are left in.
    void CollectRunIds(QList<QUuid>& runIds) const override { runIds.append(m_runIds); }
    void RegisterObject(QObject* object, bool registered) override
    {
        // Registering and unregistering both add an entry, told apart by the flag, so the list is
        // a history and not the set of objects registered now.
        m_registeredObjects.append({object, registered});
    }

    // Single-value side.
    void SetValue(const ZDataValue& value) override { m_value = value; }
    int32_t GetValue(ZDataValue& value) const override
    {
        value = m_value;
        return 0;
    }
    bool IsUserDefined() const override { return m_userDefined; }
    int GetDefinitionId() const override { return m_definitionId; }
    void SetDefinitionId(int id) override { m_definitionId = id; }

    // Video-analysis and calculation sides.
    QUuid GetVideoSourceEUID() const override { return m_videoSourceEuid; }
    // ZData::ICommonCalculationSource: the calculator's side is not followed here.
    void SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool, bool) override
    {
        // Kept as a borrowed pointer and never evaluated; results come from m_value alone. Both
        // flags are dropped.
        m_expression = expression;
    }
    ZCalculationSupport::ICalculationExpression* GetExpression() const override { return m_expression; }
    void TransferResult(const QUuid&, int32_t) override {}
    void NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression*) override {}
    void RequestRecalculation() override {}
    void SetResultValid(bool) override {}
    bool GetCalculationFlag() const override { return m_calculationFlag; }
    void SetCalculationFlag(bool flag) override { m_calculationFlag = flag; }
    void RaiseSourceTypeChanging(const QUuid&, int32_t) override {}
    void RaiseCalculationUpdated() override {}

    // User-entered side.
    void FinishLoading() override { Log(QStringLiteral("finish loading ") + m_name); }
    // Replaces the ids of the previous call, so only the latest request can be checked.
    void CreateRunsFor(const QList<QUuid>& runIds) override { m_runsCreatedFor = runIds; }

    // Const so that const methods can record too; the list it appends to lies outside this object.
    // With a null log the source works the same but leaves no lines.
    void Log(const QString& line) const
    {
        if (m_log)
            m_log->append(line);
    }

    QVariantList m_settings;
    // Not owned. The destructor still appends to it, so the list must live longer than the source.
    QStringList* m_log;
    QString m_sensorName;
    QUuid m_realEuid;
    bool m_takingPart = false;
    bool m_reachedStop = false;
    // Owned here, and tests may fill it directly. A data set belongs either to this list or to the
    // deleted one, and moves between them on delete with keep and on undelete.
    std::vector<std::unique_ptr<ZDataSet>> m_dataSets;
    std::vector<std::unique_ptr<ZDataSet>> m_deletedDataSets;
    // Three states: unset follows m_tracksRuns, while true or false overrides it.
    std::optional<bool> m_takesPartInCollection;
    QUuid m_lastRunId, m_sensorEuid;
    double m_lastStop = 0.0;
    int m_manualSampleResult = 0;
    ZData::IDataReplayControl* m_replayControl = nullptr;
    Zuzer::IMeasurement* m_hardwareMeasurement = nullptr;
    bool m_refuseBinding = false;
    QList<QUuid> m_registered;
    int m_independentKind = 1;
    void* m_ownerBundle = nullptr;
    bool m_sensorQualifier = false;
    bool m_symbolQualifier = false;
    ISensorMeasurement* m_attachedTo = nullptr;
    QList<QUuid> m_runIds, m_runsCreatedFor;
    QList<QPair<QObject*, bool>> m_registeredObjects;
    ZDataValue m_value;
    bool m_userDefined = true;
    int m_definitionId = 0;
    std::vector<ZData::IDataTimeSyncAndControl*> m_timeSyncs;
    QUuid m_videoSourceEuid;
    bool m_calculationFlag = false;
    ZCalculationSupport::ICalculationExpression* m_expression = nullptr;
    std::function<void()> onDestroyed;
};

// Registers FakeDataSource creators for every kind of source while it lives;
// every source built is listed in `created`, every call logged in `log`.
class ScopedFakeSourceKinds
{
public:
    ScopedFakeSourceKinds()
    {
        for (int32_t type : Types()) {
            // Captures this object and the type by value, so each creator builds its own kind and
            // reports back here. The creators hold this object's address, which is why copying is
            // disabled below.
            ZDataSourceFactory::Register(type, [this, type](const ZDataSourceFactory::Args& args) {
                auto source = std::make_unique<FakeDataSource>(type, args, &log);
                // Noted before ownership passes to the caller. Entries are not removed when a
                // source dies, so a test may follow a pointer only while it knows that source is
                // still alive.
                created.append(source.get());
                return std::unique_ptr<ZData::IDataSource>(std::move(source));
            });
        }
    }
    ~ScopedFakeSourceKinds()
    {
        // Has to run before the object is gone, because a creator left in the factory would write
        // to a destroyed list and log.
        for (int32_t type : Types())
            ZDataSourceFactory::Unregister(type);
    }
    ScopedFakeSourceKinds(const ScopedFakeSourceKinds&) = delete;
    ScopedFakeSourceKinds& operator=(const ScopedFakeSourceKinds&) = delete;

    static QList<int32_t> Types()
    {
        // Registration and removal both walk this one list, so a kind added here is also taken out
        // again.
        return {100, 101, 200, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012};
    }

    // Every source built here keeps a pointer to this list and logs its own destruction, so those
    // sources must be destroyed before this object.
    QStringList log;
    QList<FakeDataSource*> created;
};
