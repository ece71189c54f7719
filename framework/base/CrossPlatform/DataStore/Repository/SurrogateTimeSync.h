#pragma once

#include "DataStore/Contracts/IDataTimeSyncAndControl.h"

class ZDataValue;

namespace ZData {
class IRepository;
}

// The replay participant that stands in for a time source while manual
// sampling runs: it answers the data timer with a 1 ms resolution and zeros,
// ignores every command, and passes on the time of each manual sample.
// It is registered with the repository's data timer for exactly its lifetime.
class SurrogateTimeSync : public ZData::IDataTimeSyncAndControl
{
public:
    // Registers itself with the repository (which hands it to its data timer).
    explicit SurrogateTimeSync(ZData::IRepository& repository);
    // Unregisters itself before its events go.
    ~SurrogateTimeSync() override;

    double GetTimeResolution() const override { return 0.001; }
    void GetFrameRange(int& first, int& last) const override;
    double GetTimeOffset(const QUuid&) const override { return 0.0; }
    double GetDuration(const QUuid&) const override { return 0.0; }
    double GetStartTime() const override { return 0.0; }
    bool IsPlaying() const override { return false; }
    bool IsTimeSyncActive() const override { return false; }
    void Play() override {}
    void Pause() override {}
    void Seek(double) override {}
    void Rewind() override {}
    void Stop() override {}
    void SetSpeed(int) override {}
    void SetMuted(bool) override {}
    void SetVolume(double) override {}

    // Raises ReplayTimeUpdated with the time, when it has subscribers.
    void RaiseTimeUpdated(const ZDataValue& time);

private:
    ZData::IRepository& m_repository;
};
