/*
 * Checks the probe-line side of NorvaBLEDriver byte for byte: raw writes and reads, CO2 frames,
 * Modbus requests and some device commands. ProbeSensor joins a driver to WirelessSensorEmulator,
 * which records what the driver sends. Answers come either from SetReply, keyed by command code,
 * or from SetProbe, which is handed the bytes written to the probe line. The tests then compare
 * the sent bytes, the returned values and the summed pause time.
 */
#include "Transports/NorvaBLEDriver.h"

#include "emulators/WirelessSensorEmulator.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <memory>

namespace {

using ProbeReply = WirelessSensorEmulator::Reply;

QByteArray ProbeHex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// A driver on an emulated sensor whose probe pauses cost no time.
struct ProbeSensor
{
    ProbeSensor()
    {
        // The hook adds the milliseconds up instead of sleeping. It captures this, so a
        // ProbeSensor must stay where it was built and not be copied or moved.
        driver.SetPause([this](int ms) { paused += ms; });
        driver.SetBLEDriver(&sensor);
    }
    // The commands of one code sent since the start.
    QVector<QByteArray> CommandsOf(int code) const
    {
        QVector<QByteArray> commands;
        // The first byte of a command is its code. The cast to quint8 keeps codes above 127 from
        // comparing as negative numbers.
        for (const auto& sent : sensor.GetSent())
            if (sent.id == 0x4A000002 && !sent.bytes.isEmpty() && quint8(sent.bytes[0]) == code)
                commands.append(sent.bytes);
        return commands;
    }

    // Declared before driver, so it is destroyed after it and the pointer given to SetBLEDriver
    // stays valid for the driver's whole life.
    WirelessSensorEmulator sensor;
    NorvaBLEDriver driver{[](const QString&) { return nullptr; }};
    int paused = 0;
};

QByteArray FloatBytes(float value)
{
    // The four bytes keep the host's order; memcpy copies them without breaking aliasing rules.
    QByteArray bytes(4, 0);
    memcpy(bytes.data(), &value, 4);
    return bytes;
}

TEST(NorvaBLEProbe, ProbeLineWritesInPiecesAndReadsWhatThereIs)
{
    ProbeSensor p;
    QByteArray data(40, 0);
    for (int i = 0; i < 40; ++i)
        data[i] = char(i);
    ASSERT_TRUE(p.driver.ProbeWrite(reinterpret_cast<const quint8*>(data.constData()), 40));
    // Forty bytes go out as 16 + 16 + 8, each piece behind the two bytes 35 00, where 0x35 is
    // command code 53.
    const QVector<QByteArray> writes = p.CommandsOf(53);
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes[0], ProbeHex("3500") + data.left(16));
    EXPECT_EQ(writes[1].size(), 2 + 16);
    EXPECT_EQ(writes[2], ProbeHex("3500") + data.mid(32));
    // A write of length zero succeeds without sending anything, so the count stays at 3.
    EXPECT_TRUE(p.driver.ProbeWrite(nullptr, 0));
    EXPECT_EQ(p.CommandsOf(53).size(), 3);

    p.sensor.SetReply(53, ProbeReply{0, ProbeHex("010203040506070809")});
    quint8 buffer[64] = {};
    int count = -1;
    ASSERT_TRUE(p.driver.ProbeRead(buffer, 64, count));
    EXPECT_EQ(count, 9);
    // A read is 35 01 followed by the room offered: 0x40 is the 64 bytes of the buffer.
    EXPECT_EQ(p.CommandsOf(53).last(), ProbeHex("350140"));
    // Nine bytes are on offer but there is room for 4, so the count must be cut to the caller's
    // limit or the buffer would overrun.
    ASSERT_TRUE(p.driver.ProbeRead(buffer, 4, count));
    EXPECT_EQ(count, 4);

    p.sensor.SetReply(53, ProbeReply{0, {}, true});
    EXPECT_FALSE(p.driver.ProbeWrite(reinterpret_cast<const quint8*>(data.constData()), 40));
    // Three good writes, two reads and one failed piece make six.
    EXPECT_EQ(p.CommandsOf(53).size(), 6); // the first piece failed: nothing more was sent
}

TEST(NorvaBLEProbe, BaudRatesAndLongCommandsOutsideTheLineAreRefusedUnsent)
{
    ProbeSensor p;
    EXPECT_TRUE(p.driver.SetProbeBaudRate(9600));
    EXPECT_TRUE(p.driver.SetProbeBaudRate(115200));
    EXPECT_EQ(p.CommandsOf(53), (QVector<QByteArray>{ProbeHex("3503"), ProbeHex("3504")}));
    // A rate without a code of its own is refused before anything is sent, as is the 60-byte
    // command below, so the count stays at 2.
    EXPECT_FALSE(p.driver.SetProbeBaudRate(57600));
    const QByteArray long60(60, 'x');
    EXPECT_FALSE(p.driver.ProbeCommand(0, reinterpret_cast<const quint8*>(long60.constData()), 60));
    EXPECT_EQ(p.CommandsOf(53).size(), 2);
}

TEST(NorvaBLEProbe, CO2FramesAndDigits)
{
    const quint8 value2000[5] = {0x07, 0xD0, 0, 0, 0};
    // The last byte makes everything after ff sum to zero in eight bits: 01 + 88 + 07 + d0 =
    // 0x160, low byte 60, and 0x100 - 0x60 = a0.
    EXPECT_EQ(NorvaBLEDriver::CO2Frame(0x88, value2000), ProbeHex("ff018807d0000000a0"));
    ProbeSensor p;
    ASSERT_TRUE(p.driver.CO2SendCommand88(2000));
    // 2000 is 0x07D0, high byte first. One extra 00 follows the nine-byte frame on the line.
    EXPECT_EQ(p.CommandsOf(53).last(), ProbeHex("3500" "ff018807d0000000a0" "00"));

    struct Case
    {
        const char* reply;
        int start;
        bool ok;
        int value;
    };
    // Only a nine-byte reply is parsed, its digits being bytes 2 to 5 in ASCII. 30 31 32 33 gives
    // 0123 = 123. With 41 in second place the digits 0, 2 and 3 still build 23, but the call
    // returns false.
    const Case cases[] = {
        {"ffa0303132330000ff", 0, true, 123},
        {"ffa03031323300ff", 5, false, 5},     // 8 bytes: value untouched
        {"ffa0393939393939393939", 0, false, 0}, // 11 bytes
        {"ffa0304132330000ff", 0, false, 23},   // a non-digit second: skipped, false
        {"ffa0303132410000ff", 0, false, 12},   // a non-digit fourth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const QByteArray reply = ProbeHex(c.reply);
        ProbeSensor s;
        s.sensor.SetProbe([reply](const QByteArray& written) {
            // The emulated probe stays silent until the complete request has arrived.
            return written.endsWith(ProbeHex("ff01a00000000000" "5f")) ? reply : QByteArray();
        });
        int value = c.start;
        EXPECT_EQ(s.driver.CO2ReadDigits(value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(s.sensor.GetProbeWritten(), ProbeHex("ff01a00000000000" "5f"));
        EXPECT_EQ(s.paused, 500);
        // The line is set to 9600 (35 03, as in the baud rate test) and 35 02 is sent before the
        // request itself.
        EXPECT_EQ(s.CommandsOf(53).mid(0, 2), (QVector<QByteArray>{ProbeHex("3503"), ProbeHex("3502")}));
    }
}

TEST(NorvaBLEProbe, OdoRequestsCarryTheirCrcAndRepliesAreChecked)
{
    // The CRC goes out low byte first, so 0x7FC5 appears as c5 7f at the end of the first request
    // below.
    EXPECT_EQ(NorvaBLEDriver::ModbusCrc(reinterpret_cast<const quint8*>(ProbeHex("010307000002").constData()), 6),
              0x7FC5);
    ProbeSensor p;
    // Seven registers of two bytes hold the serial: a leading zero byte, the text, then zero
    // padding. The driver must strip both ends to return SN-4711.
    const QByteArray serialRegisters = (QByteArray(1, '\0') + QByteArray("SN-4711")).leftJustified(14, '\0');
    p.sensor.SetProbe([&](const QByteArray& written) {
        if (written == ProbeHex("010307000002c57f"))
            return WirelessSensorEmulator::OdoReply(ProbeHex("01800203"));
        if (written == ProbeHex("0103090000070794"))
            return WirelessSensorEmulator::OdoReply(serialRegisters);
        if (written == ProbeHex("0103260000044f41"))
            return WirelessSensorEmulator::OdoReply(FloatBytes(20.5f) + FloatBytes(8.25f));
        if (written == ProbeHex("010311000004" "4135"))
            return WirelessSensorEmulator::OdoReply(FloatBytes(1.5f) + FloatBytes(-2.0f));
        return QByteArray();
    });
    int first = 0;
    int second = 0;
    QString serial;
    ASSERT_TRUE(p.driver.ODOGetVersions(first, second, serial));
    // Registers are high byte first: 01 80 is 0x0180 = 384.
    EXPECT_EQ(first, 384);
    EXPECT_EQ(second, 0x0203);
    EXPECT_EQ(serial, QStringLiteral("SN-4711"));
    EXPECT_EQ(p.paused, 200);
    float a = 0;
    float b = 0;
    ASSERT_TRUE(p.driver.ODOReadSample(a, b));
    // The reply holds 20.5 and then 8.25, so ODOReadSample hands the second float out first.
    // ODOGetUserCal below keeps the reply's order.
    EXPECT_EQ(a, 8.25f);
    EXPECT_EQ(b, 20.5f);
    ASSERT_TRUE(p.driver.ODOGetUserCal(a, b));
    EXPECT_EQ(a, 1.5f);
    EXPECT_EQ(b, -2.0f);
}

TEST(NorvaBLEProbe, BadModbusRepliesAreRefused)
{
    const QByteArray good = WirelessSensorEmulator::OdoReply(QByteArray(8, '\x11'));
    // Works on a copy and leaves the CRC as it was, so a changed data byte no longer matches it.
    auto with = [&good](int at, char value) {
        QByteArray bad = good;
        bad[at] = value;
        return bad;
    };
    const QByteArray replies[] = {
        WirelessSensorEmulator::OdoReply(QByteArray(8, '\x11'), 2, 3), // another slave
        WirelessSensorEmulator::OdoReply(QByteArray(8, '\x11'), 1, 4), // another function
        with(good.size() - 1, char(good.back() ^ 1)), // CRC
        with(5, 0x12),                             // a changed byte
        good.left(good.size() - 3),                // cut short
        WirelessSensorEmulator::OdoReply(QByteArray(4, '\x11')), // too few registers
        QByteArray(),
    };
    for (const QByteArray& reply : replies) {
        SCOPED_TRACE(reply.toHex().toStdString());
        ProbeSensor p;
        // A register read request is eight bytes: slave, function, two for the address, two for
        // the count and two for the CRC.
        p.sensor.SetProbe([reply](const QByteArray& written) { return written.size() == 8 ? reply : QByteArray(); });
        float a = 7;
        float b = 7;
        EXPECT_FALSE(p.driver.ODOGetUserCal(a, b));
        // The 7 set beforehand must survive, as a refused reply may not leave half a result.
        EXPECT_EQ(a, 7);
    }
}

TEST(NorvaBLEProbe, DeviceSpecificCommands)
{
    ProbeSensor p;
    p.sensor.SetReply(55, ProbeReply{0, ProbeHex("9cff")});
    // The payload is low byte first, so 9c ff is 0xFF9C. Read as signed 16 bits that is -100,
    // hence -1.0 in hundredths.
    EXPECT_EQ(p.driver.GetDeviceValue(), 0xFF9C);
    EXPECT_DOUBLE_EQ(p.driver.GetDeviceValueHundredths(), -1.0);
    EXPECT_EQ(p.driver.GetDeviceValueSlow(), 0xFF9C);
    EXPECT_EQ(p.CommandsOf(55).last(), ProbeHex("370100"));
    p.sensor.SetReply(55, ProbeReply{0, ProbeHex("01")});
    // A payload too short for a word gives 0, while a non-zero status, as with 3 below, gives -1.
    // Callers can tell the two apart.
    EXPECT_EQ(p.driver.GetDeviceValue(), 0);
    EXPECT_TRUE(p.driver.HoldSpectralChip(true));
    EXPECT_EQ(p.CommandsOf(55).last(), ProbeHex("370a01"));
    EXPECT_TRUE(p.driver.SetDeviceWord(0x1234));
    EXPECT_EQ(p.CommandsOf(55).last(), ProbeHex("37023412"));
    p.sensor.SetReply(55, ProbeReply{3, {}});
    EXPECT_EQ(p.driver.GetDeviceValue(), -1);

    p.sensor.SetReply(57, ProbeReply{0, ProbeHex("05")});
    EXPECT_EQ(p.driver.GetAccessoryState(0), 5);
    // The same payload byte 05 comes back whole for argument 0 but as 1 for argument 1.
    EXPECT_EQ(p.driver.GetAccessoryState(1), 1);

    // Command 59 reads its own answer, not an earlier command's payload.
    p.sensor.SetReply(59, ProbeReply{0, ProbeHex("00")});
    EXPECT_FALSE(p.driver.IsCommand59Set());
    p.sensor.SetReply(59, ProbeReply{0, ProbeHex("01")});
    EXPECT_TRUE(p.driver.IsCommand59Set());
    EXPECT_EQ(p.CommandsOf(59).last(), ProbeHex("3b14"));
}

} // namespace
