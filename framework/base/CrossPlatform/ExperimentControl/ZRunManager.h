#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QUuid>

class ZExperimentControl;

namespace ZData {
class IDataParameterControl;
class ZDataParameterValueChangedEventArgs;
} // namespace ZData

// The experiment control's runs: numbers in the name space "Run", the current
// run, names from the run-parameter store, deleting, hiding (a restorable
// deletion) and restoring runs, and the relay of run-name changes. The runs'
// data live in the data repository; the manager tells its run control what to
// do and raises the control's run events, with the control as sender.
// GUI thread.
class ZRunManager : public ZEventHandlerHost
{
public:
    // The run that monitoring samples into; the name factory never issues it.
    static constexpr int MonitorRunNumber = -4;
    // The data-group code of runs, passed to every run-control call.
    static constexpr int RunDataGroup = 1;

    explicit ZRunManager(ZExperimentControl& control);
    ZRunManager(const ZRunManager&) = delete;
    ZRunManager& operator=(const ZRunManager&) = delete;
    ~ZRunManager() override;

    // The name space of run numbers.
    static QString RunNamespace();
    static Namespaces::ZNumberedObjectID RunId(int runNumber);

    // Takes the monitor run's name and follows the run-parameter store.
    void Start();
    // Leaves the store, when it still lives.
    void Shutdown();

    // The runs in creation order, hidden and deleted runs left out.
    QList<int> GetRunNumbers() const;
    QMap<int, Namespaces::ZNumberedObjectID> GetRunIdMap() const;
    // The runs hidden by a restorable deletion, in the order they were hidden.
    QList<int> GetHiddenRunNumbers() const;

    const Namespaces::ZNumberedObjectID& GetCurrentRunId() const { return m_currentRunId; }
    // Makes the run current and raises CurrentRunChanged; logs
    // CanChangeModeWhenIdleOnly (but still changes) unless stopped or playing back.
    void SetCurrentRun(const Namespaces::ZNumberedObjectID& runId);
    // Sets the current run without an event (a recording that starts).
    void ResetCurrentRun(const Namespaces::ZNumberedObjectID& runId) { m_currentRunId = runId; }

    // An empty run with the next free number, made current.
    int CreateRun();
    QString GetRunName(const Namespaces::ZNumberedObjectID& runId) const;
    QUuid GetRunParameterId(const Namespaces::ZNumberedObjectID& runId) const;
    Namespaces::ZNumberedObjectID FindRunByParameterId(const QUuid& parameterId) const;
    // Deletes the run's data; a restorable deletion hides the run until
    // RestoreRun. Without runs it logs NoRunsExits.
    void DeleteRun(const Namespaces::ZNumberedObjectID& runId, bool restorable, int kind);
    void DeleteAllRuns(bool restorable, int kind);
    void DeleteLastRun(bool restorable, int kind);
    void RestoreRun(int runNumber, const QUuid& parameterId);
    void RaiseRunsEvent(bool restorable);

    // Hides the runs without data (restore false) or brings back the hidden
    // runs that have data again (restore true). The map, when given, keeps the
    // run-parameter ids of the runs hidden while it was kept (by run number)
    // and is asked first when they come back.
    void UpdateRunVisibility(bool restore, QMap<int, QUuid>* hiddenRunIds);

    QString GetMonitorRunName() const { return m_monitorRunName; }
    void SetMonitorRunName(const QString& name) { m_monitorRunName = name; }

private:
    // The run-parameter id a hidden run had, or null.
    QUuid GetHiddenRunParameterId(int runNumber) const;
    void ForgetHiddenRun(int runNumber);
    void BindRunParameters(bool subscribe);
    void OnRunParameterChanged(ZData::IDataParameterControl& store,
                               ZData::ZDataParameterValueChangedEventArgs& args);

    ZExperimentControl& m_control;
    Namespaces::ZNumberedObjectID m_currentRunId;
    QString m_monitorRunName;
    // Runs hidden by a restorable deletion, in hiding order, with the
    // run-parameter ids they had: the store no longer finds a hidden run's
    // parameters by its number.
    QList<QPair<int, QUuid>> m_hiddenRuns;
    ZData::IDataParameterControl* m_boundParameters = nullptr;
};
