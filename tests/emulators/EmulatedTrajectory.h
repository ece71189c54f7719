#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Makes the sample records an emulated sensor streams from a quantity that
// varies in time: record k is the quantity at time k × period, encoded into
// the record's bytes. A motion sensor's quantity is the echo time of its
// ultrasound pulse over a trajectory of distances.
class EmulatedTrajectory
{
public:
    EmulatedTrajectory() = delete;

    // The bytes of record index (sampled at seconds) of the given size.
    using RecordGenerator = std::function<QByteArray(qint64 index, double seconds, int recordSize)>;
    // A value of the quantity at a time.
    using Quantity = std::function<double(double seconds)>;
    // The record bytes of one value.
    using Encoder = std::function<QByteArray(double value, int recordSize)>;

    // The round trip of an echo over a distance, in microseconds: 2·d/c·10^6.
    static double EchoMicroseconds(double distanceMetres, double speedOfSound);
    static RecordGenerator Records(Quantity quantity, Encoder encode);
    // Echo times over a trajectory of distances in metres.
    static RecordGenerator Echo(Quantity distanceMetres, double speedOfSound, Encoder encode);
    // The value rounded to an unsigned integer, little-endian, filling the record.
    static QByteArray LittleEndian(double value, int recordSize);
};
