/*
 * Turns named device operations into vendor requests that share one request code and differ by a
 * sub-request number packed into the index. Each operation ends in ExtendedRequestIn or
 * ExtendedRequestOut, which hand the packed request to one of two callables given at construction.
 * Those callables are the only state, so no call here depends on an earlier one as far as this
 * object is concerned. Writers encode multi-byte values into a local block first, while decoding
 * readers check the answer's length before using it. Failure is reported as false, with no retry.
 */
#include "Transports/TrellisExtendedRequests.h"

#include "Transports/TrellisDriver.h"

#include <QtEndian>

#include <utility>

namespace {

// Both parts are cut to 8 bits so that neither can spill into the other: sub 0x03 with indexLow
// 0x12 gives 0x0312.
int ExtendedIndex(int sub, int indexLow)
{
    return ((sub & 0xFF) << 8) | (indexLow & 0xFF);
}

} // namespace

// Both callables are invoked without a test, so the owner must supply ones that can be called for
// as long as this object is used.
TrellisExtendedRequests::TrellisExtendedRequests(RequestIn in, RequestOut out)
    : m_in(std::move(in)), m_out(std::move(out))
{
}

bool TrellisExtendedRequests::ExtendedRequestIn(int sub, int value, int indexLow, void* buffer, int length,
                                                int* transferred)
{
    return m_in(kExtendedRequest, value, ExtendedIndex(sub, indexLow), buffer, length, transferred);
}

bool TrellisExtendedRequests::ExtendedRequestOut(int sub, int value, int indexLow, const void* data,
                                                 int length)
{
    return m_out(kExtendedRequest, value, ExtendedIndex(sub, indexLow), data, length);
}

bool TrellisExtendedRequests::ShowDisplayText(int position, const QByteArray& text)
{
    // The length is the byte count of the array and leaves out the terminating zero.
    return ExtendedRequestOut(0x01, position, 0, text.constData(), int(text.size()));
}

bool TrellisExtendedRequests::WriteStagingMemory(quint32 address, const void* data, int length)
{
    // The address is split over two fields: the low 16 bits travel as the value and the next 8 in
    // the low index byte. Address 0x012345 becomes value 0x2345 and index 0x0301. The other memory
    // requests split it the same way.
    return ExtendedRequestOut(0x03, int(address & 0xFFFF), int(address >> 16), data, length);
}

bool TrellisExtendedRequests::ReadStagingMemory(quint32 address, void* buffer, int length, int* transferred)
{
    return ExtendedRequestIn(0x03, int(address & 0xFFFF), int(address >> 16), buffer, length, transferred);
}

bool TrellisExtendedRequests::ReadExtMemory(quint32 address, void* buffer, int length, int* transferred)
{
    return ExtendedRequestIn(0x04, int(address & 0xFFFF), int(address >> 16), buffer, length, transferred);
}

bool TrellisExtendedRequests::WriteExtMemory(quint32 address, const void* data, int length)
{
    return ExtendedRequestOut(0x05, int(address & 0xFFFF), int(address >> 16), data, length);
}

bool TrellisExtendedRequests::EraseExtMemoryAt(quint32 address)
{
    return ExtendedRequestOut(0x06, int(address & 0xFFFF), int(address >> 16), nullptr, 0);
}

bool TrellisExtendedRequests::EraseExtMemory()
{
    // This erase goes out as an IN request with no buffer, unlike EraseExtMemoryAt, which is an
    // OUT request.
    return ExtendedRequestIn(0x0B, 0, 0, nullptr, 0, nullptr);
}

bool TrellisExtendedRequests::WriteSpiBusChip(int value, const void* data, int length)
{
    if (length > kSpiBusChipLimit)
        return false;
    return ExtendedRequestOut(0x10, value, 0, data, length);
}

bool TrellisExtendedRequests::ReadSpiBusChip(int value, void* buffer, int length, int* transferred)
{
    return ExtendedRequestIn(0x10, value, 0, buffer, length, transferred);
}

bool TrellisExtendedRequests::WriteProgrammingParameters(int sub, quint32 a, quint32 b, quint32 c)
{
    if (sub != 0x11 && sub != 0x17 && sub != 0x1B)
        return false;
    // The words are laid out byte by byte at offsets 0, 4 and 8, so the block is the same whatever
    // the host's byte order.
    uchar block[12];
    qToLittleEndian<quint32>(a, block);
    qToLittleEndian<quint32>(b, block + 4);
    qToLittleEndian<quint32>(c, block + 8);
    return ExtendedRequestOut(sub, 0, 0, block, 12);
}

bool TrellisExtendedRequests::PrepareModuleDownload()
{
    return ExtendedRequestOut(TrellisDriver::kModuleRestart, 0, 0, nullptr, 0);
}

bool TrellisExtendedRequests::RestartModule()
{
    return ExtendedRequestOut(TrellisDriver::kModuleRestart, 0, 0, nullptr, 0);
}

bool TrellisExtendedRequests::WriteModuleSerial(const void* data, int length)
{
    return ExtendedRequestOut(TrellisDriver::kModuleSerial, 0, 0, data, length);
}

bool TrellisExtendedRequests::ReadModuleSerial(void* buffer, int length, int* transferred)
{
    return ExtendedRequestIn(TrellisDriver::kModuleSerial, 0, 0, buffer, length, transferred);
}

bool TrellisExtendedRequests::SetModuleIapState(int state)
{
    return ExtendedRequestOut(TrellisDriver::kModuleIapState, state, 0, nullptr, 0);
}

bool TrellisExtendedRequests::WriteControlWord(quint32 word)
{
    uchar block[4];
    qToLittleEndian<quint32>(word, block);
    return ExtendedRequestOut(0x18, 0, 0, block, 4);
}

bool TrellisExtendedRequests::ReadControlWord(quint32* word)
{
    uchar answer[4] = {};
    int received = 0;
    // A short answer counts as failure, and the caller's word is then left untouched.
    if (!ExtendedRequestIn(0x19, 0, 0, answer, 4, &received) || received != 4)
        return false;
    if (word)
        *word = qFromLittleEndian<quint32>(answer);
    return true;
}

bool TrellisExtendedRequests::ReadModuleVersions(int* versions)
{
    uchar answer[6] = {};
    int received = 0;
    if (!ExtendedRequestIn(0x1E, 0, 0, answer, 6, &received) || received != 6)
        return false;
    // A null array skips the decoding but still returns true, so the call can serve as a probe.
    // Answer bytes 03 02 make the word 0x0203, stored as 2 * 65536 + 3 = 131075.
    for (int i = 0; versions && i < 3; ++i) {
        const quint16 word = qFromLittleEndian<quint16>(answer + 2 * i);
        versions[i] = (word >> 8) * 65536 + (word & 0xFF);
    }
    return true;
}

bool TrellisExtendedRequests::ResetModule(int mode)
{
    return ExtendedRequestOut(TrellisDriver::kModuleReset, mode, 0, nullptr, 0);
}

bool TrellisExtendedRequests::ReadModuleVersion(int value, int* version)
{
    uchar answer[2] = {};
    int received = 0;
    if (!ExtendedRequestIn(0x22, value, 0, answer, 2, &received) || received != 2)
        return false;
    // Here the high byte comes first, unlike the other answers: bytes 01 02 give 258.
    if (version)
        *version = qFromBigEndian<quint16>(answer);
    return true;
}

bool TrellisExtendedRequests::ReadBatteryStatus(quint32* value, bool* flag0, bool* flag1)
{
    uchar answer[10] = {};
    int received = 0;
    if (!ExtendedRequestIn(0x25, 0, 0, answer, 10, &received) || received != 10)
        return false;
    // The flags sit in the last two bytes. Bytes 4 to 7 must arrive for the length check but are
    // not decoded.
    const quint16 flags = qFromLittleEndian<quint16>(answer + 8);
    if (value)
        *value = qFromLittleEndian<quint32>(answer);
    if (flag0)
        *flag0 = (flags & 1) != 0;
    if (flag1)
        *flag1 = (flags & 2) != 0;
    return true;
}

bool TrellisExtendedRequests::SetModuleSerialParity(int parity)
{
    return ExtendedRequestOut(TrellisDriver::kModuleSerialParity, parity & 0xFF, 0, nullptr, 0);
}

bool TrellisExtendedRequests::ReadInterfaceIdStorage(quint16* idSlots, int* received)
{
    uchar answer[8] = {};
    int count = 0;
    if (!ExtendedRequestIn(0x34, 0, 0, answer, 8, &count))
        return false;
    for (int i = 0; idSlots && i < 4; ++i)
        idSlots[i] = 2 * i + 2 <= count ? qFromLittleEndian<quint16>(answer + 2 * i) : 0xFFFF;
    if (received)
        *received = count;
    return true;
}

bool TrellisExtendedRequests::WriteInterfaceIdStorage(const quint16* idSlots)
{
    if (!idSlots)
        return false;
    uchar block[8];
    // Four slots are read from the caller's array, so it must hold at least four entries.
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint16>(idSlots[i], block + 2 * i);
    return ExtendedRequestOut(0x34, 0, 0, block, 8);
}

bool TrellisExtendedRequests::ReadLoaderMemory(quint32 address, void* buffer, int length, int* transferred)
{
    return ExtendedRequestIn(0x0C, int(address & 0xFFFF), int((address >> 16) & 0xFF), buffer, length,
                             transferred);
}

bool TrellisExtendedRequests::SendBootCommand(int code)
{
    return ExtendedRequestIn(0x0A, code & 0xFF, 0, nullptr, 0, nullptr);
}

bool TrellisExtendedRequests::SendPeripheralCommand(int command, int channel, const void* data, int length)
{
    return ExtendedRequestOut(0x1A, command, channel & 0xFF, data, length);
}

bool TrellisExtendedRequests::ReadPeripheralReply(int* status, void* buffer, int length)
{
    uchar header[6] = {};
    int received = 0;
    // Value 0 asks for the header and value 1 for the reply itself. A zero first word ends the
    // call before the second request is sent.
    if (!ExtendedRequestIn(0x1C, 0, 0, header, 6, &received) || received != 6 ||
        qFromLittleEndian<quint16>(header) == 0)
        return false;
    // The status is stored before the reply is fetched, so it can be set even when the call
    // returns false.
    if (status)
        *status = qFromLittleEndian<quint16>(header + 2);
    return ExtendedRequestIn(0x1C, 1, 0, buffer, length, nullptr);
}

bool TrellisExtendedRequests::ReadComponentVersions(int* first, int* second, int* third)
{
    uchar words[6] = {};
    int received = 0;
    const bool ok = ExtendedRequestIn(0x1E, 0, 0, words, 6, &received) && received == 6;
    int* out[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        // On failure the loop still runs with zero words, so each non-null output is cleared,
        // whereas ReadModuleVersions leaves its array alone. The shifted result equals that
        // method's formula: 0x0203 gives 0x020003.
        const int word = ok ? qFromLittleEndian<quint16>(words + 2 * i) : 0;
        if (out[i])
            *out[i] = ((word >> 8) << 16) | (word & 0xFF);
    }
    return ok;
}

bool TrellisExtendedRequests::ReadCpldVersion(int value, int* version)
{
    return ReadModuleVersion(value, version); // the same 0x22 answer
}

bool TrellisExtendedRequests::WriteIdBlock(int tag, int value, int length, const void* data)
{
    // The tag travels in the low index byte, so only its lowest 8 bits are sent.
    return ExtendedRequestOut(0x24, value, tag & 0xFF, data, length);
}
