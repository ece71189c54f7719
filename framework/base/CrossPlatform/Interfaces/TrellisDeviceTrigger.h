#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

class NorvaPollContext;
class NorvaSensor;
class TrellisInterface;

// The trigger a Trellis device watches for itself: the 10-byte record that
// arms or disarms it on a channel, the arming before a run (the channel then
// streams one status byte a millisecond until the level is crossed), and
// the frame of records around the trigger read once it fired. Owned by its
// interface, whose driver and host it uses; runs on the thread that drives
// the hardware manager.
class TrellisDeviceTrigger
{
public:
    // The record that arms (or, as made by default, disarms) the trigger.
    struct Record
    {
        qint16 level = 0;
        quint16 preTrigger = 0;
        quint16 postTrigger = 0;
        quint16 flags = 0;
        QByteArray Encode() const;
    };
    // The record for a trigger on the measurement at index among the
    // sensor's raw ones: pre and post counts of samples at the period, 512
    // at most together; the level saturates to 16 bits.
    static Record MakeRecord(double rawLevel, int edgeKind, int index, double preTrigger, double postTrigger,
                             double period);
    static constexpr int kMaxSamples = 512;

    explicit TrellisDeviceTrigger(TrellisInterface& owner);
    TrellisDeviceTrigger(const TrellisDeviceTrigger&) = delete;
    TrellisDeviceTrigger& operator=(const TrellisDeviceTrigger&) = delete;

    // Disarms the channel's trigger, then arms it when the manager's trigger
    // watches one of the sensor's raw measurements; false when a request that
    // must succeed failed (or the measurement's scale cannot be read).
    bool Arm(int position, NorvaSensor* sensor, double period);
    // The trigger fired: stops every channel's stream, reads the frame
    // around it and hands it to the sensor; false when a request failed or
    // the device's answer is out of range.
    bool ReadFrame(int position, NorvaSensor* sensor, NorvaPollContext& poll);

private:
    TrellisInterface& m_owner;
    // As large as the frame's records (up to 512), whatever the stream
    // buffer's size.
    std::vector<uchar> m_frameBuffer;
};
