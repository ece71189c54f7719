#pragma once

#include "fakes/FakeMacroSensor.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QtEndian>

#include <initializer_list>
#include <memory>

// A sensor of the given "Measurement" elements, as the builder and the macro
// list make it, sampling every period seconds.
inline std::unique_ptr<FakeMacroSensor> SensorOf(const QString& measurements, double period = 0.01,
                                                 int sensorId = 1000)
{
    QDomDocument document;
    document.setContent(QStringLiteral("<Sensor ID=\"%1\">%2</Sensor>").arg(sensorId).arg(measurements));
    auto sensor = std::make_unique<FakeMacroSensor>(document.documentElement(), period);
    sensor->Configure(64, true);
    return sensor;
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values)
        bytes.append(char(value));
    return bytes;
}

// Records of one little-endian double each: the input of a "RawDigital"
// reader of DataSize 8.
inline QByteArray Doubles(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (const double value : values) {
        char raw[8];
        qToLittleEndian(value, raw);
        bytes.append(raw, 8);
    }
    return bytes;
}

inline QByteArray Int32s(std::initializer_list<qint32> values)
{
    QByteArray bytes;
    for (const qint32 value : values) {
        char raw[4];
        qToLittleEndian(value, raw);
        bytes.append(raw, 4);
    }
    return bytes;
}

// Measurement 0: an internal reader of one double per record, the input of
// the macro under test.
inline QString DoubleInput()
{
    return QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>");
}
