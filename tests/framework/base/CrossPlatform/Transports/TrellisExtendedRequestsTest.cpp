/*
 * Checks how the extended requests are packed into one vendor request, 0xFB, and how their answers
 * are unpacked. Each test builds the object on a recorder that hands out queued answers and keeps
 * what was sent, so both directions can be compared byte by byte. A table covers the encoding of
 * addresses and arguments. The remaining tests cover refused arguments, the two-step peripheral
 * reply, and what happens to the caller's variables when an answer is too short.
 */
#include "Transports/TrellisExtendedRequests.h"
#include "TrellisRequestRecorder.h"

#include <gtest/gtest.h>

#include <QList>

#include <cstring>
#include <functional>

namespace {

// Shared by all cases because their lambdas capture nothing. Its contents are never checked, and
// it is larger than the longest transfer in the table, 20 bytes.
uchar g_extendedBuffer[64];

// A call and the single request it must produce. The high byte of the index carries the
// sub-request, the low byte an address part or argument.
struct ExtendedCase
{
    const char* name;
    std::function<bool(TrellisExtendedRequests&)> call;
    bool in;
    int value;
    int index;
    int length;
};

class ExtendedEncodingTest : public ::testing::TestWithParam<ExtendedCase>
{
};

// The sub-request and the low byte share wIndex; addresses split between
// wValue and wIndex; oversized arguments are masked, not spilled into the
// sub-request byte.
TEST_P(ExtendedEncodingTest, RidesOnTheOwnersVendorRequest)
{
    const ExtendedCase& c = GetParam();
    TrellisRequestRecorder channel;
    // Long enough to satisfy every read in the table, so no case runs short of answer bytes.
    channel.answers.append(QByteArray(64, '\x01'));
    TrellisExtendedRequests requests = channel.Make<TrellisExtendedRequests>();
    // The result is ignored on purpose: these cases judge only the request that was sent.
    c.call(requests);
    ASSERT_EQ(channel.sent.size(), 1);
    const TrellisSentRequest& r = channel.sent[0];
    EXPECT_EQ(r.request, 0xFB);
    EXPECT_EQ(r.in, c.in);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(r.length, c.length);
}

using X = TrellisExtendedRequests;

// For the loader address 0x12345678 the low 16 bits, 0x5678, go to the value and the next byte,
// 0x34, joins sub-request 0x0C to give 0x0C34; the top byte 0x12 is dropped. Likewise tag 0x1AB
// keeps only 0xAB beside 0x24. The programming step 0x1B is itself the sub-request, and its three
// parameters take 4 bytes each, hence 12.
INSTANTIATE_TEST_SUITE_P(
    Extended, ExtendedEncodingTest,
    ::testing::Values(
        ExtendedCase{"LoaderAddressIs24Bits", [](X& x) { return x.ReadLoaderMemory(0x12345678, g_extendedBuffer, 8, nullptr); }, true, 0x5678, 0x0C34, 8},
        ExtendedCase{"ExternalMemoryAddress", [](X& x) { return x.WriteExtMemory(0x00050006, g_extendedBuffer, 4); }, false, 0x0006, 0x0505, 4},
        ExtendedCase{"StagingMemoryAddress", [](X& x) { return x.ReadStagingMemory(0x00A10002, g_extendedBuffer, 2, nullptr); }, true, 0x0002, 0x03A1, 2},
        ExtendedCase{"PeripheralChannelMasked", [](X& x) { return x.SendPeripheralCommand(5, 0x1234, nullptr, 0); }, false, 5, 0x1A34, 0},
        ExtendedCase{"IdBlockTagMasked", [](X& x) { return x.WriteIdBlock(0x1AB, 7, 0, nullptr); }, false, 7, 0x24AB, 0},
        ExtendedCase{"ParityMasked", [](X& x) { return x.SetModuleSerialParity(0x1FF); }, false, 0xFF, 0x2800, 0},
        ExtendedCase{"BootCodeMasked", [](X& x) { return x.SendBootCommand(0x165); }, true, 0x65, 0x0A00, 0},
        ExtendedCase{"ModuleSerialRead", [](X& x) { return x.ReadModuleSerial(g_extendedBuffer, 20, nullptr); }, true, 0, 0x1400, 20},
        ExtendedCase{"ModuleReset", [](X& x) { return x.ResetModule(2); }, false, 2, 0x2100, 0},
        ExtendedCase{"ModuleIapOn", [](X& x) { return x.SetModuleIapState(1); }, false, 1, 0x2700, 0},
        ExtendedCase{"ProgrammingStep", [](X& x) { return x.WriteProgrammingParameters(0x1B, 1, 2, 3); }, false, 0, 0x1B00, 12}),
    [](const ::testing::TestParamInfo<ExtendedCase>& info) { return std::string(info.param.name); });

TEST(TrellisExtendedRequests, RefusedArgumentsSendNothing)
{
    TrellisRequestRecorder channel;
    TrellisExtendedRequests requests = channel.Make<TrellisExtendedRequests>();
    uchar block[40] = {};
    EXPECT_FALSE(requests.WriteSpiBusChip(0, block, TrellisExtendedRequests::kSpiBusChipLimit + 1));
    // Step 0x12 is refused, whereas 0x1B in the table above is accepted with the same parameters.
    EXPECT_FALSE(requests.WriteProgrammingParameters(0x12, 1, 2, 3));
    EXPECT_FALSE(requests.WriteInterfaceIdStorage(nullptr));
    EXPECT_TRUE(channel.sent.isEmpty());
    // The limit itself is allowed and sends one request, so the refusal above starts exactly one
    // byte later.
    EXPECT_TRUE(requests.WriteSpiBusChip(0, block, TrellisExtendedRequests::kSpiBusChipLimit));
    EXPECT_EQ(channel.sent.size(), 1);
}

// A peripheral's reply is asked for only once its header says one is there.
TEST(TrellisExtendedRequests, PeripheralReplyFollowsAValidHeader)
{
    TrellisRequestRecorder channel;
    TrellisExtendedRequests requests = channel.Make<TrellisExtendedRequests>();
    int status = -1;
    uchar reply[4] = {};

    // The header is three 16-bit words. The first is 0 here, meaning no reply, so the second
    // request is not sent and the status word 3 is not passed on.
    channel.answers = {QByteArray::fromHex("0000" "0300" "0000")};
    EXPECT_FALSE(requests.ReadPeripheralReply(&status, reply, 4));
    EXPECT_EQ(channel.sent.size(), 1);
    EXPECT_EQ(status, -1);

    channel.sent.clear();
    // The first word does announce a reply, but four of six header bytes are not enough. The
    // queued second answer must stay unused.
    channel.answers = {QByteArray::fromHex("0100" "0300"), QByteArray::fromHex("0a0b0c0d")};
    EXPECT_FALSE(requests.ReadPeripheralReply(&status, reply, 4)); // short header
    EXPECT_EQ(channel.sent.size(), 1);

    channel.sent.clear();
    channel.answers = {QByteArray::fromHex("0100" "0300" "0000"), QByteArray::fromHex("0a0b0c0d")};
    ASSERT_TRUE(requests.ReadPeripheralReply(&status, reply, 4));
    // The status is the header's second word, 03 00 read low byte first.
    EXPECT_EQ(status, 3);
    ASSERT_EQ(channel.sent.size(), 2);
    EXPECT_EQ(channel.sent[0].value, 0);
    // Header and reply differ in the value: 0 asks for the header, 1 for the reply itself.
    EXPECT_EQ(channel.sent[1].value, 1);
    EXPECT_EQ(channel.sent[1].index, 0x1C00);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(reply), 4), QByteArray::fromHex("0a0b0c0d"));
}

TEST(TrellisExtendedRequests, VersionsAreDecodedOnlyFromWholeAnswers)
{
    TrellisRequestRecorder channel;
    TrellisExtendedRequests requests = channel.Make<TrellisExtendedRequests>();
    int first = -1;
    int second = -1;
    int third = -1;

    channel.answers = {QByteArray::fromHex("0102" "0304" "0506")};
    ASSERT_TRUE(requests.ReadComponentVersions(&first, &second, &third));
    // Each version takes two bytes: the first goes to the low half and the second to the high
    // half, so 01 02 becomes 0x00020001.
    EXPECT_EQ(first, (0x02 << 16) | 0x01);
    EXPECT_EQ(third, (0x06 << 16) | 0x05);

    // One byte is missing, so all three results are set to 0, even the two whose bytes did arrive.
    channel.answers = {QByteArray::fromHex("0102" "0304" "05")};
    EXPECT_FALSE(requests.ReadComponentVersions(&first, &second, &third));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);

    channel.answers = {QByteArray()};
    // Reset to -1 so that the zeros checked next must come from this call and not from the one
    // before.
    first = second = third = -1;
    EXPECT_FALSE(requests.ReadComponentVersions(&first, &second, &third));
    EXPECT_EQ(first + second + third, 0);

    int cpld = -1;
    // This version is read high byte first, 12 34 as 0x1234, unlike the little-endian control word
    // below.
    channel.answers = {QByteArray::fromHex("1234")};
    ASSERT_TRUE(requests.ReadCpldVersion(0, &cpld));
    EXPECT_EQ(cpld, 0x1234);
    channel.answers = {QByteArray::fromHex("12")};
    // Here a short answer leaves the caller's variable alone, whereas the component versions are
    // zeroed.
    cpld = -1;
    EXPECT_FALSE(requests.ReadCpldVersion(0, &cpld));
    EXPECT_EQ(cpld, -1);

    quint32 word = 0;
    channel.answers = {QByteArray::fromHex("78563412")};
    ASSERT_TRUE(requests.ReadControlWord(&word));
    EXPECT_EQ(word, 0x12345678u);
}

// A short answer leaves the idSlots it did not reach unused (0xFFFF).
TEST(TrellisExtendedRequests, InterfaceIdStorageMarksSlotsTheAnswerMissed)
{
    TrellisRequestRecorder channel;
    TrellisExtendedRequests requests = channel.Make<TrellisExtendedRequests>();
    // The slots start at 0, so the 0xFFFF expected later must be written by the call.
    quint16 idSlots[4] = {};
    int received = -1;
    // Five bytes hold two whole slots and half of a third. The lone 09 is not taken as an id, yet
    // the received count still reports all 5 bytes.
    channel.answers = {QByteArray::fromHex("0500" "0700" "09")};
    ASSERT_TRUE(requests.ReadInterfaceIdStorage(idSlots, &received));
    EXPECT_EQ(received, 5);
    EXPECT_EQ(idSlots[0], 5);
    EXPECT_EQ(idSlots[1], 7);
    EXPECT_EQ(idSlots[2], 0xFFFF);
    EXPECT_EQ(idSlots[3], 0xFFFF);

    const quint16 written[4] = {5, 7, 0x0102, 0xFFFF};
    ASSERT_TRUE(requests.WriteInterfaceIdStorage(written));
    // Slots are sent low byte first, which 0x0102 shows as 02 01, and unused ones go out as ffff.
    EXPECT_EQ(channel.sent.last().data.toHex(), QByteArray("050007000201ffff"));
}

} // namespace
