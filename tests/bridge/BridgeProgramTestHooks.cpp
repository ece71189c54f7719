/*
 * Lets environment variables reshape the server's settings and, if a device name is given, puts a
 * scripted backend and scanner in place of the real ones. Apply must run before the server is
 * built from the settings. The settings receive a bare pointer to a scanner owned here, so this
 * object must outlive the server.
 */
#include "BridgeProgramTestHooks.h"

#include "BridgeServerHarness.h"
#include "FakeBleBackend.h"
#include "WinBLEScanner.h"

#include <QDebug>

BridgeProgramTestHooks::BridgeProgramTestHooks() = default;

BridgeProgramTestHooks::~BridgeProgramTestHooks()
{
    // The timer's callback uses the backend and the scanner refers to it, so the backend goes
    // last.
    m_advertiser.stop();
    m_scanner.reset();
    m_backend.reset();
}

void BridgeProgramTestHooks::Apply(WinBLEServer::Settings& settings)
{
    bool ok = false;
    const int listenPort = qEnvironmentVariableIntValue("KINETRA_BRIDGE_LISTEN_PORT", &ok);
    // An unset or non-numeric variable leaves the setting as it was.
    if (ok)
        settings.listenPort = quint16(listenPort);
    const int commandPort = qEnvironmentVariableIntValue("KINETRA_BRIDGE_COMMAND_PORT", &ok);
    if (ok)
        settings.commandPort = quint16(commandPort);
    const int interval = qEnvironmentVariableIntValue("KINETRA_BRIDGE_SCAN_INTERVAL_MS", &ok);
    if (ok && interval > 0)
        settings.scanIntervalMs = interval;

    const QString advertised = qEnvironmentVariable("KINETRA_BRIDGE_FAKE_DEVICE");
    if (advertised.isEmpty())
        return;
    qDebug().noquote() << "OrreryWinBLEServer: scripted device" << advertised;
    // An explicit 0 is kept and gives no stream.
    int stream = qEnvironmentVariableIntValue("KINETRA_BRIDGE_FAKE_STREAM", &ok);
    if (!ok)
        stream = 3;
    m_backend = std::make_unique<FakeBleBackend>();
    m_backend->AddDevice(BridgeServerKit::kSensorAddress, BridgeServerKit::ServedProfile(advertised));
    m_backend->SetStream(BridgeServerKit::kNotifyHandle, stream, 20);
    m_backend->SetWriteResponder(BridgeServerKit::kWriteHandle, BridgeServerKit::kNotifyHandle,
                                 QByteArray("\x0A\x0B", 2));
    m_scanner = std::make_unique<WinBLEScanner>(*m_backend);
    settings.scanner = m_scanner.get();
    QObject::connect(&m_advertiser, &QTimer::timeout, [this, advertised] {
        m_backend->Advertise(BridgeServerKit::SensorAdvert(BridgeServerKit::kSensorAddress, advertised));
    });
    // Repeats every 100 ms, since advertisements sent before the scan starts are dropped.
    m_advertiser.start(100);
}
