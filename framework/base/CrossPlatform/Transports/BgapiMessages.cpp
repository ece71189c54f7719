/*
 * Turns a command index and its arguments into packet bytes and answers which class and id pairs
 * are known. Encode finds the command's row in kCommands and walks its layout digit by digit,
 * consuming one argument for each. The lookups rest on the per-class count tables, whose running
 * sums also give a command's index. There is no mutable shared state.
 */
#include "Transports/BgapiMessages.h"

namespace {

// The order is the class number, and the counts add up to kCommandCount (105) and kEventCount
// (35). A changed count shifts the index of every command in later classes.
constexpr int kResponseCounts[BgapiMessages::kClassCount] = {18, 9, 6, 9, 12, 8, 11, 21, 7, 4};
constexpr int kEventCounts[BgapiMessages::kClassCount] = {7, 1, 3, 5, 7, 5, 2, 4, 0, 1};

// A command the program sends: its class and id, and its parameters, one
// hexadecimal digit each from the least significant up (2 uint8, 3 int8,
// 4 uint16, 5 int16, 6 uint32, 7 int32, 8 and 9 a counted byte array, A an
// address, B an array with a two-byte count; 0 ends).
struct CommandEntry
{
    int index;
    int messageClass;
    int id;
    quint32 layout;
};

// Layouts read from the right: 0x8442 is a uint8, two uint16 and then a byte array. An array must
// be the last parameter, because its bytes are sent after all fixed ones.
constexpr CommandEntry kCommands[] = {
    {BgapiMessages::kConnectionDisconnect, 3, 0, 0x2},  {BgapiMessages::kReadByGroupType, 4, 1, 0x8442},
    {BgapiMessages::kFindInformation, 4, 3, 0x442},     {BgapiMessages::kReadByHandle, 4, 4, 0x42},
    {BgapiMessages::kAttributeWrite, 4, 6, 0x842},      {BgapiMessages::kGapSetMode, 6, 1, 0x22},
    {BgapiMessages::kGapDiscover, 6, 2, 0x2},           {BgapiMessages::kGapConnectDirect, 6, 3, 0x44442A},
    {BgapiMessages::kGapEndProcedure, 6, 4, 0x0},       {BgapiMessages::kGapSetScanParameters, 6, 7, 0x244},
    {BgapiMessages::kGapSetAdvParameters, 6, 8, 0x244}, {BgapiMessages::kGapSetAdvData, 6, 9, 0x82},
};

void PutLittleEndian(QByteArray& out, qint64 value, int bytes)
{
    // Lowest byte first: 0x1234 in two bytes gives 34 12, and -1 gives FF FF. Higher bits are
    // dropped unchecked.
    for (int i = 0; i < bytes; ++i)
        out.append(char(quint8(quint64(value) >> (8 * i))));
}

} // namespace

int BgapiMessages::ResponseCount(int messageClass)
{
    return messageClass >= 0 && messageClass < kClassCount ? kResponseCounts[messageClass] : 0;
}

int BgapiMessages::EventCount(int messageClass)
{
    return messageClass >= 0 && messageClass < kClassCount ? kEventCounts[messageClass] : 0;
}

bool BgapiMessages::IsKnownResponse(int messageClass, int id)
{
    return id >= 0 && id < ResponseCount(messageClass);
}

bool BgapiMessages::IsKnownEvent(int messageClass, int id)
{
    return id >= 0 && id < EventCount(messageClass);
}

int BgapiMessages::CommandIndex(int messageClass, int id)
{
    if (!IsKnownResponse(messageClass, id))
        return -1;
    // Adds the sizes of all earlier classes: class 4, id 1 gives 18 + 9 + 6 + 9 + 1 = 43, which is
    // kReadByGroupType.
    int index = id;
    for (int c = 0; c < messageClass; ++c)
        index += kResponseCounts[c];
    return index;
}

bool BgapiMessages::Encode(int index, std::initializer_list<Arg> args, Command& command)
{
    const CommandEntry* entry = nullptr;
    for (const CommandEntry& candidate : kCommands) {
        if (candidate.index == index)
            entry = &candidate;
    }
    if (!entry)
        return false;
    QByteArray fixed(kHeaderSize, '\0');
    fixed[2] = char(entry->messageClass);
    fixed[3] = char(entry->id);
    QByteArray array;
    auto arg = args.begin();
    for (quint32 layout = entry->layout; layout != 0; layout >>= 4) {
        if (arg == args.end())
            return false;
        const int kind = int(layout & 0xF);
        switch (kind) {
        case 2:
        case 3:
            PutLittleEndian(fixed, arg->value, 1);
            break;
        case 4:
        case 5:
            PutLittleEndian(fixed, arg->value, 2);
            break;
        case 6:
        case 7:
            PutLittleEndian(fixed, arg->value, 4);
            break;
        case 8:
        case 9:
            if (!arg->isBytes || arg->bytes.size() > 255)
                return false;
            // Only the count joins the fixed part; the bytes stay apart for the hook's second
            // buffer.
            fixed.append(char(arg->bytes.size()));
            array = arg->bytes;
            break;
        case 0xA:
            if (!arg->isBytes || arg->bytes.size() != 6)
                return false;
            fixed.append(arg->bytes);
            break;
        default:
            return false;
        }
        ++arg;
    }
    // Surplus arguments are refused just like missing ones, so a layout of 0 accepts none.
    if (arg != args.end())
        return false;
    // The header does not count, but the array does: kReadByGroupType with a 2-byte array has 10
    // fixed bytes, so 10 - 4 + 2 = 8. The total must fit the header's single length byte.
    const int length = fixed.size() - kHeaderSize + array.size();
    if (length > 255)
        return false;
    fixed[1] = char(length);
    // Reached only on success, so a refused command leaves the caller's object untouched.
    command.fixed = fixed;
    command.array = array;
    return true;
}
