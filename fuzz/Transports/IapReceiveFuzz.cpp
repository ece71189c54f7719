// Bytes from an arbitrary wireless link: the receive loop's packet assembly
// and packet handling over input split into reads of varying size. Every
// packet handed on must start with the start byte, match the size its header
// gives and stay under the packet limit; stream reads afterwards must never
// deliver more than asked nor write past their buffer.
#include "Transports/ISerialPort.h"
#include "Transports/IapPacket.h"
#include "Transports/IapPacketAssembler.h"
#include "Transports/SkytetherUsbDriver.h"

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int HeaderSize(const uchar* packet, int size)
{
    if (size < 2)
        return -1;
    if (packet[1] != 0)
        return packet[1] + 3;
    if (size < 4)
        return -1;
    return packet[2] * 256 + packet[3] + 5;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The link logs every oddity; the fuzzer needs none of it.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int split = 1 + data[0] % 64;
    const uchar* bytes = data + 1;
    const int count = int(size - 1);

    IapPacketAssembler assembler;
    const auto check = [](const uchar* packet, int n) {
        if (n < 4 || n >= IapPacket::kMaxPacket || packet[0] != IapPacket::kStart ||
            HeaderSize(packet, n) != n)
            abort();
        const IapPacket::Message message = IapPacket::ParseMessage(packet, n);
        if (message.payload &&
            (message.payload < packet || message.payload + message.payloadLength > packet + n))
            abort();
        const IapPacket::NorvaHeader header =
            IapPacket::ParseNorvaHeader(message.payload, message.payloadLength);
        if (header.dataAvailable < 0 || header.dataAvailable > header.dataLength ||
            (header.data && header.data + header.dataAvailable > message.payload + message.payloadLength))
            abort();
    };
    for (int at = 0; at < count; at += split)
        assembler.Feed(bytes + at, qMin(split, count - at), check);

    // The driver's own handling of the same reads; it has no port, so a
    // checksum failure only closes nothing.
    SkytetherUsbDriver driver([] { return nullptr; }, 10);
    for (int at = 0; at < count; at += split)
        driver.ProcessReceived(bytes + at, qMin(split, count - at));
    const int asked = 1 + data[0] % 200;
    std::vector<uchar> buffer(size_t(asked) + 1, 0xEE);
    int received = -1;
    for (int read = 0; read < 8; ++read) {
        driver.BulkReadRequest(0x82, buffer.data(), asked, &received);
        if (received < 0 || received > asked || buffer[size_t(asked)] != 0xEE)
            abort();
    }
    return 0;
}
