#pragma once

#include "HardwareInterfaces/ZuzerError.h"
#include "Interfaces/NorvaInterface.h"
#include "Transports/IOhausBalanceEvents.h"
#include "Transports/OhausBalanceDriver.h"

#include <QMutex>

#include <memory>
#include <vector>

class QObject;

// An Ohaus laboratory balance (type 18) on a serial port (its FTDI cable) or
// over Bluetooth LE: one channel with one sensor, 3002, whose records are the
// balance's weights. The balance driver, which this interface makes and owns,
// speaks the protocol and queues a weight every whole second while sampling;
// each poll hands the queued weights to the sensor. Runs on the thread that
// drives the hardware manager; the driver's notifications arrive on its own
// threads and are only queued here, to be reported by the next poll.
class OhausInterface : public NorvaInterface, public IOhausBalanceEvents
{
public:
    static constexpr int kBalanceSensorId = 3002;
    static constexpr int kMaxInstantRecord = 64;

    explicit OhausInterface(DatasheetManager* datasheets = nullptr, INorvaInterfaceHost* host = nullptr);
    ~OhausInterface() override;

    // Lets the hardware manager make interfaces of this class for type 18.
    static void RegisterCreator(DatasheetManager* datasheets = nullptr);
    // How a driver finds a balance by its Bluetooth LE name; by default on
    // the program's scanners (OhausBleLink::ProcessFinder).
    void SetBleFinder(OhausBalanceDriver::BleFinder finder) { m_finder = std::move(finder); }

    // ---- connection ----
    // A name connects a new driver to that balance, reports the interface
    // connected to the manager and announces the sensor on channel 0; the
    // name of the balance already connected keeps its driver. An empty name
    // lets the balance go: its sensor is unplugged and the manager removes
    // the idle interface once this call has returned. False then, and when
    // the connection fails.
    bool ConnectToHardware(const QString& deviceName) override;
    bool IsConnected() const override;
    QString GetConnectionName() const override;
    ISerialPort* GetSerialPort() const override { return m_driver ? m_port : nullptr; }
    // Replaces any driver; with a port, a new driver connects through it.
    // False when that connection fails (the interface then has no driver).
    bool SetSerialPort(ISerialPort* port) override;

    // ---- runs ----
    // Reports what the driver queued; puts sensor 3002 on an empty channel 0.
    void PollForConnections() override;
    void PollForData(NorvaPollContext& poll) override;
    bool PrepareSampling() override;
    bool StartSampling(int startCode) override;
    bool StopSampling() override;
    double ReadInstantValue(Zuzer::IMeasurement* measurement) override;
    // Whole seconds, at least one: the balance prints once a second at most.
    double RoundSamplePeriod(const Zuzer::ISensor* sensor, double period, bool burst) const override;
    bool ListSelectableSensors(int channelId, QVector<QPair<QString, int>>& sensors) override;
    bool Save(QDomElement& element) override;

    // The seconds between two prints for a sample period.
    static int PrintInterval(double period);

    // ---- IOhausBalanceEvents (the driver's threads) ----
    void OnError(int code) override;
    void OnDeviceError(int a, int b) override;
    void OnInterfaceDisconnected(int code) override;

private:
    std::unique_ptr<OhausBalanceDriver> MakeDriver() const;
    void DeleteDriver();
    NorvaSensor* BalanceSensor() const;
    void QueueError(Zuzer::ZuzerError::Enum code);
    std::vector<Zuzer::ZuzerError::Enum> TakeErrors();

    std::unique_ptr<OhausBalanceDriver> m_driver;
    ISerialPort* m_port = nullptr;
    bool m_sampling = false;
    OhausBalanceDriver::BleFinder m_finder;
    // Carries the removal asked for by an empty connect; it goes with the
    // interface, and the removal with it.
    std::unique_ptr<QObject> m_removal;
    QMutex m_errorMutex;
    std::vector<Zuzer::ZuzerError::Enum> m_errors;
};
