#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "DataStore/Values/SamplingRate.h"
#include "ExperimentControl/ExperimentControlCodes.h"
#include "Foundation/ZEventHandlerHost.h"

#include <QMap>

// One set of experiment settings: how the next run is taken (recording mode,
// the common sampling rate and whether every sensor uses it, whether the run
// needs hardware) and how runs are played back (the playback run, a saved
// playback position per run and the speed). The experiment control keeps
// several under settings ids and copies the active one into its run copy when
// a recording or monitoring starts. GUI thread only.
class ZExperimentSettings : public ZEventHandlerHost
{
public:
    // Continuous, Record, 20 Hz common rate not in use, no playback run.
    explicit ZExperimentSettings(int settingsId = 0);
    ZExperimentSettings(const ZExperimentSettings&) = delete;
    ZExperimentSettings& operator=(const ZExperimentSettings&) = delete;
    ~ZExperimentSettings() override;

    // The process-wide settings that stand in whenever no settings id is
    // active; created on first use.
    static ZExperimentSettings* GetDefaultSettings();
    // Deletes them (the experiment control's shutdown); the next use makes new ones.
    static void DeleteDefaultSettings();

    int GetSettingsId() const { return m_settingsId; }

    ExperimentControls::RecordingMode::Enum GetRecordingMode() const { return m_recordingMode; }
    void SetRecordingMode(ExperimentControls::RecordingMode::Enum mode) { m_recordingMode = mode; }
    ExperimentControls::ToolMode::Enum GetToolMode() const { return m_toolMode; }
    void SetToolMode(ExperimentControls::ToolMode::Enum mode) { m_toolMode = mode; }
    // Runs are taken without hardware (samples entered by hand).
    bool GetNoHardwareFlag() const { return m_noHardware; }
    void SetNoHardwareFlag(bool flag) { m_noHardware = flag; }

    const SamplingRate& GetCommonSamplingRate() const { return m_commonRate; }
    void SetCommonSamplingRate(const SamplingRate& rate) { m_commonRate = rate; }
    bool GetUseCommonSamplingRate() const { return m_useCommonRate; }
    void SetUseCommonSamplingRate(bool use) { m_useCommonRate = use; }

    const Namespaces::ZNumberedObjectID& GetPlaybackRun() const { return m_playbackRun; }
    void SetPlaybackRun(const Namespaces::ZNumberedObjectID& run) { m_playbackRun = run; }
    // Seconds into the run; +infinity when none was saved.
    double GetPlaybackPosition(int runNumber) const;
    void SetPlaybackPosition(int runNumber, double seconds)
    {
        m_playbackPositions.insert(runNumber, seconds);
    }
    // The replay speed as a power of two.
    int GetPlaybackSpeed() const { return m_playbackSpeed; }
    void SetPlaybackSpeed(int speed) { m_playbackSpeed = speed; }

    // Takes over what decides the next run: the recording mode, the common rate
    // and its use, and the playback run; every run with a saved position gets
    // the position "not set". The id, tool mode, playback speed and the
    // no-hardware flag stay.
    void CopyFrom(const ZExperimentSettings& source);

private:
    int m_settingsId;
    ExperimentControls::RecordingMode::Enum m_recordingMode = ExperimentControls::RecordingMode::Continuous;
    ExperimentControls::ToolMode::Enum m_toolMode = ExperimentControls::ToolMode::Record;
    bool m_noHardware = false;
    SamplingRate m_commonRate{20.0, 7936};
    bool m_useCommonRate = false;
    Namespaces::ZNumberedObjectID m_playbackRun;
    QMap<int, double> m_playbackPositions;
    int m_playbackSpeed = 0;
};
