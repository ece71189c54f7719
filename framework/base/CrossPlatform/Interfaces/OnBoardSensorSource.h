#pragma once

#include <QByteArray>

// Where the computer's own sensors come from: one platform source per kind
// of built-in sensor, feeding whole records that the sensors' datasheet
// macros decode. Nothing in this program makes one yet; the on-board
// interface takes them through OnBoardSensorInterface::SetSource. The sound
// source also has three settings and a connection of its own; the other
// sources keep the defaults below.
class OnBoardSensorSource
{
public:
    virtual ~OnBoardSensorSource() = default;

    // Lets the platform sensor go before the source is deleted.
    virtual void Release() = 0;
    virtual void SetSamplePeriod(double seconds) = 0;
    virtual void Stop() = 0;
    // Appends the records that arrived since the last read; false when the
    // read failed.
    virtual bool ReadPending(QByteArray& records) = 0;
    // Whether the sensor can deliver at all (asked of the position source).
    virtual bool IsAvailable() const { return true; }

    // ---- the sound source ----
    virtual void SetFirstSetting(double) {}
    virtual void SetSecondSetting(double, double) {}
    virtual void SetThirdSetting(int, double) {}
    virtual bool IsSourceConnected() const { return false; }
    virtual void Connect() {}
    virtual void Disconnect() {}
};
