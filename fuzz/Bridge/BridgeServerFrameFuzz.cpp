// Bytes of an arbitrary command connection, cut into reads of a size the
// first byte chooses, through the bridge server's framing and dispatcher,
// with one scripted sensor ("Motion 123-456") listed behind it. Whatever
// arrives, every frame the server writes must be well formed, and every
// command it runs must be answered exactly once unless it is a send-data
// command that wants no reply.
#include "BridgeServerHarness.h"
#include "FakeBleBackend.h"
#include "WinBLEScanner.h"
#include "WinBLEServer.h"

#include "BridgeProtocol/BridgeMessageReader.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition)
{
    if (!condition)
        abort();
}

struct Bench
{
    Bench()
    {
        static int argc = 1;
        static char name[] = "BridgeServerFrameFuzz";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            application = std::make_unique<QCoreApplication>(argc, argv);
        backend.AddDevice(BridgeServerKit::kSensorAddress,
                          BridgeServerKit::ServedProfile(BridgeServerKit::AdvertisedSensorName()));
        backend.SetWriteResponder(BridgeServerKit::kWriteHandle, BridgeServerKit::kNotifyHandle, "ok");
    }

    std::unique_ptr<QCoreApplication> application;
    FakeBleBackend backend;
    WinBLEScanner scanner{backend, nullptr, 50};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Bench bench;
    // Each input starts with the sensor listed and nothing connected.
    bench.scanner.StartScan();
    bench.backend.Advertise(BridgeServerKit::SensorAdvert(BridgeServerKit::kSensorAddress,
                                                          BridgeServerKit::AdvertisedSensorName()));

    int commands = 0;
    int replies = 0;
    {
        WinBLEServer::Settings settings;
        settings.scanner = &bench.scanner;
        settings.ownThread = false;
        settings.listen = false;
        WinBLEServer server(settings);
        server.SetCommandObserver([&commands](const QByteArray& frame) {
            QString name;
            quint32 id = 0;
            QByteArray bytes;
            bool replyWanted = true;
            if (BridgeMessageReader::ReadSendData(frame, name, id, bytes, replyWanted) && !replyWanted)
                return;
            ++commands;
        });
        server.SetFrameObserver([&replies](const QByteArray& frame) {
            BridgeMessageType type;
            Check(BridgeMessageReader::ReadType(frame, type));
            bool result = false;
            if (type == BridgeMessageType::Reply) {
                Check(BridgeMessageReader::ReadReply(frame, result));
                ++replies;
            }
        });

        const QByteArray bytes =
            size > 0 ? QByteArray(reinterpret_cast<const char*>(data) + 1, int(size) - 1) : QByteArray();
        const int step = size > 0 && data[0] != 0 ? data[0] : qMax(1, bytes.size());
        for (int at = 0; at < bytes.size(); at += step)
            server.ReceiveBytes(bytes.mid(at, step));
        Check(replies == commands);
        // Events queued from backend threads are written now; they are no replies.
        QCoreApplication::processEvents();
        Check(replies == commands);
    }
    bench.scanner.StopScan();
    return 0;
}
