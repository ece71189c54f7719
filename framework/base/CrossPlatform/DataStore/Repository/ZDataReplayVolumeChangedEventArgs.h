#pragma once

#include "Foundation/Events/ZEventArgs.h"

namespace ZData {

// The replay's volume or its muting changed; carries both as they are now.
class ZDataReplayVolumeChangedEventArgs : public ZEventArgs
{
public:
    ZDataReplayVolumeChangedEventArgs(double volume, bool muted) : m_volume(volume), m_muted(muted) {}

    double GetVolume() const { return m_volume; }
    bool IsMuted() const { return m_muted; }

private:
    double m_volume;
    bool m_muted;
};

} // namespace ZData
