#pragma once

#include <QByteArray>
#include <QVector>

// The calibrations a wireless sensor keeps for the user, one record per
// channel: entries packed one after the other, little-endian floats. Type 1
// is a two-point calibration (measurement id, raw1, calibrated1, raw2,
// calibrated2: 18 bytes), type 2 an offset (measurement id, offset: 6
// bytes). A record holds 1 to 108 bytes. Also the factory calibrations:
// groups of four values, two (raw, calibrated) points each. Pure.
class BLEUserCalRecord
{
public:
    static constexpr int kTwoPointType = 1;
    static constexpr int kOffsetType = 2;
    static constexpr int kTwoPointSize = 18;
    static constexpr int kOffsetSize = 6;
    static constexpr int kMaxRecordSize = 108;
    // Factory calibrations of a plug-in sensor are read through its port,
    // whose length byte holds count x 16: at most 15 of them.
    static constexpr int kMaxFactoryCalibrations = 15;

    struct Entry
    {
        int type = kTwoPointType;
        int measurementId = 0;
        float raw1 = 0.0f;
        float calibrated1 = 0.0f;
        float raw2 = 0.0f;
        float calibrated2 = 0.0f;
        float offset = 0.0f;
    };

    enum class Status
    {
        Ok,
        // The record is empty or longer than 108 bytes.
        BadLength,
        // An entry's type is neither 1 nor 2.
        UnknownType,
        // An entry runs past the record's end.
        Truncated,
        // A two-point entry whose points share their raw value (or have no
        // finite one).
        EqualPoints
    };

    // The entries in order; one that would carry the record past 108 bytes is
    // left out.
    static QByteArray Encode(const QVector<Entry>& entries);
    // The entries up to the first bad one (all of them with Ok).
    static Status Decode(const QByteArray& record, QVector<Entry>& entries);

    // A plug-in sensor's 16.16 fixed-point calibration word.
    static double FactoryWordValue(qint32 word) { return double(word) / 65536.0; }
    // Each group of four (raw1, calibrated1, raw2, calibrated2) has two
    // distinct points.
    static bool AreFactoryPointsValid(const QVector<double>& values);
};
