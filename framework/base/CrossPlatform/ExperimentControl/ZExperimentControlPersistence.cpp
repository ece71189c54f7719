/*
 * Writes the current run, the monitor run's name and the settings sets into a DOM element and
 * reads them back. The values live in the control's run manager and settings registry; the one
 * state kept here is the loading flag. Loading clears the registry first, then settles the current
 * run, then reads the sets, and picks the active id last because it is checked against the ids
 * just read.
 */
#include "ExperimentControl/ZExperimentControlPersistence.h"

#include "ExperimentControl/ZExperimentControl.h"
#include "ExperimentControl/ZExperimentControl_p.h"
#include "ExperimentControl/ZRunManager.h"
#include "ExperimentControl/ZSettingsRegistry.h"

#include <QDebug>
#include <QDomElement>

#include <set>

using Namespaces::ZNumberedObjectID;

ZExperimentControlPersistence::ZExperimentControlPersistence(ZExperimentControl& control) : m_control(control)
{
}

void ZExperimentControlPersistence::Save(QDomElement& element) const
{
    QDomDocument document = element.ownerDocument();
    QDomElement runs = document.createElement(QStringLiteral("Runs"));
    runs.setAttribute(QStringLiteral("CurrentRunId"),
                      QString::number(m_control.GetCurrentRunId().GetNumber()));
    runs.setAttribute(QStringLiteral("MonitorRunName"), m_control.GetMonitorRunName());
    element.appendChild(runs);

    // Without sets no collection element is written, and a later load of that element leaves the
    // registry as Clear left it.
    const std::vector<int> ids = m_control.m_settings->GetSettingsIds();
    if (ids.empty())
        return;
    QDomElement collection = document.createElement(QStringLiteral("ExperimentSettingsCollection"));
    collection.setAttribute(QStringLiteral("ActiveSettingsId"),
                            QString::number(m_control.GetActiveSettingsId()));
    for (int settingsId : ids) {
        QDomElement settings = document.createElement(QStringLiteral("ExperimentSettings"));
        settings.setAttribute(QStringLiteral("SettingsId"), QString::number(settingsId));
        // The result is used without a null check, which relies on the id coming from the
        // registry's own list.
        m_control.FindSettings(settingsId)->Save(settings);
        collection.appendChild(settings);
    }
    element.appendChild(collection);
}

void ZExperimentControlPersistence::Load(const QDomElement& element)
{
    ZEventArgs starting;
    // Raised before m_loading is set, just as LoadFinished follows its reset, so the flag covers
    // only the replacement itself.
    m_control.LoadStarting.Raise(m_control, starting);
    m_loading = true;
    ZSettingsRegistry& registry = *m_control.m_settings;
    ZRunManager& runs = *m_control.m_runs;
    registry.Clear();

    // The element holds no list of runs, so a saved number can be matched only against runs the
    // manager already has. With runs 1, 2 and 3, a saved "7" leaves run 1 current, while "0"
    // selects no run.
    const QList<int> runNumbers = runs.GetRunNumbers();
    int currentRun = runNumbers.isEmpty() ? 0 : runNumbers.first();
    const QDomElement runsElement = element.firstChildElement(QStringLiteral("Runs"));
    if (!runsElement.isNull()) {
        const QString current = runsElement.attribute(QStringLiteral("CurrentRunId")).trimmed();
        bool ok = false;
        // A failed conversion also yields 0, so ok is what separates unreadable text from a saved
        // 0.
        const int number = current.toInt(&ok);
        // The monitor run, no run, or a run of the experiment.
        if (ok && (number == ZRunManager::MonitorRunNumber || number == 0 || runNumbers.contains(number)))
            currentRun = number;
        else if (!current.isEmpty())
            qDebug().noquote()
                << QStringLiteral("ZExperimentControl::Load: current run \"%1\" names no run").arg(current);
        const QString monitorName = runsElement.attribute(QStringLiteral("MonitorRunName"));
        // A missing or empty name keeps the one already set.
        if (!monitorName.isEmpty())
            runs.SetMonitorRunName(monitorName);
    }
    // Reached even without a "Runs" element; the first run, if there is one, then becomes current.
    runs.ResetCurrentRun(currentRun == 0 ? ZNumberedObjectID::Null() : ZRunManager::RunId(currentRun));

    const QDomElement collection = element.firstChildElement(QStringLiteral("ExperimentSettingsCollection"));
    if (!collection.isNull()) {
        std::set<int> loaded;
        for (QDomElement settings = collection.firstChildElement(QStringLiteral("ExperimentSettings"));
             !settings.isNull();
             settings = settings.nextSiblingElement(QStringLiteral("ExperimentSettings"))) {
            bool ok = false;
            const QString idText = settings.attribute(QStringLiteral("SettingsId")).trimmed();
            const int settingsId = idText.toInt(&ok);
            // Id 0 is no set, and a repeated id would load into the set read before.
            if (!ok || settingsId <= 0 || loaded.count(settingsId) != 0) {
                qDebug().noquote()
                    << QStringLiteral("ZExperimentControl::Load: settings id \"%1\" passed over").arg(idText);
                continue;
            }
            loaded.insert(settingsId);
            registry.CreateSettings(settingsId, false)->Load(settings);
        }
        bool ok = false;
        int activeId = collection.attribute(QStringLiteral("ActiveSettingsId")).trimmed().toInt(&ok);
        // The set is ordered, so begin() is the smallest id: with sets 3 and 5, an active id of 4
        // or a missing one becomes 3. A saved 0 is kept.
        if (!ok || (activeId != 0 && loaded.count(activeId) == 0))
            activeId = loaded.empty() ? 0 : *loaded.begin();
        registry.AdoptActiveSettingsId(activeId);
    }

    m_loading = false;
    ZEventArgs finished;
    m_control.LoadFinished.Raise(m_control, finished);
}
