#pragma once

#include <QByteArray>
#include <QVector>

#include <functional>

class QDomElement;
class QuartzDriver;

// A smart sensor's memory on a port of the universal interface: its
// datasheet (an 8-byte header whose words at offsets 4 and 6 add up to the
// datasheet's size, then the datasheet), its factory and user calibrations,
// and raw reads and writes. The interface owns it beside its driver. Runs on
// the thread that drives the hardware manager.
class QuartzSensorMemory
{
public:
    static constexpr int kDatasheetAttempts = 5;
    static constexpr int kDatasheetRetryMs = 100;
    static constexpr int kDatasheetHeaderSize = 8;
    static constexpr int kMinDatasheetSize = 10;
    static constexpr int kMaxDatasheetSize = 8192;
    // The factory read names its length (16 bytes a calibration) in one byte.
    static constexpr int kMaxFactoryCalibrations = 15;

    // sleep: the pause between datasheet attempts (null: a real sleep).
    explicit QuartzSensorMemory(QuartzDriver& driver, std::function<void(int ms)> sleep = nullptr);

    void SetSleep(std::function<void(int ms)> sleep) { m_sleep = std::move(sleep); }
    // Five attempts, 100 ms apart; each failed step is logged.
    bool ReadDatasheet(int channel, QDomElement& element);
    // count calibrations of four 16.16 values each; sensor 266 keeps one
    // double in the first 8 bytes.
    bool ReadFactoryCalibrations(int channel, int sensorId, int count, QVector<double>& values);
    bool ReadUserCalibration(int channel, int length, QByteArray& data);
    bool WriteUserCalibration(int channel, const QByteArray& data);

private:
    bool TryReadDatasheet(int channel, QDomElement& element);

    QuartzDriver& m_driver;
    std::function<void(int)> m_sleep;
};
