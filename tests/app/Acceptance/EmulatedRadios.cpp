#include "EmulatedRadios.h"

#include "Transports/BLEDScanner.h"
#include "Transports/BTScannerAccess.h"
#include "Transports/BlueZScanner.h"
#include "Transports/ISerialPort.h"
#include "Transports/SerialPortDirectory.h"
#include "Transports/UsbTransportConfig.h"
#include "emulators/EmulatedMotionCart.h"
#include "emulators/EmulatedMotionScript.h"
#include "emulators/FakeBlueZBackend.h"
#include "emulators/IapLinkRfcommConnection.h"

#include <QElapsedTimer>

namespace {

// The wireless motion sensor's device type and its advertised name's suffix.
constexpr int kRadioMotionType = 1042;
const char kWirelessMotionSuffix[] = ">S";
const QByteArray kDongleSensorAddress = QByteArray::fromHex("6543210000A0");
const char kDonglePort[] = "ttyACM7";
constexpr int kAdvertiseMs = 200;
// The dongle's connect-direct command: once it came, the sensor is taken
// and advertises no more.
constexpr int kGapClass = 6;
constexpr int kConnectDirect = 3;
// The sensor's connection (the first the dongle made) and what a sensor
// switched off leaves: the supervision time-out.
constexpr int kSensorConnection = 0;
constexpr int kSupervisionTimeout = 0x0208;

// The wireless link: a Skytether2 with two sensor ports, the cart's position
// sensor on the first.
constexpr int kLinkProduct = 11;
constexpr int kLinkPorts = 2;
constexpr int kLinkCartSensor = 2027;
const char kLinkAddress[] = "00:11:22:A1:23:45";
const char kAdapter[] = "/org/bluez/hci0";

QString HexId(int id)
{
    return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0'));
}

} // namespace

EmulatedRadios::EmulatedRadios(EmulatedMotionScript& script)
    : m_dongleSensor(QLatin1String(kDongleSensorName), kRadioMotionType),
      m_dongle(QLatin1String(kDonglePort)), m_dongleMotion(m_dongleSensor, script),
      m_blueZ(std::make_shared<FakeBlueZBackend>()), m_linkDevice(kLinkProduct, kLinkPorts),
      m_link(&m_linkDevice, QLatin1String(kLinkName))
{
    // The dongle: a modem-class port with the dongle's ids, which the
    // program's own search finds.
    m_sysfs.AddUsbTty(QLatin1String(kDonglePort), QStringLiteral("devices/pci0000:00/usb1/1-4"),
                      HexId(UsbTransportConfig::kBgapiDongleVendorId),
                      HexId(UsbTransportConfig::kBgapiDongleProductId), QStringLiteral("Low Energy Dongle"));
    m_dongle.AddSensor(kDongleSensorAddress, &m_dongleSensor);
    BLEDScanner::Settings dongle;
    const QString root = m_sysfs.GetRoot();
    dongle.findPort = [root] { return SerialPortDirectory(root).FindBgapiDonglePort(); };
    dongle.makePort = [this] { return m_dongle.CreatePort(); };
    BLEDScanner::SetInstanceSettings(dongle);
    connect(&m_advertiser, &QTimer::timeout, this, &EmulatedRadios::Advertise);
    m_advertiser.start(kAdvertiseMs);

    // The link: paired with the computer before (the chooser lists paired
    // links only).
    m_blueZ->AddAdapter(QLatin1String(kAdapter));
    BlueZDeviceEntry link;
    link.path = QLatin1String(kAdapter) + QStringLiteral("/dev_00_11_22_A1_23_45");
    link.adapterPath = QLatin1String(kAdapter);
    link.name = QLatin1String(kLinkName);
    link.address = QLatin1String(kLinkAddress);
    link.paired = true;
    m_blueZ->AddDevice(link);
    BTScannerAccess::SetCreator([this]() -> std::unique_ptr<IBTScanner> {
        return std::make_unique<BlueZScanner>(m_blueZ, [this] {
            return std::make_unique<IapLinkRfcommConnection>(m_link, QLatin1String(kLinkName));
        });
    });
    EmulatedMotionScript* cart = &script;
    m_linkDevice.AttachSensor(0, EmulatedMotionCart::SensorOver(kLinkCartSensor, [cart](double t) {
                                  return cart->DistanceAtStream(t);
                              }));
    QElapsedTimer sinceStart;
    sinceStart.start();
    m_linkDevice.FollowClock([sinceStart] { return double(sinceStart.nsecsElapsed()) / 1e9; });
    // A Skytether2 is the older link: it gives its product by its identity
    // request and the stream as the answer to the host's stream requests.
    m_link.SetOlderLink(true);
}

EmulatedRadios::~EmulatedRadios()
{
    m_advertiser.stop();
    BTScannerAccess::SetCreator(nullptr);
    BLEDScanner::SetInstanceSettings(BLEDScanner::Settings());
}

void EmulatedRadios::Advertise()
{
    if (!m_dongle.GetCommands(kGapClass, kConnectDirect).isEmpty()) {
        m_advertiser.stop();
        return;
    }
    m_dongle.SendScanResponse(
        -55, kDongleSensorAddress, 0,
        BgapiDongleEmulator::AdName(QByteArray(kDongleSensorName) + kWirelessMotionSuffix) +
            BgapiDongleEmulator::AdTxPower(-4));
}

bool EmulatedRadios::SwitchOff(const QString& device)
{
    if (device == QLatin1String("dongle")) {
        m_advertiser.stop();
        m_dongle.SendDisconnected(kSensorConnection, kSupervisionTimeout);
        return true;
    }
    if (device == QLatin1String("link")) {
        m_link.Unplug();
        m_linkDevice.Unplug();
        return true;
    }
    return false;
}
