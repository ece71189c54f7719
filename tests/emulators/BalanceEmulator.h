#pragma once

#include "Transports/IBLEDevice.h"
#include "Transports/IBLEDeviceEvents.h"
#include "Transports/IBalanceBleDevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// An Ohaus balance from the far end of its line: commands end at "\r" (a
// "\n" after it is ignored); "P" prints the weight line, "V" and "PV" the
// version, "T" tares, "0A", "0P" and "<n>M" are taken silently. It serves a
// pseudo terminal the host opens as a real serial port (checking there the
// rate and stop bits it sees: 2400 with two stop bits for the old protocol,
// 9600 with one otherwise; a pty forces 8 data bits and no parity), an
// in-memory line (ReceiveSerial, where a line-settings source may check the
// whole frame), and Bluetooth LE (CreateBleDevice). A command on a wrong line
// is lost. Faults: silence, chosen reply lines (no blank, over 31
// characters, garbage), a refused BLE connection, a BLE disconnection.
// Safe on any thread.
class BalanceEmulator
{
public:
    using Sink = std::function<void(const QByteArray& toHost)>;
    // Whether the host's line is right for the balance now.
    using LineCheck = std::function<bool()>;

    // One command as the balance took it.
    struct Command
    {
        QString text;
        qint64 realMs = 0;    // since the emulator was made
        double clockMs = 0.0; // on the clock source, when given
        bool lineOk = true;
    };

    explicit BalanceEmulator(bool oldProtocol = false);
    ~BalanceEmulator();

    // ---- Serial faces
    void SetSerialSink(Sink sink);
    void SetLineCheck(LineCheck check);
    void ReceiveSerial(const QByteArray& written);
    // Serves a pseudo terminal; answers the slave's path (empty on failure).
    QString ServeOnPty();

    // ---- Bluetooth LE face
    std::unique_ptr<IBalanceBleDevice> CreateBleDevice();
    // The balance as a scanner's device of type 18 (the latest one made
    // answers); a refused connection and a drop apply to it too.
    std::unique_ptr<IBLEDevice> CreateScannerDevice(const QString& name);
    void SetRefuseBleConnect(bool refuse);
    // The device reports a lost connection to its sink.
    void DropBleConnection(int code);
    QVector<quint32> GetNotifiedCharacteristics() const;
    bool IsBleInUse() const;

    // ---- The balance
    void SetWeightLine(const QByteArray& line);
    // Lines printed by the next "P" commands, one each, before the weight line.
    void QueuePrintLines(const QVector<QByteArray>& lines);
    void SetVersionLine(const QByteArray& line);
    void SetSilent(bool silent);
    void SetClockSource(std::function<double()> clockMs);
    QVector<Command> GetCommands() const;
    QVector<Command> GetCommands(const QString& text) const;
    int GetTareCount() const;

private:
    class BleDevice;
    class ScannerDevice;

    QByteArray ProcessLocked(const QByteArray& bytes, bool lineOk);
    bool PtyLineOk() const;
    void ServePty();
    void DeliverToBle(const QByteArray& bytes);

    const bool m_oldProtocol;
    mutable QMutex m_mutex;
    QElapsedTimer m_timer;
    Sink m_sink;
    LineCheck m_lineCheck;
    std::function<double()> m_clock;
    QByteArray m_pending;
    QByteArray m_weight = "     12.50 g";
    QVector<QByteArray> m_printLines;
    QByteArray m_version = "Ohaus SPX 1.02";
    bool m_silent = false;
    QVector<Command> m_commands;
    int m_tares = 0;

    bool m_refuseBle = false;
    IBalanceBleDevice::Events* m_bleSink = nullptr;
    QVector<quint32> m_notified;
    bool m_bleInUse = true;
    ScannerDevice* m_scannerDevice = nullptr;

    int m_ptyMaster = -1;
    int m_ptySlave = -1;
    std::atomic<bool> m_stopPty{false};
    std::thread m_ptyThread;
};
