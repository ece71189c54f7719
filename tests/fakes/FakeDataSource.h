#pragma once

#include "DataStore/Contracts/ICommonCalculationSource.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataReplayControl.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IDataTimer.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Contracts/IUserEnteredDataMeasurement.h"
#include "DataStore/Contracts/IVideoAnalysisMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceDeletedEventArgs.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/ZXmlHelpers.h"

#include <QDomElement>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A data source of any kind, as the repository's creators build it: every
// name is the one name text (a sensor column adds " (sensor)" while it shows
// its sensor name), the run side holds whatever data sets a test hands it,
// and every call the repository makes is recorded in a shared log.
class FakeDataSource : public ZData::IDataSource,
                       public ZData::IDataMeasurement,
                       public ZData::IIndependentMeasurement,
                       public ZData::ISensorMeasurement,
                       public ZData::ISingleValueDataSource,
                       public ZData::IUserEnteredDataMeasurement,
                       public ZData::IDataTimer,
                       public ZData::IVideoAnalysisMeasurement,
                       public ZData::ICommonCalculationSource
{
public:
    FakeDataSource(int32_t type, const ZDataSourceFactory::Args& args, QStringList* log)
        : m_type(type), m_euid(args.euid), m_settings(args.settings), m_log(log)
    {
        if (type == 100 && !args.settings.isEmpty())
            m_userDefined = args.settings.value(0).toBool();
        if (type == 1000 && !args.settings.isEmpty())
            m_realEuid = args.settings.value(0).toUuid();
        if (type == 1002 && args.settings.size() > 2)
            m_ownerBundle = args.settings.value(2).value<void*>();
        if (type == 1012 && !args.settings.isEmpty())
            m_ownerBundle = args.settings.value(0).value<void*>();
    }
    ~FakeDataSource() override
    {
        if (onDestroyed)
            onDestroyed();
        Log(QStringLiteral("destroyed ") + m_name);
    }

    QUuid GetEUID() const override { return m_euid; }
    int32_t GetType() const override { return m_type; }
    ZDataToken GetToken() const override { return ZDataToken(m_euid, QUuid(), m_type, m_unit); }
    QString GetName() const override { return m_name; }
    void SetName(const QString& name) override { m_name = name; }
    void SetSecondName(const QString& name) override { m_secondName = name; }
    void SetSymbol(const QString& symbol) override { m_symbol = symbol; }
    QString GetDisplayName() const override
    {
        return m_sensorQualifier ? m_name + QStringLiteral(" (") + m_sensorName + QStringLiteral(")")
                                 : m_name;
    }
    QString GetLongName() const override { return m_name; }
    QString GetShortName() const override { return m_name; }
    QString GetMeasurementName() const override { return m_name; }
    QString GetSymbolName() const override { return m_symbol; }
    bool UsesName(const QString& name) const override
    {
        return name == m_name || (m_sensorQualifier && name == GetDisplayName());
    }
    int GetNamingConvention() const override { return m_convention; }
    bool BuildsNameFromPrefix() const override { return !m_prefix.isEmpty(); }
    QString ComposeName(const QString& name) const override { return m_prefix + name; }
    int GetGenericType() const override { return m_genericType; }
    int GetUnitType() const override { return m_unit; }
    void SetGenericTypeAndUnit(int genericType, int unitType, bool) override
    {
        m_genericType = genericType;
        m_unit = unitType;
    }
    void SetGenericTypeAndUnitName(int genericType, const QString& unitName) override
    {
        m_genericType = genericType;
        m_unitName = unitName;
    }
    void SetUnitByName(const QString& unitName) override { m_unitName = unitName; }
    int GetDataGroup() const override { return m_dataGroup; }
    bool IsVisible() const override { return m_visible; }
    bool IsInternal() const override { return m_internal; }
    bool IsPersistent() const override { return m_persistent; }
    bool IsDeleted() const override { return m_deleted; }
    void SetDeleted(bool deleted) override { m_deleted = deleted; }
    bool IsWritten() const override { return m_written; }
    void SetWritten(bool written) override { m_written = written; }
    void SetRemovingWithRepository(bool removing) override { m_removing = removing; }
    int GetUseCount() const override { return m_useCount; }
    void AddUse() override { ++m_useCount; }
    void ReleaseUse() override { m_useCount = m_useCount > 0 ? m_useCount - 1 : 0; }
    QList<QUuid> ListRelated(int type, bool) const override
    {
        return type == 2 ? m_dependants : QList<QUuid>();
    }
    void AddRelationship(int type, int kind, const QUuid& euid) override
    {
        Log(QStringLiteral("relationship %1 %2 ").arg(type).arg(kind) + euid.toString());
    }
    void CopyDisplayPropertiesFrom(const IDataSource& other) override { m_name = other.GetName(); }
    void SetReplacedBy(const QUuid& euid) override { m_replacedBy = euid; }
    void SetReplaces(const QUuid& euid) override { m_replaces = euid; }
    void RaiseDeleted(ZData::ZDataSourceDeletedEventArgs& args) override
    {
        Log(QStringLiteral("own deleted ") + m_name + (args.IsKept() ? QStringLiteral(" kept") : QString()));
    }
    void RaiseUndeleted(ZData::ZDataSourceUndeletedEventArgs&) override
    {
        Log(QStringLiteral("own undeleted ") + m_name);
    }

    void Save(QDomElement& element) override
    {
        element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
        element.setAttribute(QStringLiteral("LongName"), m_name);
        WriteIntAttribute(element, QStringLiteral("DefinitionId"), m_definitionId);
        WriteBoolAttribute(element, QStringLiteral("UserDefined"), m_userDefined);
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
        if (ReadIntAttribute(element, QStringLiteral("DefinitionId"), id))
            m_definitionId = id;
        ReadBoolAttribute(element, QStringLiteral("UserDefined"), m_userDefined);
        m_realEuid = QUuid(element.attribute(QStringLiteral("RealEUID")));
        double value = 0;
        if (ReadDoubleAttribute(element, QStringLiteral("Value"), value))
            m_value = ZDataValue(value);
        // Runs saved as "DataSet" children load as real data sets.
        const QDomElement firstRun = element.firstChildElement(QStringLiteral("DataSet"));
        if (!firstRun.isNull())
            m_dataSets.clear();
        for (QDomElement run = firstRun; !run.isNull();
             run = run.nextSiblingElement(QStringLiteral("DataSet"))) {
            auto dataSet = std::make_unique<ZDataSet>(nullptr);
            dataSet->Load(run);
            m_dataSets.push_back(std::move(dataSet));
        }
        Log(QStringLiteral("loaded ") + m_name);
    }

    // Run side.
    bool TracksRuns() const override { return m_tracksRuns; }
    ZDataSet* DataSetById(const QUuid& id) const override
    {
        for (const auto& dataSet : m_dataSets) {
            if (dataSet->GetDataSetID() == id)
                return dataSet.get();
        }
        return nullptr;
    }
    int DataSetCount(int flags) const override
    {
        int count = 0;
        for (const auto& dataSet : m_dataSets)
            count += (flags == DataSetsWithData && !dataSet->HasData()) ? 0 : 1;
        return count;
    }
    QList<ZDataSet*> GetDataSets() const override
    {
        QList<ZDataSet*> list;
        for (const auto& dataSet : m_dataSets)
            list.append(dataSet.get());
        return list;
    }
    ZDataSet* FindRunDataSet(int group, int number) const override
    {
        for (const auto& dataSet : m_dataSets) {
            if (dataSet->GetDataGroup() == group && int(dataSet->GetDataGroupNumber()) == number)
                return dataSet.get();
        }
        return nullptr;
    }
    QList<QUuid> GetKeptDataSetIds() const override { return {}; }
    void EndManualSample() override { Log(QStringLiteral("end manual ") + m_name); }
    void EndRunReplay() override { Log(QStringLiteral("end replay ") + m_name); }
    void EndCurrentDataSet(uint32_t index, double) override
    {
        Log(QStringLiteral("end data set ") + m_name +
            (index == ZDataSet::NoIndex ? QString() : QStringLiteral("?")));
    }

    bool IsTakingPart() const override { return m_takingPart; }

    // Run control: every call logged as "<call> <name>[ detail]".
    bool TakesPartInCollection() const override { return m_takesPartInCollection.value_or(m_tracksRuns); }
    void HoldDataSetEvents() override { Log(QStringLiteral("hold ") + m_name); }
    void ReleaseDataSetEvents() override { Log(QStringLiteral("release ") + m_name); }
    void BeginRunCollection(const QUuid& runId, int group, int number, int mode, double start, bool startSet,
                            double stop, bool live) override
    {
        m_lastRunId = runId;
        m_lastStop = stop;
        Log(QStringLiteral("begin %1 group %2 run %3 mode %4 start %5 %6 live %7")
                .arg(m_name)
                .arg(group)
                .arg(number)
                .arg(mode)
                .arg(start)
                .arg(startSet)
                .arg(live));
    }
    void BeginManualRunCollection(const QUuid& runId, int group, int number, int mode) override
    {
        m_lastRunId = runId;
        Log(QStringLiteral("begin manual %1 group %2 run %3 mode %4")
                .arg(m_name)
                .arg(group)
                .arg(number)
                .arg(mode));
    }
    void ResumeRunCollection(const QUuid& runId, int mode) override
    {
        m_lastRunId = runId;
        Log(QStringLiteral("resume %1 mode %2").arg(m_name).arg(mode));
    }
    void StartTriggeredRecording(double trigger, double preTrigger, int mode, double stop) override
    {
        m_lastStop = stop;
        Log(QStringLiteral("trigger %1 at %2 pre %3 mode %4")
                .arg(m_name)
                .arg(trigger)
                .arg(preTrigger)
                .arg(mode));
    }
    void EndRunCollection(double stop) override
    {
        m_lastStop = stop;
        Log(QStringLiteral("end run ") + m_name);
    }
    void DeleteRunDataSet(const QUuid& runId, bool keep, int flag) override
    {
        Log(QStringLiteral("delete run %1 keep %2 flag %3").arg(m_name).arg(keep).arg(flag));
        for (auto it = m_dataSets.begin(); it != m_dataSets.end(); ++it) {
            if ((*it)->GetDataSetID() != runId)
                continue;
            if (keep)
                m_deletedDataSets.push_back(std::move(*it));
            m_dataSets.erase(it);
            return;
        }
    }
    void UndeleteRunDataSet(const QUuid& runId) override
    {
        Log(QStringLiteral("undelete run ") + m_name);
        for (auto it = m_deletedDataSets.begin(); it != m_deletedDataSets.end(); ++it) {
            if ((*it)->GetDataSetID() == runId) {
                m_dataSets.push_back(std::move(*it));
                m_deletedDataSets.erase(it);
                return;
            }
        }
    }
    ZDataSet* DeletedDataSet(const QUuid& runId) const override
    {
        for (const auto& dataSet : m_deletedDataSets) {
            if (dataSet->GetDataSetID() == runId)
                return dataSet.get();
        }
        return nullptr;
    }
    void BeginRunReplay(const QUuid& runId, ZData::IDataReplayControl*) override
    {
        m_lastRunId = runId;
        Log(QStringLiteral("begin replay ") + m_name);
    }
    void ReplayTimeUpdated(ZData::ZDataReplayTimeUpdatedEventArgs&) override
    {
        Log(QStringLiteral("replay time ") + m_name);
    }
    int EnterManualSample(int index, const ZDataValue&) override
    {
        Log(QStringLiteral("manual sample %1 %2").arg(m_name).arg(index));
        return m_manualSampleResult;
    }
    void NotifySamplingRateChanged(bool rebase) override
    {
        Log(QStringLiteral("rate changed %1 %2").arg(m_name).arg(rebase));
    }
    bool HasReachedStop() const override { return m_reachedStop; }

    // Data-timer side.
    // Time syncs are kept once each, in the order added, like the real timer's.
    void AddTimeSync(ZData::IDataTimeSyncAndControl* sync) override
    {
        Log(QStringLiteral("add time sync %1").arg(quintptr(sync)));
        if (std::find(m_timeSyncs.begin(), m_timeSyncs.end(), sync) == m_timeSyncs.end())
            m_timeSyncs.push_back(sync);
    }
    void RemoveTimeSync(ZData::IDataTimeSyncAndControl* sync) override
    {
        Log(QStringLiteral("remove time sync %1").arg(quintptr(sync)));
        auto it = std::find(m_timeSyncs.begin(), m_timeSyncs.end(), sync);
        if (it != m_timeSyncs.end())
            m_timeSyncs.erase(it);
    }
    void SetStopReached(bool reached) override { Log(QStringLiteral("stop reached %1").arg(reached)); }
    void SetTimeOffset(double offset) override { Log(QStringLiteral("time offset %1").arg(offset)); }
    void SetPeriodOverride(bool on) override { Log(QStringLiteral("period override %1").arg(on)); }
    void Restart() override { Log(QStringLiteral("restart ") + m_name); }
    ZData::IDataReplayControl* GetReplayControl() override { return m_replayControl; }
    void GetTimerValue(ZDataValue& value) const override { value = m_value; }

    // Independent side.
    void RegisterColumn(const ZDataToken& token) override { m_registered.append(token.GetEUID()); }
    void BeginLoad() override { Log(QStringLiteral("begin load ") + m_name); }
    void EndLoad() override { Log(QStringLiteral("end load ") + m_name); }
    int GetIndependentKind() const override { return m_independentKind; }
    bool HasOwnerBundle() const override { return m_ownerBundle != nullptr; }
    void ResetIndependent() override { Log(QStringLiteral("reset independent")); }
    void DeferAssociationUpdates() override { Log(QStringLiteral("defer ") + m_name); }
    void ResumeAssociationUpdates() override { Log(QStringLiteral("resume associations ") + m_name); }
    void UnregisterColumn(const ZDataToken& token) override
    {
        m_registered.removeAll(token.GetEUID());
        Log(QStringLiteral("unregister %1 from %2").arg(token.GetEUID().toString(), m_name));
    }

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
        if (m_refuseBinding)
            return false;
        m_hardwareMeasurement = measurement;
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
    bool UsesPreferredColor() const override { return m_usesPreferredColor; }
    quint32 GetPreferredColor() const override { return m_preferredColor; }
    void SetPreferredColor(quint32 color) override { m_preferredColor = color; }
    bool AttachHardwareOf(ISensorMeasurement& real) override
    {
        m_attachedTo = &real;
        return true;
    }
    void CollectRunIds(QList<QUuid>& runIds) const override { runIds.append(m_runIds); }
    void RegisterObject(QObject* object, bool registered) override
    {
        m_registeredObjects.append({object, registered});
    }

    // Single-value side.
    void SetValue(const ZDataValue& value) override { m_value = value; }
    bool IsUserDefined() const override { return m_userDefined; }
    int GetDefinitionId() const override { return m_definitionId; }
    void SetDefinitionId(int id) override { m_definitionId = id; }

    // Video-analysis and calculation sides.
    QUuid GetVideoSourceEUID() const override { return m_videoSourceEuid; }
    bool GetCalculationFlag() const override { return m_calculationFlag; }

    // User-entered side.
    void FinishLoading() override { Log(QStringLiteral("finish loading ") + m_name); }
    void CreateRunsFor(const QList<QUuid>& runIds) override { m_runsCreatedFor = runIds; }

    void Log(const QString& line) const
    {
        if (m_log)
            m_log->append(line);
    }

    int32_t m_type;
    QUuid m_euid;
    QVariantList m_settings;
    QStringList* m_log;
    QString m_name, m_secondName, m_symbol, m_unitName, m_prefix, m_sensorName;
    int m_convention = 0;
    int m_genericType = 0;
    int m_unit = -1;
    int m_dataGroup = 0xFFF;
    bool m_visible = true;
    bool m_internal = false;
    bool m_persistent = true;
    bool m_deleted = false;
    bool m_written = false;
    bool m_removing = false;
    int m_useCount = 0;
    QList<QUuid> m_dependants;
    QUuid m_replacedBy, m_replaces, m_realEuid;
    bool m_tracksRuns = true;
    bool m_takingPart = false;
    bool m_reachedStop = false;
    std::vector<std::unique_ptr<ZDataSet>> m_dataSets;
    std::vector<std::unique_ptr<ZDataSet>> m_deletedDataSets;
    std::optional<bool> m_takesPartInCollection;
    QUuid m_lastRunId, m_sensorEuid;
    double m_lastStop = 0.0;
    int m_manualSampleResult = 0;
    ZData::IDataReplayControl* m_replayControl = nullptr;
    Zuzer::IMeasurement* m_hardwareMeasurement = nullptr;
    bool m_refuseBinding = false;
    bool m_usesPreferredColor = true;
    quint32 m_preferredColor = 0xFF00FF00u;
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
            ZDataSourceFactory::Register(type, [this, type](const ZDataSourceFactory::Args& args) {
                auto source = std::make_unique<FakeDataSource>(type, args, &log);
                created.append(source.get());
                return std::unique_ptr<ZData::IDataSource>(std::move(source));
            });
        }
    }
    ~ScopedFakeSourceKinds()
    {
        for (int32_t type : Types())
            ZDataSourceFactory::Unregister(type);
    }
    ScopedFakeSourceKinds(const ScopedFakeSourceKinds&) = delete;
    ScopedFakeSourceKinds& operator=(const ScopedFakeSourceKinds&) = delete;

    static QList<int32_t> Types()
    {
        return {100, 101, 200, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012};
    }

    QStringList log;
    QList<FakeDataSource*> created;
};
