#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class IBLEDevice;
class ISerialPort;

// A Bluetooth LE USB dongle that speaks BGAPI, from the dongle's side: it
// takes the host's commands, answers each with its response, and plays
// scripted peripherals: connection status on a direct connect, their
// services and characteristics on discovery (each followed by a finished
// procedure), attribute values on a read. A peripheral may be a wireless
// sensor (AddSensor): its characteristics get attribute handles, the host's
// writes reach the sensor, and what the sensor notifies comes back as
// attribute value events once the host has switched that characteristic's
// notifications on. Tests send scan responses, boot, disconnections, values
// and raw bytes themselves. It serves an in-memory port (CreatePort) or a
// pseudo terminal the host opens as a real serial port (ServeOnPty).
// Faults: silence, failed reads, unplugging. Safe on any thread.
class BgapiDongleEmulator
{
public:
    struct Command
    {
        int messageClass = 0;
        int id = 0;
        QByteArray payload;
        // The whole packet as the host wrote it.
        QByteArray packet;
    };

    struct Peripheral
    {
        // 6 bytes, least significant first.
        QByteArray address;
        bool connectable = true;
        int connection = -1;
        // (first handle, last handle, UUID least significant first).
        struct Service
        {
            int first;
            int last;
            QByteArray uuid;
        };
        struct Characteristic
        {
            int handle;
            QByteArray uuid;
        };
        QVector<Service> services;
        QVector<Characteristic> characteristics;
        // Characteristic searches end with a finished procedure.
        bool endSearches = true;
        // What a read by handle answers.
        QByteArray value;
        // The sensor speaking for the peripheral (AddSensor), not owned.
        IBLEDevice* sensor = nullptr;
        // Value handles whose notifications the host has switched on.
        QVector<int> notifying;
    };

    explicit BgapiDongleEmulator(const QString& portName = QStringLiteral("ttyACM7"));
    ~BgapiDongleEmulator();

    QString GetPortName() const;
    // A closed port that opens only under the dongle's name.
    std::unique_ptr<ISerialPort> CreatePort();
    // Serves the dongle on a pseudo terminal; answers the slave's path.
    QString ServePtyPath();

    void AddPeripheral(const Peripheral& peripheral);
    // A wireless sensor at the address: the peripheral of SensorAttributes,
    // spoken for by the sensor, whose event sink the dongle becomes. The
    // sensor's writes and notifications go through the dongle from then on;
    // it must outlive the dongle emulator.
    void AddSensor(const QByteArray& address, IBLEDevice* sensor);
    // The attribute handle of a sensor characteristic (0x4A00CCRR) in the
    // layout of SensorAttributes; 0 for one it lacks. Its client
    // configuration descriptor is the next handle.
    static int SensorHandle(quint32 characteristicId);
    // A wireless sensor's services and characteristics: the device's
    // service (channel 0: value read, command, responses) and the sensor
    // channels' service (channels 1-4: command, responses, samples,
    // acknowledgements), each characteristic followed by its descriptor.
    static Peripheral SensorAttributes(const QByteArray& address);
    // Sensor notifications dropped because the host had not switched them on
    // or held no connection.
    int GetDroppedNotifications() const;
    // No responses and no events from commands.
    void SetSilent(bool silent);
    // Events of that class and id are not sent (responses still are).
    void MuteEvents(int messageClass, int id);
    // The next read-by-handle response carries this result.
    void FailNextRead(int result);

    void SendToHost(const QByteArray& bytes);
    void SendEvent(int messageClass, int id, const QByteArray& payload);
    void SendBoot();
    // A scan response with the given advertising data.
    void SendScanResponse(int rssi, const QByteArray& address, int addressType, const QByteArray& adData);
    void SendDisconnected(int connection, int reason);
    void SendAttributeValue(int connection, int handle, const QByteArray& value);
    // Reads and writes of the port fail from now on; the pty hangs up.
    void Unplug();

    QVector<Command> GetCommands() const;
    // The commands of one class and id.
    QVector<Command> GetCommands(int messageClass, int id) const;
    void ClearCommands();
    int GetOpenCount() const;
    int GetBaudRate() const;

    // A packet: header (event bit, length, class, id) and payload.
    static QByteArray Packet(bool event, int messageClass, int id, const QByteArray& payload);
    // AD structures.
    static QByteArray AdName(const QByteArray& utf8);
    static QByteArray AdTxPower(int dbm);
    static QByteArray AdManufacturer(int company, const QByteArray& data = QByteArray());

private:
    struct Link;
    class Port;
    class SensorLink;
    void ServePty();

    std::shared_ptr<Link> m_link;
    std::vector<std::unique_ptr<SensorLink>> m_sensors;
    std::thread m_ptyThread;
    std::atomic<bool> m_stopPty{false};
    int m_ptyMaster = -1;
};
