// The optical dissolved-oxygen sensor's cap coefficients and its commands
// over the sensor memory of its interface.
#include "Hardware/NorvaODOCommands.h"

#include "SensorModelFixture.h"
#include "fakes/FakeSensorDevice.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

namespace {

// 21 coefficient bytes: the serial word (month, year, serial) at 16-19 and a
// last byte that makes the sum 0 modulo 256.
QByteArray CapBytes(int month, int year, quint32 serial, bool goodSum = true)
{
    QByteArray bytes;
    // The sixteen filler bytes run 0x11, 0x22 and so on to 0xFF, and the last, 0x110, is cut to
    // 0x10. All differ, so a coefficient that is shifted or swapped shows up in a comparison.
    for (int i = 0; i < 16; ++i)
        bytes.append(char(0x11 * (i + 1)));
    // Four bits of month, eight of year and twenty of serial, stored high byte first. Month 2,
    // year 21 and serial 123 give 0x2150007B, so the bytes are 21 50 00 7B. The fields are wide
    // enough to carry the wrong values the refusal cases need, such as month 13, year 100 or
    // serial 1000000.
    const quint32 word = quint32(month) << 28 | quint32(year) << 20 | (serial & 0xFFFFF);
    bytes.append(char(word >> 24)).append(char(word >> 16)).append(char(word >> 8)).append(char(word));
    unsigned sum = 0;
    // The cast keeps bytes of 0x80 and above positive where char is signed.
    for (char c : bytes)
        sum += uchar(c);
    // For month 2, year 21 and serial 123 the sum is 2292, which is 244 modulo 256, so the last
    // byte is 12. The outer modulo turns 256 into 0 when the sum is already a multiple. A bad sum
    // is off by exactly one.
    bytes.append(char((256 - sum % 256) % 256 + (goodSum ? 0 : 1)));
    return bytes;
}

// The text as printed: 42 hex digits and a check character.
QByteArray CapText(const QByteArray& bytes)
{
    // X is no hex digit, so a text of 43 characters parses only if its last character is left out
    // of the hex check.
    return bytes.toHex().toUpper() + "X";
}

// One refused text, with the error code and the exact log line it must produce.
struct CapCase
{
    const char* name;
    QByteArray text;
    Zuzer::ODOCapCoeffErrorCode expected;
    const char* logged;
};

class CapTextTest : public ::testing::TestWithParam<CapCase>
{
};

TEST_P(CapTextTest, ABadTextIsRefusedWithItsReason)
{
    const CapCase& c = GetParam();
    MessageCapture capture;
    // The marker shows that a refused text leaves the caller's block as it was, rather than
    // cleared or half filled.
    QByteArray block("untouched");
    EXPECT_EQ(NorvaODOCommands::ParseCapText(c.text, block), c.expected);
    EXPECT_EQ(block, QByteArray("untouched"));
    EXPECT_TRUE(capture.GetLines().contains(QString::fromLatin1(c.logged))) << capture.GetLines().join('\n').toStdString();
}

// The text is taken by value, so changing a digit leaves the shared good text intact for the other
// cases.
QByteArray WithDigit(QByteArray text, int at, char digit)
{
    text[at] = digit;
    return text;
}

const QByteArray kGood = CapText(CapBytes(2, 21, 123));

// The cases also fix which check wins: a bad digit is reported even when the length is wrong too,
// as in the 44-digit text whose last digit is bad. Size is counted in bytes, with an odd digit
// rounded up, so 45 digits are reported as 23 bytes. The case names become part of the test names,
// so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Refusals, CapTextTest,
    ::testing::Values(
        CapCase{"GAmongFirst42", WithDigit(kGood, 17, 'G'), Zuzer::ODOCapBadHexDigit, "Invalid hex digits found."},
        // Every hex text is checked, not only those of 43 characters.
        CapCase{"BadDigitIn42", WithDigit(kGood.left(42), 0, 'z'), Zuzer::ODOCapBadHexDigit,
                "Invalid hex digits found."},
        CapCase{"BadDigitIn44", WithDigit(kGood.left(42) + "00", 43, 'q'), Zuzer::ODOCapBadHexDigit,
                "Invalid hex digits found."},
        CapCase{"TwentyRawBytes", CapBytes(2, 21, 123).left(20), Zuzer::ODOCapWrongSize,
                "Coefficient data must be 21 bytes: Attempted 20 bytes."},
        CapCase{"TwentyTwoHexBytes", kGood.left(42) + "00", Zuzer::ODOCapWrongSize,
                "Coefficient data must be 21 bytes: Attempted 22 bytes."},
        CapCase{"OddHexCount", kGood.left(42) + "000", Zuzer::ODOCapWrongSize,
                "Coefficient data must be 21 bytes: Attempted 23 bytes."},
        CapCase{"BadSum", CapText(CapBytes(2, 21, 123, false)), Zuzer::ODOCapBadChecksum,
                "Invalid checksum in cap coefficients"},
        CapCase{"Month13", CapText(CapBytes(13, 21, 123)), Zuzer::ODOCapBadSerialDate,
                "Serial number month or year is invalid in cap coefficients: m=13, y=21"},
        CapCase{"Month0", CapText(CapBytes(0, 21, 123)), Zuzer::ODOCapBadSerialDate,
                "Serial number month or year is invalid in cap coefficients: m=0, y=21"},
        CapCase{"Year100", CapText(CapBytes(5, 100, 123)), Zuzer::ODOCapBadSerialDate,
                "Serial number month or year is invalid in cap coefficients: m=5, y=100"},
        // Twenty bits hold seven digits; the text has room for six.
        CapCase{"SevenDigitSerial", CapText(CapBytes(5, 21, 1000000)), Zuzer::ODOCapBadSerialDate,
                "Serial number month or year is invalid in cap coefficients: m=5, y=21"}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

TEST(ODOCapText, AValidTextBecomesTheBlockEndingInTheSerialText)
{
    const QByteArray bytes = CapBytes(2, 21, 123);
    // The same cap is accepted as printed, as 42 hex digits without the check character, and as 21
    // raw bytes.
    for (const QByteArray& text : {CapText(bytes), CapText(bytes).left(42), bytes}) {
        QByteArray block;
        ASSERT_EQ(NorvaODOCommands::ParseCapText(text, block), Zuzer::ODOCapSuccess) << text.toStdString();
        // Sixteen coefficient bytes plus nine characters of serial text; the checksum byte is not
        // passed on. The serial text is a two-digit year, a month letter and six digits, so month
        // 2 of year 21 with serial 123 reads 21B000123.
        ASSERT_EQ(block.size(), 25);
        EXPECT_EQ(block.left(16), bytes.left(16));
        EXPECT_EQ(block.mid(16), QByteArray("21B000123"));
    }
    // The largest serial, December (the letter after I is skipped) and a
    // lower-case text.
    QByteArray block;
    ASSERT_EQ(NorvaODOCommands::ParseCapText(CapBytes(12, 99, 999999).toHex(), block), Zuzer::ODOCapSuccess);
    EXPECT_EQ(block.mid(16), QByteArray("99M999999"));
    // Year 5 and serial 7 are padded with zeros, and month 9 becomes J.
    ASSERT_EQ(NorvaODOCommands::ParseCapText(CapText(CapBytes(9, 5, 7)), block), Zuzer::ODOCapSuccess);
    EXPECT_EQ(block.mid(16), QByteArray("05J000007"));
}

// Every length and every kind of character: no crash, and success only for
// a well-formed block.
TEST(ODOCapText, EveryLengthWithBadHexIsRefusedWithoutHarm)
{
    // The range passes through both valid sizes, 21 raw bytes and 42 hex digits. There a zero
    // filler does give a correct sum, since 42 zero digits are 21 zero bytes, and it is month 0
    // that makes the block fail.
    for (int length = 0; length <= 64; ++length) {
        for (char filler : {'0', 'G', '\xff', '\0'}) {
            QByteArray block;
            const Zuzer::ODOCapCoeffErrorCode error =
                NorvaODOCommands::ParseCapText(QByteArray(length, filler), block);
            // From 42 characters on the input is treated as hex text, so a filler that is no digit
            // must give that very error. In the other cases the reason varies with the length, and
            // only the refusal is checked.
            if (length >= 42 && filler != '0')
                EXPECT_EQ(error, Zuzer::ODOCapBadHexDigit) << length << filler;
            else
                EXPECT_NE(error, Zuzer::ODOCapSuccess) << length << filler;
            EXPECT_TRUE(block.isEmpty());
        }
    }
}

TEST(ODOCapBlock, SendsTheCommandByteThenTheBlockToTheFirstChannel)
{
    FakeSensorDevice device;
    const QByteArray block = QByteArray(16, 'c') + "21B000123";
    EXPECT_EQ(NorvaODOCommands::SendCapBlock(&device, 3, block), Zuzer::ODOCapSuccess);
    // The command byte and the block are two separate writes, in this order and on the same
    // channel.
    EXPECT_EQ(device.memoryWrites, (QVector<QByteArray>{QByteArray(1, 0x34), block}));
    EXPECT_EQ(device.channels, (QVector<int>{3, 3}));

    MessageCapture capture;
    // A missing device and a failed write return the same error code, so only the log line tells
    // them apart.
    EXPECT_EQ(NorvaODOCommands::SendCapBlock(nullptr, 3, block), Zuzer::ODOCapNoInterface);
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("No interface found to set ODO cap coefficients.")));
    device.failWrites = true;
    EXPECT_EQ(NorvaODOCommands::SendCapBlock(&device, 3, block), Zuzer::ODOCapNoInterface);
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("Failed to send cap coefficient")));
}

TEST_F(SensorModelTest, OnlyAnOxygenSensorTakesCapCoefficients)
{
    NorvaSensor& other = Make(5001);
    MessageCapture capture;
    // Starting from success proves that the call itself sets the error. The text passed is a valid
    // one, so the refusal comes from the sensor's type.
    Zuzer::ODOCapCoeffErrorCode error = Zuzer::ODOCapSuccess;
    EXPECT_FALSE(other.SetODOCapCoefficients(kGood, error));
    EXPECT_EQ(error, Zuzer::ODOCapNotODOSensor);
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("Not an ODO-type sensor")));
    // Without an interface the sensor has no device to send through.
    EXPECT_FALSE(other.ExecuteODOCmd(0x30, nullptr, 0, nullptr));
    EXPECT_TRUE(NorvaODOCommands::IsODOSensor(236));
    EXPECT_TRUE(NorvaODOCommands::IsODOSensor(267));
}

// A three-byte answer header: data length, then the code with its low byte first. Response(5,
// 0x0042) gives 05 42 00.
QByteArray Response(int n, int code)
{
    QByteArray header;
    header.append(char(n)).append(char(code & 0xFF)).append(char(code >> 8));
    return header;
}

TEST(ODOCommand, AWriteSendsTheHeaderAndItsDataAndReadsTheAnswer)
{
    FakeSensorDevice device;
    device.memoryReads = {Response(0, 0x1234)};
    const char data[3] = {1, 2, 3};
    // A null last argument makes this a write: the buffer is the data to send and 3 is its length.
    // The same parameter receives data in a read, so it is not const and the constant array needs
    // the cast.
    EXPECT_TRUE(NorvaODOCommands::Execute(&device, 2, 0x1234, const_cast<char*>(data), 3, nullptr));
    // The header is 0x37, the data length and the command with its low byte first. The data
    // follows as a write of its own.
    EXPECT_EQ(device.memoryWrites,
              (QVector<QByteArray>{QByteArray("\x37\x03\x34\x12", 4), QByteArray("\x01\x02\x03", 3)}));
}

TEST(ODOCommand, AReadCopiesWhatFitsAndCountsIt)
{
    FakeSensorDevice device;
    device.memoryReads = {Response(5, 0x0042), QByteArray("abcde")};
    char buffer[4] = {};
    int received = -1;
    // A non-null count makes this a read: 4 is now the room in the buffer, and the request header
    // carries length 0. The device offers five bytes, of which four are copied and counted and the
    // fifth is dropped.
    EXPECT_TRUE(NorvaODOCommands::Execute(&device, 2, 0x42, buffer, 4, &received));
    EXPECT_EQ(device.memoryWrites, (QVector<QByteArray>{QByteArray("\x37\x00\x42\x00", 4)}));
    EXPECT_EQ(received, 4);
    EXPECT_EQ(QByteArray(buffer, 4), QByteArray("abcd"));
}

struct ResponseCase
{
    const char* name;
    // The fake's answers in order: the header first, then the data if the header announces some.
    QList<QByteArray> reads;
    bool failWrites;
    bool accepted;
    const char* logged; // null: nothing asked
};

class ODOResponseTest : public ::testing::TestWithParam<ResponseCase>
{
};

TEST_P(ODOResponseTest, TheAnswerDecidesTheOutcome)
{
    const ResponseCase& c = GetParam();
    FakeSensorDevice device;
    device.memoryReads = c.reads;
    device.failWrites = c.failWrites;
    // A case without answers stands for a device whose reads fail.
    if (c.reads.isEmpty())
        device.failReads = true;
    MessageCapture capture;
    char buffer[32] = {};
    int received = 0;
    EXPECT_EQ(NorvaODOCommands::Execute(&device, 1, 0x0203, buffer, 32, &received), c.accepted);
    if (c.logged)
        EXPECT_TRUE(capture.GetLines().contains(QString::fromLatin1(c.logged))) << capture.GetLines().join('\n').toStdString();
}

// An answer is accepted if its code is 1 or repeats the command, here 0x0203. The announced length
// is checked against 32 before data is read, and fewer bytes than announced count as a failed
// read. In the last case a good answer is waiting, so the refusal can only come from the failed
// write.
INSTANTIATE_TEST_SUITE_P(
    Answers, ODOResponseTest,
    ::testing::Values(
        ResponseCase{"CodeOneForAnyCommand", {Response(0, 1)}, false, true, nullptr},
        ResponseCase{"SameCommand", {Response(2, 0x0203), QByteArray("xy")}, false, true, nullptr},
        ResponseCase{"OtherCode", {Response(0, 0x0204)}, false, false, "ExecuteODOWriteCmd: Invalid response code: 0x204"},
        ResponseCase{"TooLong", {Response(33, 0x0203)}, false, false,
                     "ExecuteODOWriteCmd: Response data length is too large: 33"},
        ResponseCase{"ShortHeader", {QByteArray("\x01", 1)}, false, false,
                     "ExecuteODOWriteCmd: Failed to read response header"},
        ResponseCase{"NoHeader", {}, false, false, "ExecuteODOWriteCmd: Failed to read response header"},
        ResponseCase{"ShortData", {Response(4, 0x0203), QByteArray("ab")}, false, false,
                     "ExecuteODOWriteCmd: Failed to read response data"},
        ResponseCase{"WriteFails", {Response(0, 1)}, true, false, "ExecuteODOWriteCmd: Failed to write command"}),
    [](const ::testing::TestParamInfo<ResponseCase>& info) { return std::string(info.param.name); });

TEST(ODOCommand, ARequestTooLongOrWithoutADeviceSendsNothing)
{
    FakeSensorDevice device;
    MessageCapture capture;
    char buffer[33] = {};
    // One byte over the limit of 32. The length is checked before anything is sent, so not even
    // the header goes out.
    EXPECT_FALSE(NorvaODOCommands::Execute(&device, 1, 7, buffer, 33, nullptr));
    EXPECT_TRUE(device.memoryWrites.isEmpty());
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("ExecuteODOWriteCmd: Request data length is too large: 33")));
    EXPECT_FALSE(NorvaODOCommands::Execute(nullptr, 1, 7, buffer, 1, nullptr));
    // A negative channel is refused just like a missing device.
    EXPECT_FALSE(NorvaODOCommands::Execute(&device, -1, 7, buffer, 1, nullptr));
    EXPECT_TRUE(device.memoryWrites.isEmpty());
    EXPECT_TRUE(capture.GetLines().contains(QStringLiteral("ExecuteODOWriteCmd: No interface detected")));
}

} // namespace
