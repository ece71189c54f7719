#pragma once

#include "WinBLEServer.h"

#include <QTimer>

#include <memory>

class FakeBleBackend;
class WinBLEScanner;

// What a test build of the bridge program takes from its environment, so
// that tests can run the built program without a radio:
// KINETRA_BRIDGE_LISTEN_PORT and KINETRA_BRIDGE_COMMAND_PORT replace the two
// ports; KINETRA_BRIDGE_SCAN_INTERVAL_MS the pace of the device records;
// KINETRA_BRIDGE_FAKE_DEVICE names a scripted sensor (its advertised
// name) that advertises while a scan runs, sends KINETRA_BRIDGE_FAKE_STREAM
// notifications (default 3; the n-th is the one byte n) 20 ms apart once its
// notifications are switched on, and answers every write with the
// notification "\x0A\x0B". Nothing of this is in a product build.
class BridgeProgramTestHooks
{
public:
    BridgeProgramTestHooks();
    ~BridgeProgramTestHooks();

    void Apply(WinBLEServer::Settings& settings);

private:
    std::unique_ptr<FakeBleBackend> m_backend;
    std::unique_ptr<WinBLEScanner> m_scanner;
    QTimer m_advertiser;
};
