#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

// Reads one log file of the handheld Roamer logger: a sequence of blocks,
// each a 16-bit type, a length (32-bit when bit 15 of the type is set, else
// 16-bit) and its payload, little-endian. Every block is read inside its own
// bounds and the reader then goes on at the block's declared end, so a short
// or malformed block never shifts the next one; a length past the end of the
// file is cut to the bytes left. What the blocks say goes to a sink. Pure:
// no device, no hardware manager.
class RoamerLogReader
{
public:
    // What a log file tells, block by block. Times are seconds since the
    // first start-time block of the file.
    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual void OnRunName(const QString& /*name*/) {}
        // The run's start and end, in seconds after 2000-01-01 00:00 local
        // time; the end is 0 when the file does not tell it.
        virtual void OnRunStart(double /*start*/, double /*end*/) {}
        virtual void OnSelectSensor(int /*sensorId*/) {}
        // Single values of the selected sensor: (measurement id, time, value).
        virtual void OnValue(int /*measurementId*/, double /*time*/, double /*value*/) {}
        // Calibration coefficients of a measurement of the selected sensor.
        virtual void OnCalibration(int /*measurementId*/, const QVector<double>& /*coefficients*/) {}
        // Raw sample records of the selected sensor at the period of the last
        // period block (0 before any).
        virtual void OnSampleData(const uchar* /*bytes*/, qint64 /*length*/, double /*period*/) {}
    };

    enum BlockType
    {
        RunName = 1,
        StartTime = 2,
        SelectSensor = 3,
        SamplePeriod = 4,
        SingleValues = 5,
        CalibrationFirst = 6,
        CalibrationLast = 8,
        Unused = 9,
        SampleData = 0x8001,
    };

    static constexpr int kMaxCoefficients = 16;
    // A run longer than this (seconds) is taken as a broken end record.
    static constexpr double kMaxRunSeconds = 1000000.0;

    // Reads the whole file; answers the number of blocks read. Blocks of a
    // sensor's values before any sensor was selected are passed on too: the
    // sink decides what a value without a sensor means.
    static int Read(const QByteArray& file, Sink& sink);
};
