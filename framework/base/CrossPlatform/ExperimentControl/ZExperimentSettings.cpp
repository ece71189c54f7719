#include "ExperimentControl/ZExperimentSettings.h"

#include <limits>
#include <memory>

namespace {

std::unique_ptr<ZExperimentSettings>& DefaultSettings()
{
    static std::unique_ptr<ZExperimentSettings> settings;
    return settings;
}

} // namespace

ZExperimentSettings::ZExperimentSettings(int settingsId) : m_settingsId(settingsId) {}

ZExperimentSettings::~ZExperimentSettings() = default;

ZExperimentSettings* ZExperimentSettings::GetDefaultSettings()
{
    if (!DefaultSettings())
        DefaultSettings() = std::make_unique<ZExperimentSettings>();
    return DefaultSettings().get();
}

void ZExperimentSettings::DeleteDefaultSettings()
{
    DefaultSettings().reset();
}

double ZExperimentSettings::GetPlaybackPosition(int runNumber) const
{
    return m_playbackPositions.value(runNumber, std::numeric_limits<double>::infinity());
}

void ZExperimentSettings::CopyFrom(const ZExperimentSettings& source)
{
    if (&source == this)
        return;
    m_recordingMode = source.m_recordingMode;
    m_commonRate = source.m_commonRate;
    m_useCommonRate = source.m_useCommonRate;
    m_playbackRun = source.m_playbackRun;
    for (auto it = source.m_playbackPositions.cbegin(); it != source.m_playbackPositions.cend(); ++it)
        m_playbackPositions.insert(it.key(), std::numeric_limits<double>::infinity());
}
