#pragma once

#include "Interfaces/NorvaInterface.h"

#include <QMutex>

#include <array>
#include <memory>

class OnBoardSensorSource;

// The sensors built into the computer (interface type 23, "OnBoardSensors"):
// five channels, one per kind of built-in sensor (channel 1 is the sound
// sensor), each read from a platform source (OnBoardSensorSource) whose
// records go to the channel's sensor. No platform source exists in this
// program, and every operation that needs one does nothing while it is
// absent; the hardware manager makes this interface only when the
// interface-support query for type 23 is answered yes. Runs on the thread
// that drives the hardware manager.
class OnBoardSensorInterface : public NorvaInterface
{
public:
    static constexpr int kChannelCount = 5;
    static constexpr int kSoundChannel = 1;
    static constexpr int kPositionChannel = 2;
    static constexpr int kSoundSensorId = 2014;

    // The record that the sound source and the interface share: a flag and
    // two counters under a mutex of its own (its producer writes it from the
    // platform's thread).
    struct SharedBuffer
    {
        QMutex mutex;
        bool flag = false;
        int counters[2] = {0, 0};
    };

    explicit OnBoardSensorInterface(DatasheetManager* datasheets = nullptr,
                                    INorvaInterfaceHost* host = nullptr);
    ~OnBoardSensorInterface() override;

    // Lets the hardware manager make this interface for type 23.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);

    // The sensor id the channel carries (2012, 2014, 2015, 2013, 2017), and
    // the bytes of one of its records; 0 outside 0..4.
    static int SensorIdOfChannel(int channel);
    static int RecordSizeOfChannel(int channel);

    // Gives the channel its platform source (null: none); an earlier one is
    // released.
    void SetSource(int channel, std::unique_ptr<OnBoardSensorSource> source);
    OnBoardSensorSource* GetSource(int channel) const;
    void SetSharedBuffer(std::unique_ptr<SharedBuffer> buffer);

    // The sound source's settings: a, then (b, a), then (c, d).
    void SetOnBoardParameters(double a, double b, int c, double d);

    // ---- INorvaInterface ----
    bool IsConnected() const override { return true; }
    void ResetSampleState() override;
    void PollForConnections() override {}
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    bool StopSampling() override;
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    double RoundSamplePeriod(const Zuzer::ISensor*, double period, bool) const override { return period; }
    bool ListSelectableSensors(int channelType, QVector<QPair<QString, int>>& sensors) override;
    bool IsChannelReady(const Zuzer::IInterfaceChannel* channel) const override;

protected:
    void OnSensorTurnedOn(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args) override;

private:
    void OnSensorTurnedOff(Zuzer::IZuzer& hardware, Zuzer::SensorEventArgs& args);
    NorvaSensor* SensorOn(int channel) const;
    // The channel's sensor passes the test its poll reads it under.
    bool PassesReadTest(int channel, const NorvaSensor& sensor) const;
    // Channel 1 under a trigger frame: the records as one frame of pairs for
    // every measurement of the sound sensor.
    void RaiseSoundFrame(NorvaPollContext& poll, NorvaSensor& sensor, const QByteArray& records);
    static void ReleaseSource(std::unique_ptr<OnBoardSensorSource>& source, bool sound);

    std::array<std::unique_ptr<OnBoardSensorSource>, kChannelCount> m_sources;
    std::unique_ptr<SharedBuffer> m_sharedBuffer;
};
