/*
 * Runs a single balance sensor over an OhausBalanceDriver, which is reached either by device name
 * or through a serial port. In a run, PrepareSampling resets the measurements, StartSampling makes
 * the driver print at a whole-second interval, and PollForData hands the collected weights to the
 * sensor. Driver errors are queued under a mutex and reported by the next poll. A new connection
 * gets a new driver, and a non-null m_port marks the serial case.
 */
#include "Interfaces/OhausInterface.h"

#include "Datasheets/DatasheetManager.h"
#include "Hardware/INorvaInterfaceHost.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaInterfaceFactory.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaSensor.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Transports/ISerialPort.h"
#include "Transports/OhausBleLink.h"

#include <QObject>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>

// m_removal serves as the context object of the delayed removal in ConnectToHardware: it dies with
// this interface, and a timer call still pending is then dropped.
OhausInterface::OhausInterface(DatasheetManager* datasheets, INorvaInterfaceHost* host)
    : NorvaInterface(datasheets, host), m_finder(OhausBleLink::ProcessFinder()),
      m_removal(std::make_unique<QObject>())
{
    SetInterfaceType(ZData::OhausBalance);
    SetNameTag(QStringLiteral("OHaus Balance"));
    ReadInterfaceDatasheet(ZData::OhausBalance);
}

OhausInterface::~OhausInterface()
{
    DeleteDriver();
}

void OhausInterface::RegisterCreator(DatasheetManager* datasheets)
{
    // The lambda keeps the bare datasheets pointer, so that object must outlive the registration.
    NorvaInterfaceFactory::Register(
        ZData::OhausBalance,
        [datasheets](int, int, INorvaInterfaceHost* host) -> std::unique_ptr<INorvaInterface> {
            return std::make_unique<OhausInterface>(datasheets, host);
        });
}

int OhausInterface::PrintInterval(double period)
{
    // NaN, infinity, zero and negative periods all end up as 1.
    if (!std::isfinite(period) || period < 1.0)
        return 1;
    // The small addition keeps a period just under a whole number from being cut down: 2.9995
    // becomes 3, while 2.5 becomes 2. The cap keeps the conversion within the range of int.
    return int(std::min(period + 0.001, 2147483647.0));
}

// ---- connection ----

std::unique_ptr<OhausBalanceDriver> OhausInterface::MakeDriver() const
{
    auto driver = std::make_unique<OhausBalanceDriver>();
    if (m_finder)
        driver->SetBleFinder(m_finder);
    return driver;
}

void OhausInterface::DeleteDriver()
{
    if (!m_driver)
        return;
    // The handler comes off first, so that disconnecting cannot call back into this object, which
    // may be in its destructor. The port is only forgotten here, not deleted.
    m_driver->SetEventHandler(nullptr);
    m_driver->Disconnect();
    m_driver.reset();
    m_port = nullptr;
    m_sampling = false;
}

bool OhausInterface::ConnectToHardware(const QString& deviceName)
{
    // Each rescan re-attaches the connected Bluetooth LE devices to their
    // interfaces: a balance already on that device keeps its link (a new one
    // would drop the connection every second).
    if (!deviceName.isEmpty() && m_driver && !m_port && m_driver->IsConnected() &&
        m_driver->GetName() == deviceName)
        return true;
    // The old link goes before the new one is tried, so a failed attempt leaves the interface
    // without a driver.
    DeleteDriver();
    if (deviceName.isEmpty()) {
        OnSensorUnplugged(0);
        // Removing the interface here would delete it under its caller: the
        // manager removes it (and reports it removed) once this call is done.
        if (INorvaInterfaceHost* host = GetHost())
            QTimer::singleShot(0, m_removal.get(), [host] { host->RemoveIdleInterfaces(); });
        return false;
    }
    std::unique_ptr<OhausBalanceDriver> driver = MakeDriver();
    if (!driver->Connect(deviceName))
        return false;
    m_driver = std::move(driver);
    // The handler is set once the connection stands; notifications from a failed attempt are not
    // queued.
    m_driver->SetEventHandler(this);
    if (INorvaInterfaceHost* host = GetHost())
        host->ReportInterfaceEvent(&Zuzer::IZuzer::InterfaceConnected, this);
    bool asked = false;
    OnAutoDetectSensorAdded(0, kBalanceSensorId, asked, false);
    return true;
}

bool OhausInterface::SetSerialPort(ISerialPort* port)
{
    // Passing null just detaches and counts as success.
    DeleteDriver();
    if (!port)
        return true;
    std::unique_ptr<OhausBalanceDriver> driver = MakeDriver();
    driver->SetEventHandler(this);
    driver->SetSerialPort(port);
    if (!driver->Connect(port->GetPortName())) {
        // The local driver is destroyed on return and must not notify this object while that
        // happens.
        driver->SetEventHandler(nullptr);
        return false;
    }
    m_driver = std::move(driver);
    // Set only after success. While it is non-null, ConnectToHardware does not take the name match
    // as a reason to keep the link.
    m_port = port;
    return true;
}

bool OhausInterface::IsConnected() const
{
    return m_driver && m_driver->IsConnected();
}

QString OhausInterface::GetConnectionName() const
{
    return m_driver ? m_driver->GetName() : QString();
}

// ---- driver notifications ----

void OhausInterface::QueueError(Zuzer::ZuzerError::Enum code)
{
    QMutexLocker lock(&m_errorMutex);
    m_errors.push_back(code);
}

std::vector<Zuzer::ZuzerError::Enum> OhausInterface::TakeErrors()
{
    QMutexLocker lock(&m_errorMutex);
    std::vector<Zuzer::ZuzerError::Enum> taken;
    // Swapping empties the queue under the lock and lets the caller report after it is released,
    // so an error raised during reporting can be queued without a deadlock.
    taken.swap(m_errors);
    return taken;
}

void OhausInterface::OnError(int)
{
    QueueError(Zuzer::ZuzerError::DataReadError);
}

void OhausInterface::OnDeviceError(int, int)
{
    QueueError(Zuzer::ZuzerError::DataReadError);
}

void OhausInterface::OnInterfaceDisconnected(int code)
{
    // Code 0 counts as an ordinary disconnect and queues nothing.
    if (code != 0)
        QueueError(Zuzer::ZuzerError::GeneralError);
}

// ---- runs ----

NorvaSensor* OhausInterface::BalanceSensor() const
{
    return GetChannelCount() > 0 ? GetChannel(0)->GetNorvaSensor() : nullptr;
}

void OhausInterface::PollForConnections()
{
    // Without a host the errors stay queued, and PollForData can still report them.
    if (INorvaInterfaceHost* host = GetHost()) {
        for (Zuzer::ZuzerError::Enum code : TakeErrors())
            host->ReportError(code);
    }
    if (GetChannelCount() > 0 && !GetChannel(0)->GetSensor())
        AddSensorToChannel(GetChannel(0), kBalanceSensorId, false);
}

void OhausInterface::PollForData(NorvaPollContext& poll)
{
    // Errors go out before the sampling check, so they are reported outside a run too.
    for (Zuzer::ZuzerError::Enum code : TakeErrors())
        poll.ReportError(code);
    NorvaSensor* sensor = BalanceSensor();
    if (!m_driver || !m_sampling || !sensor)
        return;
    QVector<double> weights;
    m_driver->TakeSamples(weights);
    if (weights.isEmpty())
        return;
    // Each weight becomes an 8-byte little-endian double whatever the machine's byte order; three
    // weights make a block of 24 bytes, with the last at offset 16.
    std::vector<uchar> block(size_t(weights.size()) * 8);
    for (int i = 0; i < weights.size(); ++i)
        qToLittleEndian<double>(weights[i], block.data() + 8 * i);
    sensor->ProcessSampleData(block.data(), qint64(block.size()), false);
}

bool OhausInterface::PrepareSampling()
{
    NorvaSensor* sensor = BalanceSensor();
    if (!m_driver || !sensor)
        return false;
    sensor->ResetMeasurements();
    return true;
}

bool OhausInterface::StartSampling(int)
{
    NorvaSensor* sensor = BalanceSensor();
    if (!m_driver || !sensor)
        return false;
    // A period under a second would make a print interval of 0.
    m_sampling = m_driver->StartAutoPrint(PrintInterval(sensor->GetSamplePeriod(true)));
    // m_sampling holds the driver's answer, so PollForData passes nothing on after a failed start.
    return m_sampling;
}

bool OhausInterface::StopSampling()
{
    if (!m_driver)
        return false;
    const bool stopped = m_driver->StopAutoPrint();
    // Cleared even when the driver reports that it could not stop, which ends the delivery of
    // weights in any case.
    m_sampling = false;
    NorvaInterface::StopSampling();
    return stopped;
}

double OhausInterface::ReadInstantValue(Zuzer::IMeasurement* measurement)
{
    auto* own = dynamic_cast<NorvaMeasurement*>(measurement);
    auto* sensor = own ? dynamic_cast<NorvaSensor*>(own->GetSensor()) : nullptr;
    // The sensor must sit in a channel of this interface; a measurement of another one reads as 0.
    if (!m_driver || !sensor || !FindChannelEntry(sensor))
        return 0.0;
    double grams = 0.0;
    if (!m_driver->ReadWeight(&grams))
        return 0.0;
    // Zeroed because the sensor's record may be longer than the weight: with a size of 16, bytes 8
    // to 15 are sent as zeros.
    uchar record[kMaxInstantRecord] = {};
    qToLittleEndian<double>(grams, record);
    // At least the whole double is passed, and never more than the buffer holds.
    const int size = std::clamp(sensor->GetRecordSize(), 8, kMaxInstantRecord);
    sensor->ProcessSampleData(record, size, true);
    // The result is taken from the macro after the sensor has processed the record, so it is the
    // measurement's own value and not simply the grams read.
    return own->GetMacro() ? own->GetMacro()->GetY() : 0.0;
}

double OhausInterface::RoundSamplePeriod(const Zuzer::ISensor*, double period, bool) const
{
    // The same rounding sets the print interval in StartSampling, so the period given here matches
    // the rate the balance is asked for.
    return double(PrintInterval(period));
}

bool OhausInterface::ListSelectableSensors(int, QVector<QPair<QString, int>>& sensors)
{
    DatasheetManager* datasheets = GetDatasheets() ? GetDatasheets() : DatasheetManager::Instance();
    // Without a datasheet entry the list stays as it was, and the answer is still true.
    if (const auto* entry = datasheets ? datasheets->FindSensorEntry(kBalanceSensorId) : nullptr)
        sensors.append(qMakePair(entry->name, kBalanceSensorId));
    return true;
}

bool OhausInterface::Save(QDomElement& element)
{
    NorvaInterface::Save(element);
    return true;
}
