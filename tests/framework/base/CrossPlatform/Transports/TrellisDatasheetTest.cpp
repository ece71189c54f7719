// Reading the datasheet a sensor keeps in its memory through the Trellis
// driver: the header's checks and retries with their log lines, the read of
// base and extension blocks, and the import into the caller's element.
#include "Transports/TrellisDriver.h"
#include "emulators/EmulatedBytes.h"
#include "emulators/EmulatedSensorDatasheet.h"
#include "emulators/TrellisEmulator.h"
#include "support/MessageCapture.h"

#include <QDomDocument>
#include <QDomElement>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int kChannel = 1;
const QString kHeaderFailed = QStringLiteral("Failed to read the sensor id and data sheet size.");
const QString kDataFailed = QStringLiteral("Failed to read the sensor data sheet.");
const QString kParseFailed = QStringLiteral("Failed to parse the sensor data sheet.");
const QString kImportFailed = QStringLiteral("***** Failed to parse raw datasheet data ***");

// The four 16-bit words form the 8-byte answer to the first request of a read, in the order sensor
// id, capacity, datasheet size, extended size. Each case spoils one field and keeps the others
// acceptable, so just that field's check can log.
QByteArray Header(int id, int capacity, int size, int extended)
{
    return EmulatedBytes::Word16(id) + EmulatedBytes::Word16(capacity) + EmulatedBytes::Word16(size) +
           EmulatedBytes::Word16(extended);
}

// Answers the first `times` requests 0x01 of the given length with the
// bytes (or fails them when the bytes are null); later ones reach the sensor.
TrellisEmulator::RequestHandler AnswerFirst(int times, int length, QByteArray answerBytes)
{
    // The count sits behind a shared pointer because the lambda's captures are const and the
    // handler may be copied; every copy then counts down the same number.
    auto left = std::make_shared<int>(times);
    return [=](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
        // Length tells the two kinds of 0x01 request apart: 8 for the header, the whole image size
        // for the data. Requests of another length pass through to the sensor without using up the
        // count.
        if (request.length != length || *left == 0)
            return false;
        // A null array, as made by QByteArray(), turns the answer into a failed request, while a
        // non-null one is delivered as it stands, even if it is too short.
        --*left;
        *ok = !answerBytes.isNull();
        *answer = answerBytes;
        return true;
    };
}

// One scenario: what goes wrong, whether the read still succeeds, and the exact log lines in
// order. A failed attempt that is retried leaves its lines in the list even when a later attempt
// succeeds.
struct ReadCase
{
    const char* name;
    std::function<void(TrellisEmulator&, EmulatedSensor&)> setUp;
    bool read;
    QStringList lines;
};

class TrellisSensorDatasheet : public ::testing::TestWithParam<ReadCase>
{
};

QStringList Times(int count, const QString& line)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(line);
    return lines;
}

// Runs one read per case and checks the result, the log and the element together, so a retry that
// leaves traces of an earlier attempt in the element is noticed.
TEST_P(TrellisSensorDatasheet, ChecksRetriesAndLogsEachStep)
{
    const ReadCase& c = GetParam();
    TrellisEmulator device(4, 2);
    EmulatedSensor sensor;
    sensor.memory = EmulatedSensorDatasheet::TwoMeasurementSensor().Build();
    // The case changes the sensor before it is attached but after its memory is built, so it can
    // damage the finished image or use its size to match the data request.
    c.setUp(device, sensor);
    device.AttachSensor(kChannel, sensor);
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);

    // Capturing starts only here, after the emulator and driver are set up, because the comparison
    // below demands the exact list of lines.
    MessageCapture capture;
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Sensor"));
    document.appendChild(element);
    EXPECT_EQ(driver.ReadSensorDatasheet(kChannel, element), c.read);
    EXPECT_EQ(capture.GetLines(), c.lines);
    if (c.read) {
        // The id comes from the sensor's own image. The faked headers carry other ids, such as 12
        // or 0x7001, so a value kept from a refused header would show here.
        EXPECT_EQ(element.attribute(QStringLiteral("ID")), QStringLiteral("4321"));
        EXPECT_EQ(element.elementsByTagName(QStringLiteral("Measurement")).count(), 2)
            << "no record twice after a retry";
    } else {
        // A read that gives up must leave the caller's element as it was, with neither children
        // nor attributes from the failed attempts.
        EXPECT_FALSE(element.hasChildNodes());
        EXPECT_EQ(element.attributes().count(), 0);
    }
    // Holds for header and data requests alike, including the ones that were failed or answered by
    // a handler.
    for (const EmulatedRequest& request : device.GetRequests(0x01)) {
        EXPECT_TRUE(request.in);
        EXPECT_EQ(request.index, kChannel);
    }
    driver.SetUsbDriver(nullptr);
}

void Nothing(TrellisEmulator&, EmulatedSensor&) {}

INSTANTIATE_TEST_SUITE_P(
    Headers, TrellisSensorDatasheet,
    ::testing::Values(
        ReadCase{"WholeDatasheet", Nothing, true, {}},
        ReadCase{"SensorIdAboveTheRangeTwice",
                 [](TrellisEmulator& d, EmulatedSensor&) {
                     // Attempts one and two get the bad id and log it; the third finds the count
                     // at 0, reaches the sensor and succeeds.
                     d.SetRequestHandler(0x01, AnswerFirst(2, 8, Header(0x7001, 0x2000, 100, 0)));
                 },
                 true, Times(2, QStringLiteral("Read invalid sensor id: 0x7001"))},
        ReadCase{"SensorIdZeroEveryTime",
                 [](TrellisEmulator& d, EmulatedSensor&) {
                     // Five bad answers use up every attempt. A sixth request would reach the
                     // intact sensor and succeed, so the expected failure also fixes the limit at
                     // five.
                     d.SetRequestHandler(0x01, AnswerFirst(5, 8, Header(0, 0x2000, 100, 0)));
                 },
                 false, Times(5, QStringLiteral("Read invalid sensor id: 0x0000"))},
        ReadCase{"CapacityOfThree",
                 [](TrellisEmulator& d, EmulatedSensor&) {
                     d.SetRequestHandler(0x01, AnswerFirst(1, 8, Header(12, 3, 100, 0)));
                 },
                 true,
                 {QStringLiteral("Read invalid maximum datasheet size: 0x0003")}},
        ReadCase{"CapacityAbove8192",
                 [](TrellisEmulator& d, EmulatedSensor&) {
                     // 0x2001 is 8193, one past the largest capacity accepted; the 0x2000 in the
                     // other headers is the limit itself.
                     d.SetRequestHandler(0x01, AnswerFirst(1, 8, Header(12, 0x2001, 100, 0)));
                 },
                 true,
                 {QStringLiteral("Read invalid maximum datasheet size: 0x2001")}},
        ReadCase{"SizeAbove8192",
                 [](TrellisEmulator& d, EmulatedSensor&) {
                     // The size is taken as unsigned: 0xFFFF must be refused as 65535 and logged
                     // in full, not slip under the limit as -1.
                     d.SetRequestHandler(0x01, AnswerFirst(1, 8, Header(12, 0x2000, 0xFFFF, 0)));
                 },
                 true,
                 {QStringLiteral("Read invalid datasheet size: 0xffff")}},
        ReadCase{"ExtendedSizeAbove8192",
                 [](TrellisEmulator& d, EmulatedSensor&) {
                     d.SetRequestHandler(0x01, AnswerFirst(1, 8, Header(12, 0x2000, 100, 0x2001)));
                 },
                 true,
                 {QStringLiteral("Read invalid extended datasheet size: 0x2001")}},
        ReadCase{"ShortHeader",
                 [](TrellisEmulator& d, EmulatedSensor&) {
                     // Five of the eight bytes count as a failed header read, so no message about
                     // a single field appears.
                     d.SetRequestHandler(0x01, AnswerFirst(1, 8, QByteArray(5, '\x01')));
                 },
                 true,
                 {kHeaderFailed}},
        ReadCase{"HeaderRequestFailsEveryTime",
                 [](TrellisEmulator& d, EmulatedSensor&) { d.FailRequests(0x01, 5); }, false,
                 Times(5, kHeaderFailed)},
        ReadCase{"DataRequestFailsTwice",
                 [](TrellisEmulator& d, EmulatedSensor& s) {
                     // Only the data request is as long as the whole memory, so the header still
                     // comes from the sensor each time. Two failures give two log lines, and the
                     // third attempt succeeds.
                     d.SetRequestHandler(0x01, AnswerFirst(2, int(s.memory.size()), QByteArray()));
                 },
                 true, Times(2, kDataFailed)},
        ReadCase{"MemoryShorterThanTheHeaderSays",
                 [](TrellisEmulator&, EmulatedSensor& s) { s.memory.chop(3); }, false, Times(5, kDataFailed)},
        ReadCase{"ChecksumWrongEveryTime",
                 [](TrellisEmulator&, EmulatedSensor& s) { s.memory[70] = char(s.memory[70] ^ 0x01); }, false,
                 QStringList() << kImportFailed << kParseFailed << kImportFailed << kParseFailed
                               << kImportFailed << kParseFailed << kImportFailed << kParseFailed
                               << kImportFailed << kParseFailed},
        ReadCase{"CorruptOnceThenWhole",
                 [](TrellisEmulator& d, EmulatedSensor& s) {
                     // Works on a copy so that the sensor's memory stays whole for the second
                     // attempt. The one flipped bit makes the import fail, which logs two lines
                     // for a single attempt.
                     QByteArray corrupt = s.memory;
                     corrupt[100] = char(corrupt[100] ^ 0x40);
                     d.SetRequestHandler(0x01, AnswerFirst(1, int(s.memory.size()), corrupt));
                 },
                 true, QStringList() << kImportFailed << kParseFailed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrellisSensorDatasheetSize, ReadsTheBaseAndExtensionBlocksTheHeaderAnnounces)
{
    EmulatedSensorDatasheet image = EmulatedSensorDatasheet::TwoMeasurementSensor();
    const QByteArray version2 = image.Build();
    image.version = "1.0";
    const QByteArray version1 = image.Build();
    // Each image gets its own emulator, so the request list checked below starts empty for both.
    for (const QByteArray& memory : {version2, version1}) {
        TrellisEmulator device(4, 2);
        EmulatedSensor sensor;
        // Memory beyond the datasheet is not read.
        sensor.memory = memory + QByteArray(64, '\xEE');
        device.AttachSensor(0, sensor);
        TrellisDriver driver(false);
        driver.SetUsbDriver(&device);
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("Sensor"));
        EXPECT_TRUE(driver.ReadSensorDatasheet(0, element));
        const QVector<EmulatedRequest> requests = device.GetRequests(0x01);
        // One header request and one data request: the base and extension blocks arrive together,
        // not in a read each. The assertion also guards the indexing that follows.
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[0].length, 8);
        // Compared with the image alone, not with the sensor's memory, which is 64 bytes longer.
        EXPECT_EQ(requests[1].length, memory.size());
        driver.SetUsbDriver(nullptr);
    }
    // Without a difference in size the two passes would not show that the length follows the
    // header.
    EXPECT_GT(version2.size(), version1.size());
}

} // namespace
