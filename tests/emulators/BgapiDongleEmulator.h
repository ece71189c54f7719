#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>
#include <thread>

class ISerialPort;

// A Bluetooth LE USB dongle that speaks BGAPI, from the dongle's side: it
// takes the host's commands, answers each with its response, and plays
// scripted peripherals: connection status on a direct connect, their
// services and characteristics on discovery (each followed by a finished
// procedure), attribute values on a read. Tests send scan responses, boot,
// disconnections, values and raw bytes themselves. It serves an in-memory
// port (CreatePort) or a pseudo terminal the host opens as a real serial
// port (ServeOnPty). Faults: silence, failed reads, unplugging. Safe on any
// thread.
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
    };

    explicit BgapiDongleEmulator(const QString& portName = QStringLiteral("ttyACM7"));
    ~BgapiDongleEmulator();

    QString GetPortName() const;
    // A closed port that opens only under the dongle's name.
    std::unique_ptr<ISerialPort> CreatePort();
    // Serves the dongle on a pseudo terminal; answers the slave's path.
    QString ServePtyPath();

    void AddPeripheral(const Peripheral& peripheral);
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
    void ServePty();

    std::shared_ptr<Link> m_link;
    std::thread m_ptyThread;
    std::atomic<bool> m_stopPty{false};
    int m_ptyMaster = -1;
};
