#pragma once

class QDomElement;
class ZExperimentControl;

// What the document's "ExperimentControl" element holds: the current run and
// the monitor run's name ("Runs"), and the settings sets with the active one
// ("ExperimentSettingsCollection" with one "ExperimentSettings" per set).
// Reading replaces the control's settings sets and its current run; it does
// not change the run state. A current run that names no run of the
// experiment falls back to the first run; set ids that are no positive
// number, or that repeat, are passed over; an active id that names no set
// read falls back to the smallest. GUI thread.
class ZExperimentControlPersistence
{
public:
    explicit ZExperimentControlPersistence(ZExperimentControl& control);
    ZExperimentControlPersistence(const ZExperimentControlPersistence&) = delete;
    ZExperimentControlPersistence& operator=(const ZExperimentControlPersistence&) = delete;

    void Save(QDomElement& element) const;
    // Raises LoadStarting first and LoadFinished last.
    void Load(const QDomElement& element);
    bool IsLoading() const { return m_loading; }

private:
    ZExperimentControl& m_control;
    bool m_loading = false;
};
