#pragma once

#include <QByteArray>
#include <QVector>
#include <QtEndian>

#include <cmath>
#include <cstring>

// A binary sensor datasheet written byte by byte from the format, as a
// sensor keeps it in its memory: the base block (header, name, rates,
// measurement records, checksum) and, for version 2, the extension block of
// sub-records and its checksum. Independent of the program's own writer, so
// a test that reads it checks the reader against the format, not against
// itself. The overrides write wrong numbers into an otherwise whole image
// (the checksums are taken over what is written).
struct EmulatedSensorDatasheet
{
    struct Measurement
    {
        int id = 1;
        QByteArray name;
        QByteArray units;
        QByteArray shortName;
        QByteArray macro; // from Macro()
        int flags = 0x01;
        double accuracy = 0.0;
        int precision = 2;
        int display = 1;
        double minimum = 0.0;
        double maximum = 0.0;
        double typicalMin = 0.0;
        double typicalMax = 0.0;
    };

    int id = 4321;
    int maxDatasheet = 0x2000;
    int sensorClass = 0;
    QByteArray version = "2.0";
    QByteArray model;
    QByteArray icon = QByteArray(32, '\0');
    QByteArray name;
    qint32 minRate = 1;
    qint32 maxRate = 1000;
    qint32 defaultRate = 20;
    qint32 latency = 0;
    qint32 warmup = 0;
    QVector<Measurement> measurements;
    // Whole sub-records (type, 16-bit length, body) after the short names.
    QVector<QByteArray> extraSubRecords;

    int datasheetLengthOverride = -1;
    int extLengthOverride = -1;
    int countOverride = -1;

    bool FixedPoint() const { return !((id >= 20000 && id <= 20999) || (id >= 30000 && id <= 30999)); }

    static void Put16(QByteArray& bytes, int value)
    {
        char raw[2];
        qToLittleEndian<quint16>(quint16(value), raw);
        bytes.append(raw, 2);
    }
    static void Put32(QByteArray& bytes, quint32 value)
    {
        char raw[4];
        qToLittleEndian<quint32>(value, raw);
        bytes.append(raw, 4);
    }
    static quint32 Checksum(const QByteArray& bytes)
    {
        quint32 sum = 0;
        for (char c : bytes)
            sum += uchar(c);
        return ~sum;
    }
    static QByteArray Text(const QByteArray& text) { return text + '\0'; }
    static QByteArray SubRecord(int type, const QByteArray& body)
    {
        QByteArray bytes(1, char(type));
        Put16(bytes, int(body.size()));
        return bytes + body;
    }

    QByteArray Value(double value) const
    {
        QByteArray bytes;
        if (FixedPoint()) {
            Put32(bytes, quint32(qint32(std::trunc(value * 65536.0))));
        } else {
            const float f = float(value);
            quint32 bits = 0;
            std::memcpy(&bits, &f, 4);
            Put32(bytes, bits);
        }
        return bytes;
    }
    // A macro record: kind, the length of what follows, the body and the
    // parameters in this datasheet's value form.
    QByteArray Macro(int kind, const QByteArray& body, const QVector<double>& params = {}) const
    {
        QByteArray rest = body;
        for (double p : params)
            rest += Value(p);
        return QByteArray(1, char(kind)) + char(rest.size()) + rest;
    }
    static QByteArray Input(int id)
    {
        QByteArray bytes;
        Put16(bytes, id);
        return bytes;
    }

    QByteArray Build() const
    {
        QByteArray bytes;
        Put16(bytes, id);
        Put16(bytes, maxDatasheet);
        Put16(bytes, 0);
        Put16(bytes, 0);
        Put16(bytes, sensorClass);
        bytes += version.left(4).leftJustified(4, '\0');
        bytes += model.left(10).leftJustified(10, '\0');
        Put16(bytes, countOverride >= 0 ? countOverride : int(measurements.size()));
        bytes += icon.left(32).leftJustified(32, '\0');
        bytes += Text(name);
        for (qint32 v : {minRate, maxRate, defaultRate, latency, warmup})
            Put32(bytes, quint32(v));
        for (const Measurement& m : measurements) {
            Put16(bytes, m.id);
            bytes += Text(m.name) + Text(m.units) + m.macro;
            bytes += char(m.flags);
            bytes += Value(m.accuracy);
            bytes += char(m.precision);
            bytes += char(m.display);
            bytes += Value(m.minimum) + Value(m.maximum) + Value(m.typicalMin) + Value(m.typicalMax);
        }
        const int length = datasheetLengthOverride >= 0 ? datasheetLengthOverride : int(bytes.size()) + 4;
        qToLittleEndian<quint16>(quint16(length), bytes.data() + 4);
        const bool version2 = version.size() >= 1 && version.at(0) >= '2';
        QByteArray extension;
        if (version2) {
            QByteArray shortNames;
            for (const Measurement& m : measurements) {
                Put16(shortNames, m.id);
                shortNames += Text(m.shortName);
            }
            extension = SubRecord(3, shortNames);
            for (const QByteArray& record : extraSubRecords)
                extension += record;
            const int ext = extLengthOverride >= 0 ? extLengthOverride : int(extension.size()) + 4;
            qToLittleEndian<quint16>(quint16(ext), bytes.data() + 6);
        }
        Put32(bytes, Checksum(bytes));
        if (version2) {
            bytes += extension;
            Put32(bytes, Checksum(extension));
        }
        return bytes;
    }

    // A motion-like sensor of two measurements on fixed-point values: a raw
    // two-byte reading and a factory-calibrated distance computed from it.
    static EmulatedSensorDatasheet TwoMeasurementSensor()
    {
        EmulatedSensorDatasheet sheet;
        sheet.name = "Stored Probe";
        sheet.model = "SP-1";
        Measurement raw;
        raw.id = 1;
        raw.name = "Raw Reading";
        raw.units = "counts";
        raw.flags = 0x02; // internal
        raw.display = 0;
        raw.macro = sheet.Macro(1, QByteArray(1, char(2)));
        Measurement distance;
        distance.id = 2;
        distance.name = "Distance";
        distance.units = "m";
        distance.shortName = "Dist";
        distance.flags = 0x01 | 0x08;
        distance.accuracy = 0.01;
        distance.display = 2;
        distance.minimum = -0.5;
        distance.maximum = 6.0;
        distance.typicalMax = 2.0;
        distance.macro = sheet.Macro(3, Input(1), {0.0, 0.001, 0.0, 0.0});
        sheet.measurements = {raw, distance};
        return sheet;
    }
};
