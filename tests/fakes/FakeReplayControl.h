#pragma once

#include "DataStore/Contracts/IDataReplayControl.h"

#include <QStringList>
#include <algorithm>

// A replay clock moved by the test. Over a range set by the test it plays,
// pauses, seeks (clamped to the range as the data timer does: beyond the end
// is held back, before the start ignored), steps by a fixed step and keeps
// speed, loop and sound; every call is written to `calls` ("Seek 2.5",
// "SetSpeed 1", "Play"). Before SetRange it has no replay and does nothing,
// as the data timer without a replay.
class FakeReplayControl : public ZData::IDataReplayControl
{
public:
    void SetRange(double start, double end)
    {
        m_start = start;
        m_end = end;
        m_active = true;
        if (m_time < start)
            m_time = start;
    }

    void Play() override
    {
        Log(QStringLiteral("Play"));
        if (!m_active || m_playing)
            return;
        m_playing = true;
        PlaybackStarted.Raise(*this);
    }
    void Pause() override
    {
        Log(QStringLiteral("Pause"));
        if (!m_active || !m_playing)
            return;
        m_playing = false;
        PlaybackPaused.Raise(*this);
    }
    bool IsReplayActive() const override { return m_active; }
    bool IsPlaying() const override { return m_playing; }
    void Seek(double time) override
    {
        Log(QStringLiteral("Seek %1").arg(time));
        if (!m_active || time > m_end || time < m_start)
            return;
        m_time = time;
    }
    double GetCurrentReplayTime() const override { return m_time; }
    double GetRunStartValue() const override { return m_runStart; }
    void StepForward() override { Step(QStringLiteral("StepForward"), m_step); }
    void StepBack() override { Step(QStringLiteral("StepBack"), -m_step); }
    void Rewind() override
    {
        Log(QStringLiteral("Rewind"));
        if (m_active)
            MoveTo(m_start);
    }
    void GoToEnd() override
    {
        Log(QStringLiteral("GoToEnd"));
        if (m_active)
            m_time = m_end;
    }
    void GetRange(ZDataValue& start, ZDataValue& end) const override
    {
        start = m_active ? RangeStart() : ZDataValue(0.0);
        end = m_active ? ZDataValue(m_end) : ZDataValue(0.0);
    }
    ZData::IDataTimeSyncAndControl* GetTimeSync() const override { return nullptr; }
    void SetSpeed(int exponent) override
    {
        Log(QStringLiteral("SetSpeed %1").arg(exponent));
        if (exponent == m_speed)
            return;
        m_speed = exponent;
        SpeedChanged.Raise(*this);
    }
    int GetSpeed() const override { return m_speed; }
    void GetSpeedRange(int& minimum, int& maximum) const override
    {
        minimum = -4;
        maximum = maximumSpeed;
    }
    void SetLoop(bool loop) override
    {
        Log(QStringLiteral("SetLoop %1").arg(loop));
        m_loop = loop;
    }
    bool GetLoop() const override { return m_loop; }
    void SetMuted(bool muted) override
    {
        Log(QStringLiteral("SetMuted %1").arg(muted));
        if (muted == m_muted)
            return;
        m_muted = muted;
        ZData::ZDataReplayVolumeChangedEventArgs args(m_volume, m_muted);
        ReplayVolumeChanged.Raise(*this, args);
    }
    bool IsMuted() const override { return m_muted; }
    void SetVolume(double volume) override
    {
        Log(QStringLiteral("SetVolume %1").arg(volume));
        m_volume = volume;
        ZData::ZDataReplayVolumeChangedEventArgs args(m_volume, m_muted);
        ReplayVolumeChanged.Raise(*this, args);
    }
    double GetVolume() const override { return m_volume; }
    bool IsTimeSyncActive() const override { return false; }
    void Stop() override
    {
        ++m_stops;
        m_playing = false;
    }

    int GetStopCount() const { return m_stops; }
    // Moves the clock and raises ReplayTimeUpdated with the time.
    void MoveTo(double time)
    {
        m_time = time;
        ZData::ZDataReplayTimeUpdatedEventArgs args{ZDataValue(time)};
        ReplayTimeUpdated.Raise(*this, args);
    }

    QStringList calls;
    // An empty range start (read as NaN by its users) when set.
    bool emptyStart = false;
    int maximumSpeed = 4;
    double m_runStart = 0.0;

private:
    ZDataValue RangeStart() const { return emptyStart ? ZDataValue() : ZDataValue(m_start); }
    void Log(const QString& call) { calls.append(call); }
    void Step(const QString& name, double by)
    {
        Log(name);
        if (m_active && !m_playing)
            m_time = std::min(m_end, std::max(m_start, m_time + by));
    }

    bool m_active = false;
    bool m_playing = false;
    double m_start = 0.0;
    double m_end = 0.0;
    double m_time = 0.0;
    double m_step = 0.1;
    int m_speed = 0;
    bool m_loop = false;
    bool m_muted = false;
    double m_volume = 50.0;
    int m_stops = 0;
};
