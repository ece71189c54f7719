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

// Records of one little-endian value each.
template <class Value> QByteArray LittleEndianRecords(std::initializer_list<Value> values)
{
    QByteArray bytes;
    for (const Value value : values) {
        char raw[sizeof(Value)];
        qToLittleEndian(value, raw);
        bytes.append(raw, int(sizeof(Value)));
    }
    return bytes;
}

// The input of a "RawDigital" reader of DataSize 8.
inline QByteArray Doubles(std::initializer_list<double> values)
{
    return LittleEndianRecords(values);
}

inline QByteArray Int32s(std::initializer_list<qint32> values)
{
    return LittleEndianRecords(values);
}

// Measurement 0: an internal reader of one double per record, the input of
// the macro under test.
inline QString DoubleInput()
{
    return QStringLiteral("<Measurement ID=\"0\" Type=\"RawDigital\" DataSize=\"8\" Internal=\"1\"/>");
}
