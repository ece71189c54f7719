#pragma once

#include "Transports/TrellisRequestFunctions.h"

#include <QByteArray>
#include <QtGlobal>

// The sub-requests of a Trellis-line device's extended vendor request 0xFB:
// the display text, the staging and external memories, the chip on the
// device's SPI bus, the chip-programming steps, the Bluetooth module's serial
// relay and its settings, the control word, versions, battery status, the
// interface-id storage, and the handheld logger's loader and peripherals.
// Each one is encoded into the request (the sub-request in the high byte of
// wIndex) and its answer decoded; the request itself is sent by whoever owns
// this object, directly or through a tunnel, so these run on the caller's
// thread as its requests do.
class TrellisExtendedRequests
{
public:
    static constexpr int kExtendedRequest = 0xFB;
    static constexpr int kSpiBusChipLimit = 32;

    // One vendor request as the device's owner sends it.
    using RequestIn = TrellisRequestIn;
    using RequestOut = TrellisRequestOut;

    TrellisExtendedRequests(RequestIn in, RequestOut out);

    // The sub-command goes in the high byte of wIndex, indexLow in its low byte.
    bool ExtendedRequestIn(int sub, int value, int indexLow, void* buffer, int length, int* transferred);
    bool ExtendedRequestOut(int sub, int value, int indexLow, const void* data, int length);

    bool ShowDisplayText(int position, const QByteArray& text);             // 0x01
    bool WriteStagingMemory(quint32 address, const void* data, int length); // 0x03
    bool ReadStagingMemory(quint32 address, void* buffer, int length, int* transferred);
    bool ReadExtMemory(quint32 address, void* buffer, int length, int* transferred); // 0x04
    bool WriteExtMemory(quint32 address, const void* data, int length);              // 0x05
    bool EraseExtMemoryAt(quint32 address);                                          // 0x06
    bool EraseExtMemory();                                                           // 0x0B
    // 0x10: at most 32 bytes; more is refused without a request.
    bool WriteSpiBusChip(int value, const void* data, int length);
    bool ReadSpiBusChip(int value, void* buffer, int length, int* transferred);
    // 0x11, 0x17 or 0x1B (any other is refused): three little-endian words.
    bool WriteProgrammingParameters(int sub, quint32 a, quint32 b, quint32 c);

    // The Bluetooth module (sub-requests of TrellisDriver::ModuleRequest).
    bool PrepareModuleDownload();
    bool RestartModule();
    bool WriteModuleSerial(const void* data, int length);
    bool ReadModuleSerial(void* buffer, int length, int* transferred);
    bool SetModuleIapState(int state);
    bool ResetModule(int mode);
    bool SetModuleSerialParity(int parity);

    bool WriteControlWord(quint32 word); // 0x18
    bool ReadControlWord(quint32* word); // 0x19, exactly 4 bytes
    // 0x1E: three versions, each (high byte) × 65536 + (low byte).
    bool ReadModuleVersions(int* versions);
    // 0x22: a big-endian 16-bit version.
    bool ReadModuleVersion(int value, int* version);
    // 0x25: exactly 10 bytes, the value and two flag bits.
    bool ReadBatteryStatus(quint32* value, bool* flag0, bool* flag1);
    // 0x34: the four 16-bit slots; a slot the answer does not reach is 0xFFFF.
    bool ReadInterfaceIdStorage(quint16* idSlots, int* received);
    bool WriteInterfaceIdStorage(const quint16* idSlots);

    // The handheld logger's firmware upgrade.
    bool ReadLoaderMemory(quint32 address, void* buffer, int length, int* transferred); // 0x0C
    bool SendBootCommand(int code);                                                     // 0x0A
    bool SendPeripheralCommand(int command, int channel, const void* data, int length); // 0x1A
    // 0x1C: a 6-byte header whose first word must not be 0, then the reply.
    bool ReadPeripheralReply(int* status, void* buffer, int length);
    // 0x1E: all 0 and false when the request fails.
    bool ReadComponentVersions(int* first, int* second, int* third);
    bool ReadCpldVersion(int value, int* version);                       // 0x22, exactly two bytes
    bool WriteIdBlock(int tag, int value, int length, const void* data); // 0x24

private:
    RequestIn m_in;
    RequestOut m_out;
};
