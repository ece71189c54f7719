/*
 * Checks the driver's vendor requests byte by byte against a recording device, and its multi-step
 * file operations against an emulator. One table pairs each operation with the single request it
 * must send, and a second pairs an operation with the bytes the device answers and whether it may
 * then succeed. Each test attaches its own local device to a driver and detaches it when done. The
 * remaining tests cover calls refused before any transfer, a driver without a device, decoded
 * answers, the framing of bulk commands and the layout of file and locale records.
 */
#include "Transports/TrellisDriver.h"
#include "emulators/TrellisEmulator.h"
#include "fakes/RecordingUsbDriver.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Receives the data of the reading rows. It lives at namespace scope because the rows' lambdas
// capture nothing, and it is larger than the 540 bytes of a file record, the longest read in the
// tables. Its content is not checked.
uchar g_buffer[1024];
// The first ten bytes are distinct, which shows the offset data was taken from, and the rest are
// zero up to the 32 bytes the longest write needs. In the ChannelBlockHeaded row the first six of
// eight bytes are replaced by 0x11, 0x22 and the length as little-endian 16-bit numbers, so only
// 77 and 88 remain of the block. Five bytes leave no room for such a header and go out unchanged.
const uchar kBlock[32] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA};

// One operation and the single request it must send.
struct RequestCase
{
    // Becomes part of the test's name, so it must be unique within the table and made of letters,
    // digits and underscores only.
    const char* name;
    // Must return true for the row to pass. Where the recorder's plain answer makes the operation
    // yield false or 0, as in ProgramResult and DirectoryEntry, the lambda turns the result round.
    std::function<bool(TrellisDriver&)> call;
    bool in;
    int request;
    // Often the low 16 bits of an address: staging address 0x123456 gives 0x3456 here. SpiWrite
    // packs two arguments, 2 in the high byte and 11 in the low one, into 0x020B.
    int value;
    // For request 0xFB the high byte is the command and the low byte may hold address bits 16 to
    // 23: command 3 with address 0x123456 gives 0x0312. Request 0xA0 puts the address's whole
    // upper half here instead, so 0x12345678 gives 0x1234.
    int index;
    int length;       // wLength
    const char* data; // hex of an OUT request's data
};

// Carries no state of its own. The device and the driver are built inside the test body, so no row
// can see another's requests.
class RequestEncodingTest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(RequestEncodingTest, SendsExactlyItsRequest)
{
    // The reference stays valid for the whole test, as the parameter belongs to the test suite.
    const RequestCase& c = GetParam();
    RecordingUsbDriver device;
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // Checked apart from the request, since an operation could send the right bytes and still
    // misjudge the answer.
    EXPECT_TRUE(c.call(driver));
    // Exactly one request is allowed, so a repeat or an extra query fails the row. The assertion
    // also guards the access to the first element below.
    ASSERT_EQ(device.requests.size(), 1);
    const EmulatedRequest& r = device.requests[0];
    EXPECT_EQ(r.in, c.in);
    EXPECT_EQ(r.request, c.request);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(r.length, c.length);
    // An IN request sends no data, so the rows leave that column empty and only OUT data is
    // compared. toHex writes lower-case digits, and the expected strings have to do the same.
    if (!c.in) {
        EXPECT_EQ(r.data.toHex(), QByteArray(c.data));
    }
    driver.SetUsbDriver(nullptr);
}

using D = TrellisDriver;
// Written as 12 little-endian bytes: four for a, two each for b and c, and four for d.
const TrellisDeviceRecord kRecord{1, 2, 3, 4};
// Two four-byte words, so the WordTable row expects a length of 8.
const quint32 kWords[2] = {1, 2};
// Two used and two free slots. The whole store goes out in one request of eight bytes, free slots
// included.
const quint16 kIdSlots[4] = {5, 7, 0xFFFF, 0xFFFF};
// Fixed values in place of the computer's locale, so that the expected bytes are the same on every
// machine.
TrellisLocaleRecord CommaLocale()
{
    // Each of the five fields becomes a little-endian 16-bit number in this order: the comma 2c00,
    // the dot 2e00, the hyphen 2d00, then 0100 for the date order and 0100 for the time format.
    TrellisLocaleRecord record;
    record.decimalSeparator = QLatin1Char(',');
    record.timeSeparator = QLatin1Char('.');
    record.dateSeparator = QLatin1Char('-');
    record.dateOrder = 1;
    record.timeFormat = 1;
    return record;
}

// A new request needs one row here. Bit counts turn into byte counts: the JtagCapture row asks 2
// bytes for 12 bits, while JtagShift sends 32 bytes however few clocks there are, with the second
// vector at byte 16. Numbers in the data are little-endian, so SamplePeriod's 1000, or 0x03E8,
// begins with e803. The Parity row passes 0x1FF and expects 0xFF, as only the low byte is sent.
// Some operations share a request: ModulePrepare and ModuleRestart expect the same one.
INSTANTIATE_TEST_SUITE_P(
    Requests, RequestEncodingTest,
    ::testing::Values(
        RequestCase{"InterfaceInfo", [](D& d) { return d.ReadInterfaceInfo(nullptr, nullptr); }, true, 0xF2, 0, 0, 63, ""},
        RequestCase{"ChannelStatus", [](D& d) { return d.ReadChannelStatus(5, nullptr); }, true, 0xF1, 0, 5, 16, ""},
        RequestCase{"SensorPresence", [](D& d) { quint32 m; return d.ReadSensorPresence(&m); }, true, 0xEC, 0, 0, 4, ""},
        RequestCase{"ProductId", [](D& d) { return d.ReadProductId() >= 0; }, true, 0xED, 0, 0, 2, ""},
        RequestCase{"DeviceWord", [](D& d) { return d.ReadDeviceWord() >= 0; }, true, 0x91, 0, 0, 2, ""},
        RequestCase{"Command", [](D& d) { return d.SendCommand(0xF3); }, true, 0xF3, 0, 0, 0, ""},
        RequestCase{"DatasheetMemory", [](D& d) { return d.ReadDatasheetMemory(2, g_buffer, 8, nullptr); }, true, 0x01, 0, 2, 8, ""},
        RequestCase{"ChannelBlockHeaded", [](D& d) { return d.WriteChannelBlock(1, kBlock, 8, 0x11, 0x22); }, false, 0x02, 0, 1, 8, "1100220008007788"},
        RequestCase{"ChannelBlockShort", [](D& d) { return d.WriteChannelBlock(1, kBlock, 5, 0x11, 0x22); }, false, 0x02, 0, 1, 5, "1122334455"},
        RequestCase{"ChannelSample", [](D& d) { return d.ReadChannelSample(3, g_buffer, 7, nullptr); }, true, 0x21, 0, 3, 7, ""},
        RequestCase{"CalMemoryRead", [](D& d) { return d.ReadSensorCalMemory(2, 1, g_buffer, 16, nullptr); }, true, 0xC3, 1, 2, 16, ""},
        RequestCase{"CalMemoryWrite", [](D& d) { return d.WriteSensorCalMemory(2, 0xC5, kBlock, 2); }, false, 0xC3, 0xC5, 2, 2, "1122"},
        RequestCase{"SpiRead", [](D& d) { return d.ReadSpiData(1, 0x40, 0, 0, g_buffer, 1, nullptr); }, true, 0xC6, 0x40, 1, 1, ""},
        RequestCase{"SpiWrite", [](D& d) { return d.WriteSpiData(1, 11, 2, 3, nullptr, 0); }, false, 0xC6, 0x020B, 0x0301, 0, ""},
        RequestCase{"SamplePeriod", [](D& d) { return d.SetSamplePeriod(3, 1000, 7, 0, 1, 1, 0); }, false, 0x81, 0, 3, 8, "e803070000010100"},
        RequestCase{"LogFileList", [](D& d) { quint16 e[2]; return d.ReadLogFileList(e, 2, nullptr); }, true, 0x85, 0, 0, 4, ""},
        RequestCase{"LogFileSize", [](D& d) { quint32 s; return d.ReadLogFileSize(5, &s); }, true, 0x86, 5, 0, 4, ""},
        RequestCase{"LogFilePosition", [](D& d) { return d.SetLogFilePosition(5, 0x01020304); }, false, 0x87, 5, 0, 4, "04030201"},
        RequestCase{"LogFileRead", [](D& d) { return d.ReadLogFile(5, g_buffer, 100, nullptr); }, true, 0x88, 5, 0, 100, ""},
        RequestCase{"HostAttached", [](D& d) { return d.SetHostAttached(1); }, true, 0x8A, 1, 0, 0, ""},
        RequestCase{"DeviceRecord", [](D& d) { return d.WriteDeviceRecord(9, kRecord); }, false, 0x8B, 9, 0, 12, "010000000200030004000000"},
        RequestCase{"Locale", [](D& d) { const auto l = CommaLocale(); return d.WriteLocaleRecord(&l); }, false, 0x8C, 0, 0, 10, "2c002e002d0001000100"},
        RequestCase{"IndexedRecord", [](D& d) { return d.WriteIndexedRecord(4, kBlock); }, false, 0x8D, 0, 4, 10, "112233445566778899aa"},
        RequestCase{"WordTable", [](D& d) { return d.WriteWordTable(2, 3, kWords, 2); }, false, 0x8E, 2, 3, 8, "0100000002000000"},
        RequestCase{"FileClose", [](D& d) { return d.CloseDeviceFile(7); }, false, 0x90, 2, 7, 0, ""},
        RequestCase{"FilePosition", [](D& d) { return d.SetDeviceFilePosition(7, 16, false); }, false, 0x90, 6, 7, 4, "10000000"},
        RequestCase{"FilePositionAlt", [](D& d) { return d.SetDeviceFilePosition(7, 16, true); }, false, 0x90, 8, 7, 4, "10000000"},
        RequestCase{"DirectoryEntry", [](D& d) { return d.GetNextDirectoryEntry(7) == 0; }, true, 0x90, 10, 7, 2, ""},
        RequestCase{"EntryBlock", [](D& d) { return d.ReadDeviceFileBlock(8, g_buffer, false, false); }, true, 0x90, 9, 8, 540, ""},
        RequestCase{"EntryBlockA", [](D& d) { return d.ReadDeviceFileBlock(8, g_buffer, true, false); }, true, 0x90, 18, 8, 540, ""},
        RequestCase{"EntryBlockB", [](D& d) { return d.ReadDeviceFileBlock(8, g_buffer, true, true); }, true, 0x90, 19, 8, 540, ""},
        RequestCase{"FileDelete", [](D& d) { return d.DeleteDeviceFile("\\a"); }, false, 0x90, 15, 0, 6, "5c0061000000"},
        RequestCase{"MemoryWrite", [](D& d) { return d.WriteMemory(0x12345678, kBlock, 2); }, false, 0xA0, 0x5678, 0x1234, 2, "1122"},
        RequestCase{"MemoryRead", [](D& d) { return d.ReadMemory(0x10000000, g_buffer, 64, nullptr); }, true, 0xA0, 0, 0x1000, 64, ""},
        RequestCase{"BridgeReset", [](D& d) { return d.HoldBridgeReset(true); }, false, 0xA0, 0x7F92, 0, 1, "01"},
        RequestCase{"ProgramResult", [](D& d) { return !d.CheckProgramResult(); }, true, 0xA1, 0, 0, 1, ""},
        RequestCase{"JtagClock", [](D& d) { int in; return d.JtagClock(1, 1, &in); }, true, 0xF4, 0x101, 0, 1, ""},
        RequestCase{"JtagShift", [](D& d) { return d.ShiftJtagBlock(12, kBlock, kBlock + 2); }, false, 0xF5, 12, 0, 32,
                    "1122000000000000000000000000000033440000000000000000000000000000"},
        RequestCase{"JtagCapture", [](D& d) { return d.ReadJtagCapture(12, g_buffer); }, true, 0xF6, 12, 0, 2, ""},
        RequestCase{"ProgrammerWrite", [](D& d) { return d.WriteProgrammerBlock(kBlock, 1); }, false, 0xF8, 0, 0, 1, "11"},
        RequestCase{"ProgrammerRead", [](D& d) { return d.ReadProgrammerBlock(g_buffer, 9, nullptr); }, true, 0xF7, 0, 0, 9, ""},
        RequestCase{"DisplayText", [](D& d) { return d.ShowDisplayText(16, "Hi"); }, false, 0xFB, 16, 0x0100, 2, "4869"},
        RequestCase{"StagingWrite", [](D& d) { return d.WriteStagingMemory(0x123456, kBlock, 1); }, false, 0xFB, 0x3456, 0x0312, 1, "11"},
        RequestCase{"ExtMemoryRead", [](D& d) { return d.ReadExtMemory(0x10000, g_buffer, 1, nullptr); }, true, 0xFB, 0, 0x0401, 1, ""},
        RequestCase{"ExtMemoryWrite", [](D& d) { return d.WriteExtMemory(0x20004, kBlock, 1); }, false, 0xFB, 4, 0x0502, 1, "11"},
        RequestCase{"EraseAt", [](D& d) { return d.EraseExtMemoryAt(0x20000); }, false, 0xFB, 0, 0x0602, 0, ""},
        RequestCase{"EraseAll", [](D& d) { return d.EraseExtMemory(); }, true, 0xFB, 0, 0x0B00, 0, ""},
        RequestCase{"SpiBusChip", [](D& d) { return d.WriteSpiBusChip(5, kBlock, 32); }, false, 0xFB, 5, 0x1000, 32,
                    "112233445566778899aa" "00000000000000000000000000000000000000000000"},
        RequestCase{"ProgramStep", [](D& d) { return d.WriteProgrammingParameters(0x17, 1, 2, 3); }, false, 0xFB, 0, 0x1700, 12, "010000000200000003000000"},
        RequestCase{"ModulePrepare", [](D& d) { return d.PrepareModuleDownload(); }, false, 0xFB, 0, 0x1200, 0, ""},
        RequestCase{"ModuleSerial", [](D& d) { return d.WriteModuleSerial(kBlock, 2); }, false, 0xFB, 0, 0x1400, 2, "1122"},
        RequestCase{"ControlWord", [](D& d) { return d.WriteControlWord(0xA1B2C3D4); }, false, 0xFB, 0, 0x1800, 4, "d4c3b2a1"},
        RequestCase{"ControlWordRead", [](D& d) { quint32 w; return d.ReadControlWord(&w); }, true, 0xFB, 0, 0x1900, 4, ""},
        RequestCase{"ModuleVersions", [](D& d) { int v[3]; return d.ReadModuleVersions(v); }, true, 0xFB, 0, 0x1E00, 6, ""},
        RequestCase{"ModuleReset", [](D& d) { return d.ResetModule(2); }, false, 0xFB, 2, 0x2100, 0, ""},
        RequestCase{"ModuleVersion", [](D& d) { int v; return d.ReadModuleVersion(3, &v); }, true, 0xFB, 3, 0x2200, 2, ""},
        RequestCase{"Battery", [](D& d) { quint32 v; return d.ReadBatteryStatus(&v, nullptr, nullptr); }, true, 0xFB, 0, 0x2500, 10, ""},
        RequestCase{"Parity", [](D& d) { return d.SetModuleSerialParity(0x1FF); }, false, 0xFB, 0xFF, 0x2800, 0, ""},
        RequestCase{"ModuleRestart", [](D& d) { return d.RestartModule(); }, false, 0xFB, 0, 0x1200, 0, ""},
        RequestCase{"IapState", [](D& d) { return d.SetModuleIapState(1); }, false, 0xFB, 1, 0x2700, 0, ""},
        RequestCase{"IdStorageRead", [](D& d) { quint16 s[4]; return d.ReadInterfaceIdStorage(s, nullptr); }, true, 0xFB, 0, 0x3400, 8, ""},
        RequestCase{"IdStorageWrite", [](D& d) { return d.WriteInterfaceIdStorage(kIdSlots); }, false, 0xFB, 0, 0x3400, 8, "05000700ffffffff"},
        RequestCase{"CpuResetHold", [](D& d) { return d.SetUsbCpuReset(true); }, false, 0xA0, 0x7F92, 0, 1, "01"},
        RequestCase{"CpuResetRelease", [](D& d) { return d.SetUsbCpuReset(false); }, false, 0xA0, 0x7F92, 0, 1, "00"},
        RequestCase{"DisplayWholeText", [](D& d) { return d.DisplayText(16, "4%  "); }, false, 0xFB, 16, 0x0100, 4, "34252020"},
        RequestCase{"DisplayTextPart", [](D& d) { return d.DisplayText(0, "Erasing", 3); }, false, 0xFB, 0, 0x0100, 3, "457261"},
        RequestCase{"EraseSector", [](D& d) { return d.EraseExtMemorySector(0x123000); }, false, 0xFB, 0x3000, 0x0612, 0, ""},
        RequestCase{"ProgramFlash", [](D& d) { return d.ProgramFlashFromRam(0x10000000, 0x20040000, 0x104); }, false, 0xFB, 0, 0x1100, 12, "000000100000042004010000"},
        RequestCase{"ProgramFpga", [](D& d) { return d.ProgramFpgaFromRam(0, 0x20040000, 8); }, false, 0xFB, 0, 0x1700, 12, "000000000000042008000000"},
        RequestCase{"ProgramMsp430", [](D& d) { return d.ProgramMsp430FromRam(0x8000, 0x20040000, 8); }, false, 0xFB, 0, 0x1B00, 12, "008000000000042008000000"},
        RequestCase{"ConfigEepromWrite", [](D& d) { return d.WriteConfigEeprom(kBlock, 0x40, 2); }, false, 0xFB, 0x40, 0x1000, 2, "1122"},
        RequestCase{"ConfigEepromRead", [](D& d) { return d.ReadConfigEeprom(g_buffer, 0x20, 32, nullptr); }, true, 0xFB, 0x20, 0x1000, 32, ""}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// An operation whose row names a length fails when fewer (or other) bytes come.
struct LengthCase
{
    // Names the generated test, under the same limits as the names in the request table.
    const char* name;
    // Most rows pass null for their outputs, so the length decides even when the caller wants none
    // of the values.
    std::function<bool(TrellisDriver&)> call;
    // Two digits make one byte, so "010203" is an answer of three bytes. An empty string stands
    // for no bytes at all.
    const char* answer; // hex of what the device answers
    bool expected;
};

// Needs no shared state, since each row builds its own device with its own answer.
class AnswerLengthTest : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(AnswerLengthTest, DecidesByTheBytesThatCame)
{
    RecordingUsbDriver device;
    // The answer has to be in place before the call, which reads it at once.
    device.SetAnswer(QByteArray::fromHex(GetParam().answer));
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // Compares the outcome only. What the bytes mean is checked in AnswersAreDecoded.
    EXPECT_EQ(GetParam().call(driver), GetParam().expected);
    driver.SetUsbDriver(nullptr);
}

// Some operations accept less than they ask for: a sensor presence passes with one of its four
// bytes, and a file record far below 540. A device record must be exactly 6 or 12 bytes, so 8
// fails. Fixed-size answers fail when one byte is lacking, such as 3 of 4 for a log size, 5 of 6
// for the module versions and 9 of 10 for the battery. The program result looks at the value as
// well: 00 is a failure and 05 a success.
INSTANTIATE_TEST_SUITE_P(
    Lengths, AnswerLengthTest,
    ::testing::Values(
        LengthCase{"Record6", [](D& d) { return d.ReadDeviceRecord(nullptr, nullptr); }, "010203040506",
                   true},
        LengthCase{"Record12", [](D& d) { return d.ReadDeviceRecord(nullptr, nullptr); },
                   "010203040506070809101112", true},
        LengthCase{"Record8", [](D& d) { return d.ReadDeviceRecord(nullptr, nullptr); }, "0102030405060708",
                   false},
        LengthCase{"StatusFull", [](D& d) { return d.ReadChannelStatus(0, nullptr); },
                   "000000000000000000000000000000", true},
        LengthCase{"StatusShort", [](D& d) { return d.ReadChannelStatus(0, nullptr); },
                   "0000000000000000000000000000", false},
        LengthCase{"PresenceNone", [](D& d) { return d.ReadSensorPresence(nullptr); }, "", false},
        LengthCase{"PresenceSome", [](D& d) { return d.ReadSensorPresence(nullptr); }, "01", true},
        LengthCase{"ProductIdShort", [](D& d) { return d.ReadProductId() >= 0; }, "04", false},
        LengthCase{"LogSizeShort", [](D& d) { return d.ReadLogFileSize(1, nullptr); }, "010203", false},
        LengthCase{"ControlWordShort", [](D& d) { return d.ReadControlWord(nullptr); }, "010203", false},
        LengthCase{"VersionsShort", [](D& d) { return d.ReadModuleVersions(nullptr); }, "0102030405", false},
        LengthCase{"VersionShort", [](D& d) { return d.ReadModuleVersion(0, nullptr); }, "01", false},
        LengthCase{"BatteryShort", [](D& d) { return d.ReadBatteryStatus(nullptr, nullptr, nullptr); },
                   "010203040506070809", false},
        LengthCase{"ProgramZero", [](D& d) { return d.CheckProgramResult(); }, "00", false},
        LengthCase{"ProgramOne", [](D& d) { return d.CheckProgramResult(); }, "05", true},
        LengthCase{"InfoShort", [](D& d) { return d.ReadInterfaceInfo(nullptr, nullptr); }, "01", false},
        LengthCase{"EntryShort", [](D& d) { return d.ReadDeviceFileBlock(1, g_buffer, false, false); },
                   "00000000000000000000000000000000000000000000000000000000000000", true},
        LengthCase{"EntryTooShort", [](D& d) { return d.ReadDeviceFileBlock(1, g_buffer, false, false); },
                   "0000000000000000000000000000000000000000000000000000000000", false},
        LengthCase{"IndexedShort", [](D& d) { return d.ReadIndexedRecord(1, g_buffer); },
                   "000102030405060708", false}),
    [](const ::testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST(TrellisRequests, RefusedCallsDoNoInputOrOutput)
{
    RecordingUsbDriver device;
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // Larger than the 33 bytes named below, so those calls are refused for their length and not
    // for want of data.
    uchar big[40] = {};
    // One byte over the 32 that the SpiBusChip row sends with success.
    EXPECT_FALSE(driver.WriteSpiBusChip(1, big, 33));
    EXPECT_FALSE(driver.WriteConfigEeprom(big, 0, 33));
    // A null text is refused, not shown as an empty one.
    EXPECT_FALSE(driver.DisplayText(0, nullptr));
    // A block takes 1 to 128 clocks, so both ends just outside that range are tried.
    EXPECT_FALSE(driver.ShiftJtagBlock(129, big, big));
    EXPECT_FALSE(driver.ShiftJtagBlock(0, big, big));
    // 0x12 is not one of the programming commands. The request table uses 0x11, 0x17 and 0x1B with
    // such parameters, while 0x12 prepares a module download there.
    EXPECT_FALSE(driver.WriteProgrammingParameters(0x12, 1, 2, 3));
    // The general request calls check their arguments too: a negative length, a null buffer with a
    // length, and a length of 0x10000, which does not fit the 16-bit field. The last is refused
    // before the 40-byte buffer is read.
    EXPECT_FALSE(driver.VendorRequestIn(0x01, 0, 0, big, -1, nullptr));
    EXPECT_FALSE(driver.VendorRequestIn(0x01, 0, 0, nullptr, 4, nullptr));
    EXPECT_FALSE(driver.VendorRequestOut(0x02, 0, 0, big, 0x10000));
    // 256 characters are one too many, because the record has room for 255 and a terminator. The
    // refusal is handle 0.
    EXPECT_EQ(driver.OpenDeviceFile(QString(256, QLatin1Char('a')), 0, 0, 0), 0);
    // Checked once at the end: none of the calls above may have reached the device.
    EXPECT_TRUE(device.requests.isEmpty());
    driver.SetUsbDriver(nullptr);
}

TEST(TrellisRequests, WithoutADeviceEveryRequestFails)
{
    // No device is set at first, so the calls must fail by themselves. Control requests, bulk
    // commands and the stream pipe are each tried.
    TrellisDriver driver(false);
    EXPECT_FALSE(driver.ReadInterfaceInfo(nullptr, nullptr));
    EXPECT_FALSE(driver.SetSamplePeriod(0, 1, 1, 0, 0, 1, 0));
    EXPECT_FALSE(driver.SendBulkCommand("x", 1, 0, 0));
    EXPECT_FALSE(driver.EnableTunnel());
    EXPECT_FALSE(driver.ResetStreamPipe());
    // The null driver is an object that exists and does nothing useful, which is another path than
    // having none set. The outcome has to be the same.
    driver.SetUsbDriver(&UsbDriver::NullUsbDriver());
    EXPECT_FALSE(driver.ReadInterfaceInfo(nullptr, nullptr));
    // Operations that return a number report failure as -1, since 0 could be an id.
    EXPECT_EQ(driver.ReadProductId(), -1);
}

TEST(TrellisRequests, AnswersAreDecoded)
{
    RecordingUsbDriver device;
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);

    // Byte 0 is the signed status, fe for -2, and byte 1 the flag. Four signed little-endian
    // values follow in bytes 2 to 9: feff is -2, 0200 is 2, ff7f is 32767 and 0080 is -32768. Byte
    // 10 says that a sensor is there, bytes 11 to 13 are the flags 9, 8 and 7, and byte 14 is
    // signed again, f6 for -10.
    device.SetAnswer(QByteArray::fromHex("fe01feff0200ff7f008001090807f6ee"));
    TrellisChannelStatus status;
    ASSERT_TRUE(driver.ReadChannelStatus(1, &status));
    EXPECT_EQ(status.statusCode, -2);
    EXPECT_EQ(status.flag, 1);
    EXPECT_EQ(status.values[0], -2);
    EXPECT_EQ(status.values[1], 2);
    // The two ends of the signed 16-bit range show that the sign is carried into the wider type.
    EXPECT_EQ(status.values[2], 32767);
    EXPECT_EQ(status.values[3], -32768);
    EXPECT_TRUE(status.sensorPresent);
    EXPECT_EQ(status.flags[0], 9);
    EXPECT_EQ(status.flags[2], 7);
    EXPECT_EQ(status.signedByte, -10);

    // The id and the revision take one byte each, and the rest is extra. Four extra bytes come,
    // but the caller has room for two, so two are copied and counted.
    device.SetAnswer(QByteArray::fromHex("0703") + QByteArray("Lxyz"));
    int id = 0;
    int revision = 0;
    uchar extra[2];
    int extraCount = 0;
    ASSERT_TRUE(driver.ReadInterfaceInfo(&id, &revision, extra, 2, &extraCount));
    EXPECT_EQ(id, 7);
    EXPECT_EQ(revision, 3);
    EXPECT_EQ(extraCount, 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(extra), 2), QByteArray("Lx"));

    // In each pair the second byte is the upper part and is multiplied by 65536, so 01 02 becomes
    // 0x00020001 and not 0x0201.
    device.SetAnswer(QByteArray::fromHex("0102"
                                         "0304"
                                         "0506"));
    int versions[3] = {};
    ASSERT_TRUE(driver.ReadModuleVersions(versions));
    EXPECT_EQ(versions[0], 0x02 * 65536 + 0x01);
    EXPECT_EQ(versions[2], 0x06 * 65536 + 0x05);

    // A single module version has its high byte first, unlike the little-endian numbers of the
    // other answers: 01 07 is 0x0107.
    device.SetAnswer(QByteArray::fromHex("0107"));
    int version = 0;
    ASSERT_TRUE(driver.ReadModuleVersion(0, &version));
    EXPECT_EQ(version, 0x0107);

    // The charge is the first little-endian word, 5a for 90. The last two bytes hold the flags: 2
    // has bit 0 clear and bit 1 set.
    device.SetAnswer(QByteArray::fromHex("5a000000"
                                         "00000000"
                                         "0200"));
    quint32 percent = 0;
    // Both flags start opposite to what is expected, so a flag that is not written fails the test.
    bool flag0 = true;
    bool flag1 = false;
    ASSERT_TRUE(driver.ReadBatteryStatus(&percent, &flag0, &flag1));
    EXPECT_EQ(percent, 90u);
    EXPECT_FALSE(flag0);
    EXPECT_TRUE(flag1);

    // The short form of the record: four bytes for a and two for b, lowest byte first. The fields
    // that did not come read as zero.
    device.SetAnswer(QByteArray::fromHex("010203040506"));
    TrellisDeviceRecord record;
    int received = 0;
    ASSERT_TRUE(driver.ReadDeviceRecord(&record, &received));
    EXPECT_EQ(received, 6);
    EXPECT_EQ(record.a, 0x04030201u);
    EXPECT_EQ(record.b, 0x0605);
    EXPECT_EQ(record.d, 0u);
    driver.SetUsbDriver(nullptr);
}

TEST(TrellisRequests, ABulkCommandIsFramedByItsTwoMarkers)
{
    RecordingUsbDriver device;
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // Three numbers follow the text: its length, then two arguments whose bytes all differ, so
    // that their order shows in the closing marker.
    ASSERT_TRUE(driver.SendBulkCommand("abc", 3, 0x0102, 0x0304));
    ASSERT_EQ(device.bulkWrites.size(), 3);
    // The number recorded with a write is 3 for the markers and the text alike, whatever their
    // sizes.
    for (const auto& write : device.bulkWrites)
        EXPECT_EQ(write.first, 3);
    // The opening marker is sent before the text and ends in four zero bytes. It carries neither
    // the length nor the arguments.
    EXPECT_EQ(device.bulkWrites[0].second, QByteArray::fromHex("fecacade00000000"));
    EXPECT_EQ(device.bulkWrites[1].second, QByteArray("abc"));
    // The closing marker carries the two arguments, each with its low byte first: 0x0102 as 02 01
    // and 0x0304 as 04 03's reverse pair in the expected string, 04 taking the lead.
    EXPECT_EQ(device.bulkWrites[2].second, QByteArray::fromHex("ffe0ac0f02010403"));
    driver.SetUsbDriver(nullptr);
}

// The handheld logger's files, through the emulator's file system.
TEST(TrellisRequests, DeviceFilesOpenReadWriteListAndDelete)
{
    // The steps below share this file system, and later ones depend on earlier ones: the listing
    // expects the file that was created before it.
    TrellisEmulator device(6);
    device.DeviceFiles().AddFile("\\data\\run1.txt", "first run");
    device.DeviceFiles().AddFile("\\data\\run2.txt", "second");
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);

    // The last argument is 0, which opens what is there and creates nothing. That is why the
    // missing path further down yields handle 0.
    const quint16 file = driver.OpenDeviceFile("\\data\\run1.txt", 1, 2, 0);
    ASSERT_NE(file, 0);
    char text[32] = {};
    int received = 0;
    // Position 6 is just after "first ", so three bytes are left. The read asks for 32 and must
    // report the 3 that came.
    ASSERT_TRUE(driver.SetDeviceFilePosition(file, 6, false));
    ASSERT_TRUE(driver.ReadDeviceFile(file, text, 32, &received));
    EXPECT_EQ(QByteArray(text, received), QByteArray("run"));
    EXPECT_TRUE(driver.CloseDeviceFile(file));
    EXPECT_EQ(driver.OpenDeviceFile("\\data\\missing", 0, 0, 0), 0);

    // A last argument of 1 creates the file.
    const quint16 created = driver.OpenDeviceFile("\\data\\new.txt", 0, 0, 1);
    ASSERT_NE(created, 0);
    ASSERT_TRUE(driver.WriteDeviceFile(created, "hello", 5));
    // Looked up in the emulator while the file is still open, so the write must have arrived
    // without a close.
    EXPECT_EQ(device.DeviceFiles().GetContents("\\data\\new.txt"), QByteArray("hello"));

    // A directory is opened like a file, and its handle is then used to walk through the entries.
    const quint16 directory = driver.OpenDeviceFile("\\data", 0, 0, 0);
    QStringList names;
    // Each step returns the handle of the next entry, and 0 ends the walk, so 0 can never stand
    // for an entry.
    for (quint16 entry = driver.GetNextDirectoryEntry(directory); entry != 0;
         entry = driver.GetNextDirectoryEntry(directory)) {
        // Sized for a whole record, since the read asks for the full record even when the name is
        // short.
        uchar record[TrellisDriver::kDeviceFileRecordSize];
        ASSERT_TRUE(driver.ReadDeviceFileBlock(entry, record, false, false));
        // The name starts after the 28 bytes of numbers. No length is passed, so the conversion
        // relies on the zero unit that ends the name.
        names.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(record + 28)));
    }
    EXPECT_EQ(names, QStringList({"new.txt", "run1.txt", "run2.txt"}));

    // Deletion goes by path and needs no open handle.
    EXPECT_TRUE(driver.DeleteDeviceFile("\\data\\run2.txt"));
    EXPECT_FALSE(device.DeviceFiles().Exists("\\data\\run2.txt"));
    driver.SetUsbDriver(nullptr);
}

TEST(TrellisRequests, AFullLengthPathSendsTheWholeRecord)
{
    RecordingUsbDriver device;
    // Serves both requests of the open. The handle is little-endian, so 09 00 is 9.
    device.SetAnswer(QByteArray::fromHex("0900"));
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // 255 characters are the longest path accepted. With the terminator they fill all 256 units of
    // the name.
    EXPECT_EQ(driver.OpenDeviceFile(QString(255, QLatin1Char('p')), 0x11, 0x22, 1), 9);
    ASSERT_EQ(device.requests.size(), 2);
    const EmulatedRequest& open = device.requests[0];
    EXPECT_EQ(open.value, 1);
    // 28 bytes of numbers and 256 units of two bytes make 540. Shorter paths are not padded to
    // this size, as the FileDelete row shows with 6 bytes for two characters and the terminator.
    EXPECT_EQ(open.data.size(), TrellisDriver::kDeviceFileRecordSize);
    // The seven words before the name: the first two arguments are the first and second word, and
    // the last argument is the fifth, at byte 16.
    EXPECT_EQ(open.data.left(28).toHex(),
              QByteArray("11000000220000000000000000000000010000000000000000000000"));
    // The terminator must be within the record even when the path leaves no spare room.
    EXPECT_EQ(open.data.right(2), QByteArray(2, '\0'));
    // Sub-command 14 asks for the handle. It repeats the number of the open, and that number must
    // not be 0.
    EXPECT_EQ(device.requests[1].value, 14);
    EXPECT_EQ(device.requests[1].index, open.index);
    EXPECT_NE(open.index, 0);
    driver.SetUsbDriver(nullptr);
}

TEST(TrellisRequests, TheLocaleRecordFallsBackToTheComputersLocale)
{
    RecordingUsbDriver device;
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    ASSERT_TRUE(driver.WriteLocaleRecord(nullptr));
    // The expected record comes from the same computer, because its separators depend on where the
    // test runs.
    const TrellisLocaleRecord expected = TrellisLocaleRecord::FromSystemLocale();
    ASSERT_EQ(device.requests.size(), 1);
    const QByteArray data = device.requests[0].data;
    ASSERT_EQ(data.size(), 10);
    // Joins the two bytes, low one first, into the UTF-16 unit of the separator.
    EXPECT_EQ(QChar(ushort(uchar(data[0]) | (uchar(data[1]) << 8))), expected.decimalSeparator);
    // The date order starts at byte 6 and is 0, 1 or 2, and the time format at byte 8 is 0 or 1.
    // Only these ranges can be relied on for an arbitrary locale.
    EXPECT_LE(uchar(data[6]), 2);
    EXPECT_LE(uchar(data[8]), 1);
    driver.SetUsbDriver(nullptr);
}

} // namespace
