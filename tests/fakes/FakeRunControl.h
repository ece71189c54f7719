/*
 * Lets code that drives runs work without a repository: commands are turned into lines of text in
 * one shared list, which a test reads back to check what was asked and in what order. Opening or
 * defining a run also passes through WriteRunParameters, which fills the shared
 * ZDataParameterManager, and DeleteRun and RestoreRun act on that same store. Questions about runs
 * are answered from sets the test fills; the commands do not change these sets, so a run that was
 * begun does not exist here until the test says so.
 */
#pragma once

#include "DataStore/Repository/IRepositoryRunControl.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Values/ZDataValue.h"

#include <QSet>
#include <QStringList>
#include <cfloat>

// The run control of a data repository, as a log of the calls it receives
// ("BeginDataCollection 1 3 Run 3 1 0 false max"). Which runs exist and hold
// data is set by the test. Like the repository, it keeps the run-parameter
// store (when it exists) in step: every run it opens or defines gets a
// parameter set with its number and name, deleting a run removes its set
// (kept for restoring when asked) and restoring a run recovers it.
class FakeRunControl : public ZData::IRepositoryRunControl
{
public:
    void DeleteRun(int dataGroup, int runNumber, bool keepForUndo, int columnFlag) override
    {
        Log(QStringLiteral("DeleteRun %1 %2 %3 %4")
                .arg(dataGroup)
                .arg(runNumber)
                .arg(keepForUndo)
                .arg(columnFlag));
        // The store may not exist, and the run may have no set; in both cases the id stays null
        // and the call is only logged. The set is looked up by run number alone, so the data group
        // plays no part in which set goes.
        ZDataParameterManager* store = ZDataParameterManager::Instance();
        const QUuid setId = store ? store->GetParameterSetId(static_cast<uint32_t>(runNumber)) : QUuid();
        if (!setId.isNull())
            store->RemoveParameterSet(setId, keepForUndo);
    }
    void UndeleteRun(const QUuid& runId) override { Log(QStringLiteral("UndeleteRun ") + runId.toString()); }
    // Only logged: unlike DeleteRun it leaves the parameter store alone, and the second argument
    // does not reach the log.
    void DeleteRunById(const QUuid& runId, int) override
    {
        Log(QStringLiteral("DeleteRunById ") + runId.toString());
    }
    // The data group is ignored here and in RunHasData, so a number in the set counts for every
    // group.
    bool RunExists(int, int groupNumber) const override { return existingRuns.contains(groupNumber); }
    bool RunHasData(int, int groupNumber) const override { return runsWithData.contains(groupNumber); }
    void DeleteRunByIdKeep(const QUuid& runId, bool, int) override
    {
        Log(QStringLiteral("DeleteRunByIdKeep ") + runId.toString());
    }
    void RestoreRun(const QUuid& runId) override
    {
        Log(QStringLiteral("RestoreRun ") + runId.toString());
        // The id goes to the store as it is, without the lookup by run number that DeleteRun
        // makes. WriteRunParameters gives its sets fresh ids, so a test has to pass the id of the
        // set it wants back.
        if (ZDataParameterManager* store = ZDataParameterManager::Instance())
            store->RecoverParameterSet(runId);
    }
    void DeleteSnapshot(int, const QUuid&, bool) override { Log(QStringLiteral("DeleteSnapshot")); }
    void UndeleteSnapshot(int, const QUuid&) override { Log(QStringLiteral("UndeleteSnapshot")); }
    void DiscardSnapshot(int, const QUuid&) override { Log(QStringLiteral("DiscardSnapshot")); }
    void BeginDataCollection(int dataGroup, int runNumber, const QString& runName, int samplingMode,
                             double startTime, bool startSet, double stopTime) override
    {
        // An open end is passed as DBL_MAX and logged as "max", so that expected lines stay
        // readable. Other stop times keep six significant digits: 12.3456789 is logged as 12.3457.
        Log(QStringLiteral("BeginDataCollection %1 %2 %3 %4 %5 %6 %7")
                .arg(dataGroup)
                .arg(runNumber)
                .arg(runName)
                .arg(samplingMode)
                .arg(startTime)
                .arg(startSet)
                .arg(stopTime == DBL_MAX ? QStringLiteral("max") : QString::number(stopTime)));
        // Comes after the log entry, so the call is recorded even when no parameters get written.
        WriteRunParameters(runNumber, runName);
    }
    void ResumeDataCollection(int runNumber) override
    {
        Log(QStringLiteral("ResumeDataCollection %1").arg(runNumber));
    }
    void StartTriggeredRun(double triggerTime, double preTrigger) override
    {
        Log(QStringLiteral("StartTriggeredRun %1 %2").arg(triggerTime).arg(preTrigger));
    }
    int SetManualSampleValue(const ZData::ZManualSamplingTarget& target, const ZDataValue& value) override
    {
        Log(QStringLiteral("SetManualSampleValue %1 %2").arg(target.sampleIndex).arg(value.ToDouble()));
        // Each call uses up one prepared answer: with 2 and 5 in the list, three calls return 2, 5
        // and 0.
        return manualSampleResults.isEmpty() ? 0 : manualSampleResults.takeFirst();
    }
    void EndDataCollection() override { Log(QStringLiteral("EndDataCollection")); }
    // The logged variants leave just the run number in the log and, unlike BeginDataCollection and
    // BeginManualSampling, write no run parameters.
    void BeginLoggedDataCollection(const std::vector<Zuzer::ISensor*>&, int runNumber,
                                   const QString&) override
    {
        Log(QStringLiteral("BeginLoggedDataCollection %1").arg(runNumber));
    }
    void EndLoggedDataCollection() override { Log(QStringLiteral("EndLoggedDataCollection")); }
    void BeginManualSampling(int dataGroup, int runNumber, const QString& runName, int samplingMode) override
    {
        Log(QStringLiteral("BeginManualSampling %1 %2 %3 %4")
                .arg(dataGroup)
                .arg(runNumber)
                .arg(runName)
                .arg(samplingMode));
        WriteRunParameters(runNumber, runName);
    }
    void EndManualSampling() override { Log(QStringLiteral("EndManualSampling")); }
    void BeginLoggedManualDataCollection(const std::vector<Zuzer::ISensor*>&, int runNumber,
                                         const QString&) override
    {
        Log(QStringLiteral("BeginLoggedManualDataCollection %1").arg(runNumber));
    }
    void EndLoggedManualDataCollection() override { Log(QStringLiteral("EndLoggedManualDataCollection")); }
    void DefineRun(int dataGroup, int runNumber, const QString& runName) override
    {
        Log(QStringLiteral("DefineRun %1 %2 %3").arg(dataGroup).arg(runNumber).arg(runName));
        WriteRunParameters(runNumber, runName);
    }
    // Leaves no log entry, so CountCalls cannot see it; only the plural form below is recorded.
    void SetManualSamplingTarget(const ZData::ZManualSamplingTarget&) override {}
    void SetManualSamplingTargets(const ZData::ZManualSamplingTargets& targets) override
    {
        QStringList indexes;
        for (const ZData::ZManualSamplingTarget& target : targets)
            indexes.append(QString::number(target.sampleIndex));
        // Targets with sample indexes 4 and 7 give "SetManualSamplingTargets 4,7"; an empty list
        // leaves the name and its trailing space.
        Log(QStringLiteral("SetManualSamplingTargets ") + indexes.join(QLatin1Char(',')));
    }
    // Targets that were set are not stored, so both getters return empty objects whatever was set
    // before.
    ZData::ZManualSamplingTarget GetManualSamplingTarget() const override { return {}; }
    ZData::ZManualSamplingTargets GetManualSamplingTargets() const override { return {}; }
    void NotifySamplingRateChanged() override { Log(QStringLiteral("NotifySamplingRateChanged")); }
    void SetStopTime(double stopTime) override { Log(QStringLiteral("SetStopTime %1").arg(stopTime)); }
    ZData::IDataReplayControl* GetReplayControl() const override { return replayControl; }
    void BeginReplay(int dataGroup, int runNumber) override
    {
        Log(QStringLiteral("BeginReplay %1 %2").arg(dataGroup).arg(runNumber));
    }
    void EndReplay() override { Log(QStringLiteral("EndReplay")); }
    ZData::IDataTimer* GetDataTimer() const override { return dataTimer; }

    // Counts by prefix, so "DeleteRun" also counts DeleteRunById and DeleteRunByIdKeep entries. A
    // trailing space, as in "DeleteRun ", limits the count to the one method.
    int CountCalls(const QString& prefix) const
    {
        int count = 0;
        for (const QString& call : calls)
            count += call.startsWith(prefix) ? 1 : 0;
        return count;
    }

    QStringList calls;
    QSet<int> existingRuns;
    QSet<int> runsWithData;
    // Off: no run gets parameters (a repository that lost them).
    bool writeRunParameters = true;
    // The answers of the next manual samples, in order (0 after them).
    QList<int> manualSampleResults;
    // Both pointers are borrowed: the test owns the objects and must keep them alive while this
    // control may hand them out. Until set, the getters return null.
    ZData::IDataReplayControl* replayControl = nullptr;
    ZData::IDataTimer* dataTimer = nullptr;

private:
    void Log(const QString& call) { calls.append(call); }

    void WriteRunParameters(int runNumber, const QString& runName)
    {
        ZDataParameterManager* store = ZDataParameterManager::Instance();
        // DeleteRun converts the number in the same way, so both address the same set.
        const uint32_t number = static_cast<uint32_t>(runNumber);
        // A run number that already has a set keeps it, id and name included: after DefineRun 3 as
        // "A", BeginDataCollection 3 as "B" leaves the name "A".
        if (!writeRunParameters || !store || !store->GetParameterSetId(number).isNull())
            return;
        const QUuid setId = QUuid::createUuid();
        // The set is added before its values are written, since the values are addressed by its
        // id.
        store->AddParameterSet(setId);
        store->SetParameterValue(setId, ZData::RunParameterIds::RunNumber, QVariant(number), true);
        store->SetParameterValue(setId, ZData::RunParameterIds::RunName, runName, true);
    }
};
