// The Roamer logger's log files: blocks read inside their bounds, the run's
// start and end, and what reaches the sensors.
#include "Interfaces/RoamerLogReader.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <string>
#include <vector>

namespace {

QByteArray Word16(int value)
{
    uchar bytes[2];
    qToLittleEndian<quint16>(quint16(value), bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 2);
}

QByteArray Word32(quint32 value)
{
    uchar bytes[4];
    qToLittleEndian<quint32>(value, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 4);
}

QByteArray Float32(float value)
{
    uchar bytes[4];
    qToLittleEndian<float>(value, bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), 4);
}

QByteArray Block(int type, const QByteArray& payload)
{
    if (type & 0x8000)
        return Word16(type) + Word32(quint32(payload.size())) + payload;
    return Word16(type) + Word16(payload.size()) + payload;
}

struct Recorder : RoamerLogReader::Sink
{
    void OnRunName(const QString& name) override { events.push_back("name " + name.toStdString()); }
    void OnRunStart(double start, double end) override
    {
        events.push_back("start " + std::to_string(start) + " end " + std::to_string(end));
    }
    void OnSelectSensor(int id) override { events.push_back("sensor " + std::to_string(id)); }
    void OnValue(int id, double time, double value) override
    {
        events.push_back("value " + std::to_string(id) + " at " + std::to_string(time) + " = " +
                         std::to_string(value));
    }
    void OnCalibration(int id, const QVector<double>& coefficients) override
    {
        std::string text = "calibration " + std::to_string(id);
        for (double c : coefficients)
            text += " " + std::to_string(c);
        events.push_back(text);
    }
    void OnSampleData(const uchar*, qint64 length, double period) override
    {
        events.push_back("samples " + std::to_string(length) + " at " + std::to_string(period));
    }
    std::vector<std::string> events;
};

} // namespace

TEST(RoamerLogReaderTest, ReadsARunBlockByBlock)
{
    const QByteArray file = Block(1, QByteArray("Swing\0", 6)) + Block(2, Word32(100) + Word16(500)) +
                            Block(3, Word16(21130) + QByteArray(1, '\0')) + Block(4, Float32(0.05f)) +
                            Block(0x8001, QByteArray(8, 'x')) + Block(2, Word32(102) + Word16(0)) +
                            Block(5, QByteArray(1, '\1') + Word16(1) + Float32(2.5f)) +
                            Block(6, Word16(2) + Word32(0x18000) + Word32(0xFFFF0000)) +
                            // The end record: kinds 2 and 6, 110.25 s.
                            Word16(2) + Word16(6) + Word32(110) + Word16(250);
    Recorder recorder;
    EXPECT_EQ(RoamerLogReader::Read(file, recorder), 9);
    const std::vector<std::string> expected = {
        "name Swing",
        "start 100.500000 end 110.250000",
        "sensor 21130",
        "samples 8 at 0.050000",
        "value 1 at 1.500000 = 2.500000",
        "calibration 2 1.500000 -1.000000",
    };
    EXPECT_EQ(recorder.events, expected);
}

TEST(RoamerLogReaderTest, MalformedBlocksNeverShiftTheNextOne)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        // A select block longer than its fields: the next block still starts
        // at the declared end.
        {"LongerThanItsFields",
         Block(3, Word16(7) + QByteArray(5, '\x55')) + Block(3, Word16(8) + QByteArray(1, '\0')),
         {"sensor 7", "sensor 8"}},
        // A block shorter than its fields reads no value from the next block.
        {"ShorterThanItsFields",
         Block(5, QByteArray(1, '\2') + Word16(1)) + Block(3, Word16(9) + QByteArray(1, '\0')),
         {"sensor 9"}},
        // A start block with hundredths in one byte.
        {"Hundredths", Block(2, Word32(5) + QByteArray(1, '\x07')), {"start 5.070000 end 0.000000"}},
        // A short file has no end record to read: the end is the start.
        {"ShortFile", Block(2, Word32(3) + Word16(0)), {"start 3.000000 end 3.000000"}},
        // An end record further than the longest run is not believed.
        {"FarEnd",
         Block(2, Word32(1) + Word16(0)) + Word16(2) + Word16(6) + Word32(2000000) + Word16(0),
         {"start 1.000000 end 1.000000"}},
        // A length past the end of the file is cut to what is left.
        {"PastTheEnd",
         Block(3, Word16(4) + QByteArray(1, '\0')) + Word16(0x8001) + Word32(1000) + "abc",
         {"sensor 4", "samples 3 at 0.000000"}},
        // Unknown types are stepped over by their length.
        {"Unknown",
         Block(0x77, QByteArray(9, '\3')) + Block(3, Word16(11) + QByteArray(1, '\0')),
         {"sensor 11"}},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        RoamerLogReader::Read(c.file, recorder);
        EXPECT_EQ(recorder.events, c.events) << c.name;
    }
}
