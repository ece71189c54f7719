// The Trellis operations of several requests, against the emulated device:
// the stable sensor id and its waits, the sensor text, the present flag, file
// information and the new-file-save marker, the interface-id storage, JTAG
// shifts in chunks with their captured bits (the driver's, through its JTAG
// port), and the external memory's blank check and erase with its polling
// and time-out.
#include "Transports/TrellisOperations.h"
#include "Transports/TrellisDriver.h"
#include "emulators/EmulatedBytes.h"
#include "emulators/TrellisEmulator.h"
#include "support/MessageCapture.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Goes out as the request's index. The presence test also relies on the channel after it having no
// sensor.
constexpr int kSensorChannel = 2;

// A driver on an emulated interface whose waits are recorded, not slept.
class TrellisOperationsTest : public ::testing::Test
{
protected:
    // The driver is given only the address of m_device, so the device is declared first and
    // therefore outlives it. The destructor detaches the two before either is destroyed.
    TrellisOperationsTest() : m_device(4, 4), m_driver(false) { m_driver.SetUsbDriver(&m_device); }
    ~TrellisOperationsTest() override { m_driver.SetUsbDriver(nullptr); }

    TrellisOperations Operations()
    {
        // Each call builds a fresh operations object, so nothing it might count carries over
        // between calls. The waits land in m_waits in the order they were asked for, and the tests
        // can compare them at once.
        return TrellisOperations(m_driver, [this](int ms) { m_waits.append(ms); });
    }

    // Request 0x01 of the given length answers these in turn (a null one
    // fails the request); after the last, the last again.
    void AnswerSensorReads(int length, QVector<QByteArray> answers)
    {
        // The handler captures by value and its copies are const inside the lambda, so the
        // position is kept behind a shared pointer, where it can still advance.
        auto next = std::make_shared<int>(0);
        m_device.SetRequestHandler(0x01, [=](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
            if (request.length != length)
                return false;
            // Clamped to the last index: with two answers, reads 0, 1, 2 and 3 get answers 0, 1, 1
            // and 1.
            const QByteArray& bytes = answers[std::min(*next, int(answers.size()) - 1)];
            ++*next;
            *ok = !bytes.isNull();
            *answer = bytes;
            return true;
        });
    }

    // Counts what was sent since the last ClearRequests, including requests that failed.
    int RequestCount(int request) const { return int(m_device.GetRequests(request).size()); }

    TrellisEmulator m_device;
    TrellisDriver m_driver;
    QVector<int> m_waits;
};

// ---------------------------------------------------------------------------
// Sensors

TEST_F(TrellisOperationsTest, SensorIdCountsAsStableAfterFourEqualReads)
{
    // The answers are served in turn, reads counts the requests sent, and waits lists the pauses
    // in milliseconds in their order.
    struct Case
    {
        const char* name;
        QVector<QByteArray> answers;
        int id;
        int reads;
        QVector<int> waits;
    };
    // The two ids differ, so a switch between them has to restart the count of equal reads.
    const QByteArray a = EmulatedBytes::Word16(4321);
    const QByteArray b = EmulatedBytes::Word16(1234);
    const QByteArray fail;
    // A good read is followed by 50 ms, the fourth equal one included. A failure does not break a
    // run: in "failures wait longer" the four equal reads are the second, fourth, fifth and sixth.
    // Failures are counted over the whole call, not in a row: the first two wait 100 ms, the third
    // 1000 ms, and the fourth ends the call with 0 and no wait. Without a stable run the call also
    // ends with 0 after ten reads, which is why the alternating row lists an eleventh answer that
    // is not used.
    const Case cases[] = {
        {"steady", {a}, 4321, 4, {50, 50, 50, 50}},
        {"a change restarts the count", {a, b, b, b, b}, 1234, 5, {50, 50, 50, 50, 50}},
        {"alternating never settles", {a, b, a, b, a, b, a, b, a, b, a}, 0, 10, QVector<int>(10, 50)},
        {"failures wait longer", {fail, a, fail, a, a, a}, 4321, 6, {100, 50, 100, 50, 50, 50}},
        {"a fourth failure gives up", {fail, fail, a, fail, fail, a}, 0, 5, {100, 100, 50, 1000}},
        {"short answers fail", {QByteArray(1, 'x')}, 0, 4, {100, 100, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one fixture, so the waits and requests of the row before must go first.
        // AnswerSensorReads installs a new handler, whose count starts at zero again.
        m_waits.clear();
        m_device.ClearRequests();
        AnswerSensorReads(2, c.answers);
        EXPECT_EQ(Operations().ReadStableSensorId(kSensorChannel), c.id);
        EXPECT_EQ(RequestCount(0x01), c.reads);
        EXPECT_EQ(m_waits, c.waits);
        EXPECT_EQ(m_device.GetRequests(0x01).value(0).index, kSensorChannel);
    }
}

// Builds a sensor answer of exactly size bytes with the text at byte 58. The removed and the
// inserted length are both cut to size - 58, so the reply keeps its size: 62 bytes leave room for
// four letters and 63 for five.
QByteArray TextReply(int size, const QByteArray& text)
{
    QByteArray reply(size, '\0');
    reply.replace(58, std::min<int>(text.size(), size - 58), text.left(size - 58));
    return reply;
}

TEST_F(TrellisOperationsTest, SensorTextNeedsMoreThanSixtyTwoBytesWithFourLetters)
{
    // Three answers are rejected before the fourth is taken: a failed request, a reply of 62 bytes
    // that is one too short although its four letters fit, and a text that stops after two letters
    // at its zero byte.
    AnswerSensorReads(256, {QByteArray(), TextReply(62, "Moti"), TextReply(256, "Mo\0tion"),
                            TextReply(256, "Motion \xC2\xB5"
                                           "s")});
    QString text = "old";
    EXPECT_TRUE(Operations().ReadSensorText(kSensorChannel, text));
    // The two bytes C2 B5 become one character, so the text is decoded as UTF-8 and not byte by
    // byte.
    EXPECT_EQ(text, QString::fromUtf8("Motion \xC2\xB5"
                                      "s"));
    EXPECT_EQ(RequestCount(0x01), 4);

    // A text up to the end of the bytes received, without a terminator.
    m_device.ClearRequests();
    // The five letters fill bytes 58 to 62, the last of the reply, so the end of the received
    // bytes has to end the text too.
    AnswerSensorReads(256, {TextReply(63, "Temp1")});
    EXPECT_TRUE(Operations().ReadSensorText(kSensorChannel, text));
    EXPECT_EQ(text, "Temp1");

    m_device.ClearRequests();
    // Two letters are never enough, so the same answer is read ten times before the call gives up.
    // The text still held "Temp1" from the call before and must come back empty.
    AnswerSensorReads(256, {TextReply(256, "ab")});
    EXPECT_FALSE(Operations().ReadSensorText(kSensorChannel, text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(RequestCount(0x01), 10);
}

TEST_F(TrellisOperationsTest, SensorPresenceAndItsFlagComeFromTheChannelStatus)
{
    EmulatedSensor sensor;
    m_device.AttachSensor(kSensorChannel, sensor);
    // Starts at -1 so that the 0 below is seen to be written by the call.
    int flag = -1;
    EXPECT_TRUE(Operations().IsSensorPresent(kSensorChannel, &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(Operations().IsSensorPresent(kSensorChannel + 1));

    // Byte 1 of the status is the flag and byte 10 says whether a sensor is there. All other bytes
    // stay zero, so the 5 can only come from byte 1.
    m_device.SetRequestHandler(0xF1, [](const EmulatedRequest&, bool* ok, QByteArray* answer) {
        *answer = QByteArray(16, '\0');
        (*answer)[1] = 5;
        (*answer)[10] = 1;
        *ok = true;
        return true;
    });
    EXPECT_TRUE(Operations().IsSensorPresent(0, &flag));
    EXPECT_EQ(flag, 5);
    m_device.FailRequests(0xF1);
    // A failed request must write 0 rather than leave the caller's old value behind.
    flag = -1;
    EXPECT_FALSE(Operations().IsSensorPresent(0, &flag));
    EXPECT_EQ(flag, 0);
}

// ---------------------------------------------------------------------------
// Handheld files

TEST_F(TrellisOperationsTest, FileInformationComesFromTheEntryRecord)
{
    // The record starts with seven little-endian words, 28 bytes in all, and the name follows at
    // byte 28.
    QByteArray record;
    for (quint32 value : {11u, 22u, 33u, 44u, 55u, 0u, 0u})
        record += EmulatedBytes::Word32(value);
    // The name is UTF-16 with a zero at its end, and the explicit length of 10 is needed because a
    // C string would stop at the first zero byte. The literal is split before the 1 since "\01"
    // would be read as a single octal escape.
    record += QByteArray("r\0u\0n\0"
                         "1\0\0\0",
                         10);
    // Only sub-command 18 succeeds. Index 7 gets the whole record and any other index 29 bytes,
    // one fewer than the 28 bytes of words and one UTF-16 unit.
    m_device.SetRequestHandler(0x90, [&](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
        *ok = request.value == 18;
        *answer = request.index == 7 ? record : record.left(29);
        return true;
    });
    quint32 fourth = 0, third = 0, first = 0, second = 0;
    QString name;
    // The output pointers do not follow the record's order: they take its fourth, third, first and
    // second word. Different values in the four words make a swapped pair show.
    ASSERT_TRUE(Operations().ReadDeviceFileInfo(7, &fourth, &third, &first, &second, &name, true, false));
    EXPECT_EQ(fourth, 44u);
    EXPECT_EQ(third, 33u);
    EXPECT_EQ(first, 11u);
    EXPECT_EQ(second, 22u);
    EXPECT_EQ(name, "run1");
    // Each number may be left out with a null pointer while the name is still read.
    EXPECT_TRUE(Operations().ReadDeviceFileInfo(7, nullptr, nullptr, nullptr, nullptr, &name, true, false));
    EXPECT_FALSE(Operations().ReadDeviceFileInfo(8, &fourth, nullptr, nullptr, nullptr, &name, true, false))
        << "fewer than 30 bytes";
    // The default flags select sub-command 9, which the handler above fails, so a complete record
    // does not help.
    EXPECT_FALSE(Operations().ReadDeviceFileInfo(7, &fourth, nullptr, nullptr, nullptr, &name))
        << "sub-command 9 fails here";
}

TEST_F(TrellisOperationsTest, NewFileSaveMarkerIsFoundAndDeletedOnlyWhenAsked)
{
    // Uses an emulator of its own with a file system to look into, and drops the waits since none
    // are checked here.
    TrellisEmulator logger(6);
    logger.DeviceFiles().AddFile("\\settings\\NewFileSave", "1");
    TrellisDriver driver(false);
    driver.SetUsbDriver(&logger);
    TrellisOperations operations(driver, [](int) {});
    // The three calls build on each other: the first finds the marker and leaves it, the second
    // finds and deletes it, and the third must report that nothing is there.
    EXPECT_TRUE(operations.CheckNewFileSave(false));
    EXPECT_TRUE(logger.DeviceFiles().Exists("\\settings\\NewFileSave"));
    EXPECT_TRUE(operations.CheckNewFileSave(true));
    EXPECT_FALSE(logger.DeviceFiles().Exists("\\settings\\NewFileSave"));
    EXPECT_FALSE(operations.CheckNewFileSave(true));
    int deletes = 0;
    // Sub-command 15 is the delete. Two calls asked for deletion, but only the one that found the
    // marker may send it.
    for (const EmulatedRequest& request : logger.GetRequests(0x90))
        deletes += request.value == 15 ? 1 : 0;
    EXPECT_EQ(deletes, 1) << "nothing deleted that was not there";
    driver.SetUsbDriver(nullptr);
}

TEST(TrellisOpenRequests, TheNumberAfter65535IsOne)
{
    TrellisEmulator device(6);
    device.DeviceFiles().AddFile("\\a", "x");
    TrellisDriver driver(false);
    driver.SetUsbDriver(&device);
    // The counter belongs to the class and not to one driver, so it is set here to a known value.
    // The next open then uses 65535, and the one after it 1, because 0 is skipped.
    TrellisDriver::SetOpenRequestCounter(65534);
    EXPECT_NE(driver.OpenDeviceFile("\\a", 0, 0, 0), 0);
    EXPECT_NE(driver.OpenDeviceFile("\\a", 0, 0, 0), 0);
    const QVector<EmulatedRequest> opens = device.GetRequests(0x90);
    // Each open sends two requests, the open itself and the question for its handle, so two opens
    // make four.
    ASSERT_EQ(opens.size(), 4);
    // Both requests of one open must carry the same number, as it ties the handle to the open it
    // answers.
    EXPECT_EQ(opens[0].index, 65535);
    EXPECT_EQ(opens[1].index, 65535) << "the handle is asked with the same number";
    EXPECT_EQ(opens[2].index, 1);
    driver.SetUsbDriver(nullptr);
}

// ---------------------------------------------------------------------------
// Identity and programming

TEST_F(TrellisOperationsTest, NewInterfaceIdGoesIntoTheNextFreeSlot)
{
    // The slots before and after the call show whether anything was written. A null line means
    // that the call must stay silent.
    struct Case
    {
        const char* name;
        QVector<quint16> before;
        int id;
        bool set;
        QVector<quint16> after;
        QString line;
    };
    // 0xFFFF marks a free slot, and the current id is the last one before the free slots. With {5,
    // 7} stored, 5 is therefore not current and is added again in the third slot, while with {5}
    // alone it is already set and nothing changes. When all four slots are taken the call fails
    // and the store keeps its content.
    const Case cases[] = {
        {"next slot", {5, 0xFFFF, 0xFFFF, 0xFFFF}, 7, true, {5, 7, 0xFFFF, 0xFFFF}, QString()},
        {"already current",
         {5, 0xFFFF, 0xFFFF, 0xFFFF},
         5,
         true,
         {5, 0xFFFF, 0xFFFF, 0xFFFF},
         "SetNewInterfaceID: Interface ID already set to 5"},
        {"empty store", {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, 9, true, {9, 0xFFFF, 0xFFFF, 0xFFFF}, QString()},
        {"an earlier id again", {5, 7, 0xFFFF, 0xFFFF}, 5, true, {5, 7, 5, 0xFFFF}, QString()},
        {"full", {1, 2, 3, 4}, 9, false, {1, 2, 3, 4}, "SetNewInterfaceID: No more room for interface ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_device.SetInterfaceIdStorage(c.before);
        // Created anew for each row, so that it holds the messages of this row's call only.
        MessageCapture capture;
        EXPECT_EQ(Operations().SetNewInterfaceID(c.id), c.set);
        EXPECT_EQ(m_device.GetInterfaceIdStorage(), c.after);
        // Tests for a null string, not for an empty one, to tell a row without a message from a
        // row with one.
        EXPECT_EQ(capture.GetLines(), c.line.isNull() ? QStringList() : QStringList({c.line}));
    }
}

TEST_F(TrellisOperationsTest, NewInterfaceIdFailsLoudlyWhenTheStoreMisbehaves)
{
    m_device.SetInterfaceIdStorage({5, 0xFFFF, 0xFFFF, 0xFFFF});
    {
        // The device keeps answering with its old id.
        m_device.SetRequestHandler(0xED, [](const EmulatedRequest&, bool* ok, QByteArray* answer) {
            *answer = EmulatedBytes::Word16(5);
            *ok = true;
            return true;
        });
        MessageCapture capture;
        EXPECT_FALSE(Operations().SetNewInterfaceID(7));
        EXPECT_EQ(capture.GetLines(),
                  QStringList({"SetNewInterfaceID: Interface ID verification failed: 5/7"}));
    }
    // Puts the store back to one used slot, so that nothing the first call stored carries over.
    m_device.SetInterfaceIdStorage({5, 0xFFFF, 0xFFFF, 0xFFFF});
    {
        // Six bytes are fewer than the eight of the four slots, so the read of the store counts as
        // failed. Only IN requests are answered here; others are left to the emulator.
        m_device.SetRequestHandler(0xFB, [](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
            if (!request.in)
                return false;
            *answer = QByteArray(6, '\0');
            *ok = true;
            return true;
        });
        MessageCapture capture;
        EXPECT_FALSE(Operations().SetNewInterfaceID(7));
        EXPECT_EQ(capture.GetLines(),
                  QStringList({"SetNewInterfaceID: Failed to read old interface ID storage area"}));
    }
    {
        // Replaces the handler above and turns it round: reads reach the emulator's own store
        // again and writes fail, so the call gets past its read and stops at the write.
        m_device.SetRequestHandler(0xFB, [](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
            if (request.in)
                return false;
            *ok = false;
            (void)answer;
            return true;
        });
        MessageCapture capture;
        EXPECT_FALSE(Operations().SetNewInterfaceID(7));
        EXPECT_EQ(capture.GetLines(),
                  QStringList({"SetNewInterfaceID: Failed to write new interface ID storage area"}));
    }
}

// A JTAG port whose captured bits are the two vectors' bits exclusive-or'ed.
void EmulateJtagPort(TrellisEmulator& device, std::shared_ptr<QByteArray> lastCapture)
{
    // The request holds two halves of 16 bytes, one for each vector. Exclusive-or makes the
    // capture depend on both of them, so a swapped, shifted or missing byte in either shows up in
    // the result.
    device.SetRequestHandler(0xF5, [=](const EmulatedRequest& request, bool* ok, QByteArray*) {
        QByteArray capture(16, '\0');
        for (int i = 0; i < 16; ++i)
            capture[i] = char(request.data[i] ^ request.data[16 + i]);
        *lastCapture = capture;
        *ok = request.data.size() == 32;
        return true;
    });
    // Returns the capture of the latest shift, cut to the length asked for. The next shift
    // overwrites it, so each block has to be read back before the following one is sent.
    device.SetRequestHandler(0xF6, [=](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
        *answer = lastCapture->left(request.length);
        *ok = true;
        return true;
    });
}

TEST_F(TrellisOperationsTest, LongJtagShiftsGoInChunksOf128Bits)
{
    // Shared by the two handlers, which each hold a copy of the pointer and so see the same bytes.
    auto lastCapture = std::make_shared<QByteArray>();
    EmulateJtagPort(m_device, lastCapture);
    uchar first[25], second[25];
    // The two patterns differ from byte to byte, so a block taken from the wrong offset cannot
    // match by chance.
    for (int i = 0; i < 25; ++i) {
        first[i] = uchar(i * 37 + 1);
        second[i] = uchar(0xF0 ^ i);
    }
    // One byte longer than the 200 bits need. Its 0xA5 fill has set and cleared bits, so the shift
    // must be seen to do both, and the last byte shows a write past the end.
    uchar capture[26];
    std::memset(capture, 0xA5, sizeof(capture));
    ASSERT_TRUE(m_driver.ShiftJtagBits(200, first, second, capture));

    const QVector<EmulatedRequest> shifts = m_device.GetRequests(0xF5);
    ASSERT_EQ(shifts.size(), 2);
    EXPECT_EQ(shifts[0].value, 128);
    // 200 clocks less the first 128 leave 72, which need 9 bytes.
    EXPECT_EQ(shifts[1].value, 72);
    EXPECT_EQ(shifts[0].data.left(16), QByteArray(reinterpret_cast<const char*>(first), 16));
    EXPECT_EQ(shifts[0].data.mid(16, 16), QByteArray(reinterpret_cast<const char*>(second), 16));
    // The second block starts 128 bits into the vectors, at byte 16, and is placed at the start of
    // its half again.
    EXPECT_EQ(shifts[1].data.left(9), QByteArray(reinterpret_cast<const char*>(first + 16), 9));
    EXPECT_EQ(shifts[1].data.mid(9, 7), QByteArray(7, '\0')) << "only 9 bytes of each vector";
    // The second vector starts at byte 16 of the request even when the first fills only 9 bytes.
    EXPECT_EQ(shifts[1].data.mid(16, 9), QByteArray(reinterpret_cast<const char*>(second + 16), 9));
    const QVector<EmulatedRequest> reads = m_device.GetRequests(0xF6);
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[1].length, 9);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(capture[i], uchar(first[i] ^ second[i])) << "byte " << i << ": set and cleared bits";
    EXPECT_EQ(capture[25], 0xA5) << "nothing past the 200 bits";

    // No capture asked: no reads. A failed shift stops at once.
    m_device.ClearRequests();
    // 130 bits take two blocks, of 128 and 2 clocks, and neither may be read back when the capture
    // pointer is null.
    ASSERT_TRUE(m_driver.ShiftJtagBits(130, first, second, nullptr));
    EXPECT_EQ(RequestCount(0xF6), 0);
    m_device.ClearRequests();
    // The first shift fails, so its capture must not be asked for.
    m_device.FailRequests(0xF5);
    EXPECT_FALSE(m_driver.ShiftJtagBits(200, first, second, capture));
    EXPECT_EQ(RequestCount(0xF6), 0);
}

TEST_F(TrellisOperationsTest, UnalignedJtagCaptureKeepsTheBitsAroundIt)
{
    auto lastCapture = std::make_shared<QByteArray>();
    EmulateJtagPort(m_device, lastCapture);
    // Ones against zeros give a capture of ones in the emulated port, and zeros against zeros a
    // capture of zeros.
    uchar ones[2] = {0xFF, 0xFF};
    uchar zeros[2] = {0, 0};
    uchar capture[2] = {0x00, 0xFF};
    // Four captured ones go into bits 0 to 3 of a zero byte and make 0x0F. The second byte starts
    // at 0xFF so that a stray write would show.
    ASSERT_TRUE(m_driver.ShiftJtagBits(4, ones, zeros, capture));
    EXPECT_EQ(capture[0], 0x0F);
    EXPECT_EQ(capture[1], 0xFF);
    capture[0] = 0xFF;
    // Three captured zeros clear bits 0 to 2 of 0xFF and leave 0xF8. The five bits above belong to
    // the caller.
    ASSERT_TRUE(m_driver.ShiftJtagBits(3, zeros, zeros, capture));
    EXPECT_EQ(capture[0], 0xF8);
}

// ---------------------------------------------------------------------------
// External memory

TEST_F(TrellisOperationsTest, BlankCheckReadsTheMemoryStart)
{
    m_device.SetInterfaceInfo(1, 2, QByteArray("A") + QByteArray(63, 'x'));
    // The return value says whether the memory could be read, and blank carries the answer. The
    // two are checked apart.
    bool blank = false;
    ASSERT_TRUE(Operations().IsExternalMemoryBlank(&blank));
    EXPECT_TRUE(blank) << "the emulator's memory reads as erased";
    // Address 0x10000000 is split over the request: its low 16 bits are the value and its high 16
    // bits, 0x1000, the index.
    const EmulatedRequest read = m_device.GetRequests(0xA0).value(0);
    EXPECT_EQ(read.value, 0x0000);
    EXPECT_EQ(read.index, 0x1000);
    EXPECT_EQ(read.length, 64);

    // 0x7F differs from an erased 0xFF in a single bit, and offset 63 is the last of the 64 bytes
    // read, so the check must look at whole bytes up to the end.
    const uchar written = 0x7F;
    ASSERT_TRUE(m_driver.WriteMemory(TrellisOperations::kExternalMemoryAddress + 63, &written, 1));
    ASSERT_TRUE(Operations().IsExternalMemoryBlank(&blank));
    EXPECT_FALSE(blank);

    m_device.FailRequests(0xA0);
    EXPECT_FALSE(Operations().IsExternalMemoryBlank(&blank)) << "unknown is not blank";
    // For this kind of device the check is refused outright.
    m_device.SetInterfaceInfo(1, 2, QByteArray(1, TrellisOperations::kHandheldLoggerKind));
    EXPECT_FALSE(Operations().IsExternalMemoryBlank(&blank));
}

TEST_F(TrellisOperationsTest, EraseWaitsForBothReadsToShowErasedMemory)
{
    // polls is the number of tries allowed, and waits the number of pauses expected between and
    // after them.
    struct Case
    {
        const char* name;
        QVector<char> firstBytes; // answers to the reads of address 0, in turn
        int polls;
        TrellisOperations::EraseResult result;
        int waits;
    };
    // Each poll reads twice and needs 0xFF both times. In "after a while" the polls see 0 and 0, 0
    // and 0, 0xFF and 0, then 0xFF and 0xFF, so three waits come before the success. A poll that
    // fails is always followed by a wait, the last one too, hence four waits for four polls.
    const Case cases[] = {
        {"at once", {'\xFF'}, 2, TrellisOperations::kErased, 0},
        {"after a while", {0, 0, 0, 0, '\xFF', 0, '\xFF'}, 10, TrellisOperations::kErased, 3},
        {"never within its polls", {0}, 4, TrellisOperations::kEraseTimedOut, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_waits.clear();
        m_device.ClearRequests();
        auto next = std::make_shared<int>(0);
        const QVector<char> bytes = c.firstBytes;
        // Only command 0x04, the read, is answered here. The erase is declined and so reaches the
        // emulator.
        m_device.SetRequestHandler(0xFB, [=](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
            if (((request.index >> 8) & 0xFF) != 0x04)
                return false;
            *answer = QByteArray(1, bytes[std::min(*next, int(bytes.size()) - 1)]);
            ++*next;
            *ok = request.value == 0 && request.length == 1;
            return true;
        });
        QVector<int> polled;
        QVector<int> waited;
        TrellisOperations::EraseWatch watch;
        // polling is called once for each poll and waited once after each wait, so the two lists
        // can be counted against each other.
        watch.polling = [&polled](int poll) { polled.append(poll); };
        watch.waited = [&waited](int poll) { waited.append(poll); };
        EXPECT_EQ(Operations().EraseExternalMemory(c.polls, watch), c.result);
        EXPECT_EQ(m_waits, QVector<int>(c.waits, 500));
        // The poll that finds the memory erased ends without a wait, which makes one poll more
        // than waits. On a time-out the two counts are equal.
        EXPECT_EQ(polled.size(), c.waits + (c.result == TrellisOperations::kErased ? 1 : 0));
        EXPECT_EQ(waited.size(), c.waits) << "each wait is shown after it";
        EXPECT_EQ(((m_device.GetRequests(0xFB).value(0).index >> 8) & 0xFF), 0x0B) << "the erase comes first";
    }

    // The erase goes, a poll's read fails: no waiting for a memory that does
    // not answer, whether the first or the second read of a poll fails.
    for (const int failAt : {0, 1, 3}) {
        SCOPED_TRACE(failAt);
        m_waits.clear();
        // Reads count from 0, two to a poll: 0 and 1 are the reads of the first poll, and 3 is the
        // second read of the second.
        auto reads = std::make_shared<int>(0);
        m_device.SetRequestHandler(0xFB, [=](const EmulatedRequest& request, bool* ok, QByteArray* answer) {
            if (((request.index >> 8) & 0xFF) != 0x04)
                return false;
            *answer = QByteArray(1, '\0');
            *ok = (*reads)++ != failAt;
            return true;
        });
        EXPECT_EQ(Operations().EraseExternalMemory(40), TrellisOperations::kEraseReadFailed);
        // The integer division gives the polls completed before the failure: 0 and 1 give no wait,
        // 3 gives one.
        EXPECT_EQ(m_waits.size(), failAt / 2) << "no wait after the failed read";
    }
    // Now the erase command itself fails, before any poll, and that is reported apart from a
    // failed read.
    m_device.FailRequests(0xFB);
    EXPECT_EQ(Operations().EraseExternalMemory(40), TrellisOperations::kEraseCommandFailed);
    EXPECT_FALSE(m_driver.EraseExternalMemory()) << "the driver's own form says so too";
}

} // namespace
