#include "Hardware/NorvaSensor.h"

#include "Hardware/Macros/Timer/NorvaMacroCustomTimer.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Hardware/INorvaDigitalAdapter.h"
#include "Hardware/INorvaInterface.h"
#include "Hardware/INorvaSensorDevice.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/Macros/INorvaMacroOwner.h"
#include "Hardware/Macros/NorvaMacroConstant.h"
#include "Hardware/Macros/NorvaMacroSelect.h"
#include "Hardware/Macros/NorvaMacroSimpleCal.h"
#include "Hardware/Macros/NorvaMeasurementMacro.h"
#include "Hardware/NorvaInterfaceChannel.h"
#include "Hardware/NorvaODOCommands.h"
#include "Hardware/NorvaMeasurement.h"
#include "Hardware/NorvaPollContext.h"
#include "Hardware/NorvaRateText.h"
#include "Hardware/NorvaSensorElement.h"
#include "Hardware/NorvaSensorFactory.h"
#include "Hardware/NorvaSensorGain.h"
#include "Hardware/NorvaSensorProfiles.h"
#include "Hardware/NorvaSensorSamplePath.h"
#include "Hardware/NorvaSensorWheel.h"
#include "Hardware/NorvaTriggerState.h"
#include "HardwareInterfaces/ICalibrationInfo.h"
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Transports/UsbDriver.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kGroup3 = 3;
constexpr int kGroup6 = 6;
constexpr int kGroup22 = 22;
constexpr int kGroup25 = 25;

// Calibration kinds that make a sensor calibratable, and the polynomial one.
constexpr int kCalibrationBits = 0x187;
constexpr int kPolynomialBit = 0x10;

bool FlagAttribute(const QDomElement& element, const char* name)
{
    return NorvaSensorElement::IntAttribute(element, name) != 0;
}

} // namespace

NorvaSensor::NorvaSensor(DatasheetManager* datasheets, INorvaSensorHost* host)
    : INorvaMeasurementSensor(host), m_datasheets(datasheets ? datasheets : DatasheetManager::Instance()),
      m_euid(ZExperimentUIDManager::Instance().CreateUID())
{
}

NorvaSensor::~NorvaSensor()
{
    // What is left goes with the sensor, told at once: no measurement may
    // outlive it.
    if (INorvaSensorHost* host = GetSensorHost()) {
        for (const auto& measurement : m_measurements)
            host->ReportMeasurementDestroyed(measurement.get());
    }
    m_macros.ResolveMacroInputs({});
    m_measurements.clear();
}

void NorvaSensor::RegisterCreator(DatasheetManager* datasheets)
{
    NorvaSensorFactory::Register([datasheets](INorvaSensorHost* host) -> std::unique_ptr<INorvaSensor> {
        return std::make_unique<NorvaSensor>(datasheets, host);
    });
}

// ---- reports to the host ----

// The sensor's and its measurements' events: held with the rest while the
// manager holds its lock in a poll or a rescan, else raised at once.
void NorvaSensor::ReportSensor(INorvaSensorHost::SensorEvent event, Zuzer::ISensor* sensor) const
{
    if (INorvaSensorHost* host = GetSensorHost())
        host->ReportSensorEvent(event, sensor);
}

void NorvaSensor::ReportMeasurement(INorvaSensorHost::MeasurementEvent event,
                                    Zuzer::IMeasurement* measurement) const
{
    if (INorvaSensorHost* host = GetSensorHost())
        host->ReportMeasurementEvent(event, measurement);
}

void NorvaSensor::ReportAdded(Zuzer::IMeasurement* measurement, bool flag) const
{
    if (INorvaSensorHost* host = GetSensorHost())
        host->ReportMeasurementAdded(measurement, flag);
}

void NorvaSensor::ReportRemoved(Zuzer::IMeasurement* measurement, bool keep) const
{
    if (INorvaSensorHost* host = GetSensorHost())
        host->ReportMeasurementRemoved(measurement, keep);
}

// ---- the sample path (NorvaSensorSamplePath) ----

bool NorvaSensor::ProcessSampleData(const uchar* bytes, qint64 length, bool rawPass)
{
    return NorvaSensorSamplePath::ProcessSampleData(*this, bytes, length, rawPass);
}

bool NorvaSensor::ProcessDigitalEvent(const NorvaDigitalEvent& event)
{
    return NorvaSensorSamplePath::ProcessDigitalEvent(*this, event);
}

void NorvaSensor::ResetMeasurements()
{
    NorvaSensorSamplePath::ResetMeasurements(*this);
}

bool NorvaSensor::ClearZero()
{
    return NorvaSensorSamplePath::ClearZero(*this);
}

bool NorvaSensor::PrepareStart()
{
    return NorvaSensorSamplePath::PrepareStart(*this);
}

// ---- rate texts ----

double NorvaSensor::PeriodFromRateText(const QString& text, double fallback)
{
    return NorvaRateText::PeriodOf(text, fallback);
}

// ---- datasheet ----

bool NorvaSensor::InGroup(int group) const
{
    return m_datasheets && m_datasheets->IsSensorInGroup(m_typeId, group);
}

bool NorvaSensor::IsGroup3() const
{
    return InGroup(kGroup3);
}

bool NorvaSensor::IsGroup6() const
{
    return InGroup(kGroup6);
}

bool NorvaSensor::IsGroup22() const
{
    return InGroup(kGroup22);
}

bool NorvaSensor::IsDigitalAdapterSensor() const
{
    return NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::DigitalAdapter);
}

bool NorvaSensor::LoadDatasheet(const QDomElement& datasheet)
{
    if (datasheet.isNull() || !m_datasheets)
        return false;
    m_typeId = NorvaSensorElement::IntAttribute(datasheet, "ID");
    m_name = m_datasheets->GetResourceInfo().GetSensorName(m_typeId);
    const QString ownName = datasheet.attribute(QStringLiteral("Name"));
    if ((m_name.isEmpty() || m_name.startsWith(QLatin1Char('?'))) && !ownName.isEmpty())
        m_name = ownName;
    m_iconPath = m_datasheets->GetResourceInfo().GetSensorIconPath(m_typeId);
    m_class = NorvaSensorElement::IntAttribute(datasheet, "Class");
    m_numInputs = NorvaSensorElement::IntAttribute(datasheet, "NumInputs", 1);
    m_isDigitalCounter = FlagAttribute(datasheet, "IsDigitalCounter");
    m_supportsTareCmd = FlagAttribute(datasheet, "SupportsTareCmd");
    m_isPhotogateTimer = FlagAttribute(datasheet, "IsPhotogateTimer");
    m_group3AtLoad = IsGroup3();
    m_supportsZeroOnStart = FlagAttribute(datasheet, "SupportsZeroOnStart");
    m_firstSampleAtT1 = FlagAttribute(datasheet, "FirstSampleAtT1");
    m_supportsRange = FlagAttribute(datasheet, "SupportsRange");

    // A rate text that gives no period keeps the period the field had.
    m_samplePeriod = m_defaultPeriod =
        PeriodFromRateText(datasheet.attribute(QStringLiteral("DefaultRate")), kDefaultRatePeriod);
    m_maxRatePeriod = PeriodFromRateText(datasheet.attribute(QStringLiteral("MaxRate")), m_maxRatePeriod);
    m_minRatePeriod = PeriodFromRateText(datasheet.attribute(QStringLiteral("MinRate")), 0.0);
    m_maxBurstPeriod = PeriodFromRateText(datasheet.attribute(QStringLiteral("MaxBurstRate")), 0.0);
    if (m_maxBurstPeriod == 0.0)
        m_maxBurstPeriod = m_maxRatePeriod;
    m_requestedPeriod = m_samplePeriod;

    m_model = datasheet.attribute(QStringLiteral("Model"));
    m_gainIndex = NorvaSensorGain::IndexOfGain(NorvaSensorElement::IntAttribute(datasheet, "Gain"));
    m_sendResetCmd = FlagAttribute(datasheet, "SendResetCmd");
    m_zeroOnRead = FlagAttribute(datasheet, "ZeroOnRead");
    m_hasOffsetZero = false;

    RemoveAllMeasurements(false);
    std::vector<NorvaMeasurementMacro*> macros;
    for (QDomElement element = datasheet.firstChildElement(QStringLiteral("Measurement")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
        auto measurement = std::make_unique<NorvaMeasurement>(*m_datasheets);
        measurement->SetSensor(this);
        measurement->LoadDatasheet(element);
        const int kinds = measurement->GetCalibrationInfo()->GetCalibrationType();
        if (kinds & kCalibrationBits)
            m_hasCalibration = true;
        if (kinds & kPolynomialBit)
            m_hasCalibration = m_hasPolynomialCalibration = true;
        if (IsDigitalAdapterSensor() &&
            !NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::PhotogateTimer))
            measurement->SetInternal(true);
        if (measurement->IsOffsetZero())
            m_hasOffsetZero = true;
        if (measurement->GetMacro())
            macros.push_back(measurement->GetMacro());
        m_measurements.push_back(std::move(measurement));
    }

    m_zeroOnStart = FlagAttribute(datasheet, "ZeroOnStart");
    m_supportsTrigger = FlagAttribute(datasheet, "SupportsTrigger");
    m_maskSize = 0;
    m_measurementSelect = false;
    for (QDomElement command = datasheet.firstChildElement(QStringLiteral("SupportedCmd")); !command.isNull();
         command = command.nextSiblingElement(QStringLiteral("SupportedCmd"))) {
        const int id = NorvaSensorElement::IntAttribute(command, "ID");
        if (id == 64) {
            m_maskSize = NorvaSensorElement::IntAttribute(command, "Size");
            // The measurements wait for the first mask; an adapter's state
            // word holds its input bits instead, and its measurements stay.
            for (const auto& measurement : m_measurements)
                measurement->SetAvailable(IsDigitalAdapterSensor());
        } else if (id == 65) {
            m_measurementSelect = true;
        }
    }

    m_macros.ResolveMacroInputs(macros);
    m_recordSize = m_macros.RecordSize();

    if (IsGroup6()) {
        m_gainInputs = 1;
        m_maxGain = 100;
        m_supportsGain = true;
    } else if (IsGroup3() && NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::TwoGainInputs)) {
        m_gainInputs = 2;
        m_maxGain = 100;
        m_supportsGain = true;
    }
    if (IsGroup22())
        m_userTurnedOn = false;
    EnsureDefaultMeasurement(FlagAttribute(datasheet, "NoDefaultMeas"));
    EnsurePreferredMeasurement();
    return true;
}

bool NorvaSensor::LoadIdentity(const QDomElement& element)
{
    m_typeId = NorvaSensorElement::IntAttribute(element, "ID");
    m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
    m_name = element.attribute(QStringLiteral("Name"));
    return true;
}

void NorvaSensor::EnsureDefaultMeasurement(bool noDefault)
{
    for (const auto& measurement : m_measurements) {
        if (measurement->IsDefaultMeas())
            return;
    }
    if (noDefault)
        return;
    std::vector<NorvaMeasurement*> visible = GetVisibleMeasurements();
    if (visible.empty())
        return;
    const bool secondFirst =
        NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::SecondMeasurementDefault);
    visible[secondFirst && visible.size() > 1 ? 1 : 0]->SetDefaultMeas(true);
}

void NorvaSensor::EnsurePreferredMeasurement()
{
    for (const auto& measurement : m_measurements) {
        if (measurement->IsPreferredMeas())
            return;
    }
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal()) {
            measurement->SetPreferredMeas(true);
            return;
        }
    }
}

// ---- options ----

void NorvaSensor::InitSensorOptions()
{
    BuildGainList();
    NorvaSensorWheel::InitOptions(*this);
}

void NorvaSensor::BuildGainList()
{
    NorvaSensorGain::BuildGainList(*this);
}

void NorvaSensor::SetResolution(int counts)
{
    NorvaSensorWheel::SetResolution(*this, counts);
}

void NorvaSensor::SetDistanceForFullRotation(double metres)
{
    NorvaSensorWheel::SetDistanceForFullRotation(*this, metres);
}

int NorvaSensor::GetDistancePresetIndex() const
{
    return NorvaSensorWheel::PresetIndexOf(*this);
}

bool NorvaSensor::CanChangeSign() const
{
    return std::any_of(m_measurements.begin(), m_measurements.end(), [](const auto& measurement) {
        return measurement->GetMacro() && measurement->GetMacro()->CanChangeSign();
    });
}

void NorvaSensor::SetChangeSign(bool change)
{
    for (const auto& measurement : m_measurements) {
        if (measurement->GetMacro() && measurement->GetMacro()->CanChangeSign())
            measurement->GetMacro()->SetChangeSign(change);
    }
}

bool NorvaSensor::GetChangeSign() const
{
    return std::any_of(m_measurements.begin(), m_measurements.end(), [](const auto& measurement) {
        return measurement->GetMacro() && measurement->GetMacro()->GetChangeSign();
    });
}

bool NorvaSensor::NeedsSettleDelay() const
{
    return NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::MotionDetector);
}

bool NorvaSensor::UpdateVoltageRangeNames()
{
    return NorvaSensorGain::PointVoltageAtGain(*this);
}

// ---- state ----

void NorvaSensor::SetName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    ReportSensor(&Zuzer::IZuzer::SensorNameChanged, this);
}

void NorvaSensor::SetUserTurnedOn(bool on)
{
    if (on == m_userTurnedOn)
        return;
    m_userTurnedOn = on;
    ReportSensor(on ? &Zuzer::IZuzer::SensorTurnedOn : &Zuzer::IZuzer::SensorTurnedOff, this);
}

Zuzer::IInterface* NorvaSensor::GetInterface() const
{
    return m_interface;
}

bool NorvaSensor::IsReady() const
{
    if (m_detached)
        return false;
    if (!m_interface)
        return NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::ReadyWithoutInterface);
    bool held = false;
    for (Zuzer::IInterfaceChannel* channel : m_channels) {
        if (!channel || channel->GetSensor() != this)
            continue;
        held = true;
        if (!m_interface->IsChannelReady(channel))
            return false;
    }
    return held;
}

// ---- measurements ----

std::vector<Zuzer::IMeasurement*> NorvaSensor::GetMeasurements() const
{
    std::vector<Zuzer::IMeasurement*> list;
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal())
            list.push_back(measurement.get());
    }
    return list;
}

std::vector<NorvaMeasurement*> NorvaSensor::GetVisibleMeasurements() const
{
    std::vector<NorvaMeasurement*> list;
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal())
            list.push_back(measurement.get());
    }
    return list;
}

std::vector<NorvaMeasurement*> NorvaSensor::GetConstantMeasurements() const
{
    std::vector<NorvaMeasurement*> list;
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal() && dynamic_cast<NorvaMacroConstant*>(measurement->GetMacro()))
            list.push_back(measurement.get());
    }
    return list;
}

std::vector<NorvaMeasurement*> NorvaSensor::GetDataMeasurementList() const
{
    std::vector<NorvaMeasurement*> list;
    for (const auto& measurement : m_measurements) {
        if (!dynamic_cast<NorvaMacroConstant*>(measurement->GetMacro()) && !measurement->IsHidden())
            list.push_back(measurement.get());
    }
    return list;
}

std::vector<NorvaMeasurement*> NorvaSensor::GetDefaultMeasurements() const
{
    std::vector<NorvaMeasurement*> list;
    for (const auto& measurement : m_measurements) {
        if (measurement->IsDefaultMeas())
            list.push_back(measurement.get());
    }
    return list;
}

std::vector<NorvaMeasurement*> NorvaSensor::GetPreferredMeasurements() const
{
    std::vector<NorvaMeasurement*> list;
    for (const auto& measurement : m_measurements) {
        if (measurement->IsPreferredMeas())
            list.push_back(measurement.get());
    }
    return list;
}

NorvaMeasurement* NorvaSensor::FindMeasurementById(int id) const
{
    for (const auto& measurement : m_measurements) {
        if (measurement->GetID() == id)
            return measurement.get();
    }
    return nullptr;
}

NorvaMeasurement* NorvaSensor::FindMeasurementByKey(int key) const
{
    if (key == 0)
        return nullptr;
    for (const auto& measurement : m_measurements) {
        if (measurement->GetConstType() == key)
            return measurement.get();
    }
    return nullptr;
}

NorvaMeasurement* NorvaSensor::FindRangeMeasurement() const
{
    for (const auto& measurement : m_measurements) {
        if (measurement->IsRange())
            return measurement.get();
    }
    return nullptr;
}

NorvaMeasurement* NorvaSensor::MeasurementOfMacro(const NorvaMeasurementMacro* macro) const
{
    for (const auto& measurement : m_measurements) {
        if (measurement->GetMacro() == macro)
            return measurement.get();
    }
    return nullptr;
}

int NorvaSensor::GetTriggerMeasurementIndex(const NorvaMeasurement* measurement) const
{
    int index = 0;
    for (const auto& candidate : m_measurements) {
        if (!candidate->GetMacro() || !candidate->GetMacro()->HasRawData())
            continue;
        if (candidate.get() == measurement)
            return index;
        ++index;
    }
    return -1;
}

int NorvaSensor::CountFactoryCalibrations() const
{
    int count = 0;
    for (const auto& measurement : m_measurements) {
        auto* calibration = dynamic_cast<NorvaMacroSimpleCal*>(measurement->GetMacro());
        if (calibration && calibration->IsFactory())
            ++count;
    }
    return count;
}

bool NorvaSensor::SetFactoryCalibrations(int count, const QVector<double>& points)
{
    if (count < 0 || qint64(points.size()) < qint64(count) * 4 || CountFactoryCalibrations() < count)
        return false;
    int given = 0;
    for (const auto& measurement : m_measurements) {
        if (given == count)
            break;
        auto* calibration = dynamic_cast<NorvaMacroSimpleCal*>(measurement->GetMacro());
        if (!calibration || !calibration->IsFactory())
            continue;
        for (int i = 0; i < 4; ++i)
            calibration->SetParameter(i, points[given * 4 + i]);
        ++given;
    }
    return given == count;
}

void NorvaSensor::RemoveAllMeasurements(bool keep)
{
    for (const auto& measurement : m_measurements)
        ReportRemoved(measurement.get(), keep);
    if (keep)
        return;
    // The list lets go of the macros before the measurements that own them go.
    m_macros.ResolveMacroInputs({});
    for (auto& measurement : m_measurements)
        NorvaPollContext::DeleteWhenRaised(measurement.release());
    m_measurements.clear();
    m_recordSize = 0;
}

bool NorvaSensor::RemoveMeasurement(NorvaMeasurement* measurement, bool hideOnly)
{
    auto found = std::find_if(m_measurements.begin(), m_measurements.end(),
                              [measurement](const auto& owned) { return owned.get() == measurement; });
    if (found == m_measurements.end())
        return false;
    if (hideOnly) {
        if (!measurement->IsInternal()) {
            measurement->SetInternal(true);
            ReportRemoved(measurement, true);
        }
        return true;
    }
    ReportRemoved(measurement, false);
    std::unique_ptr<NorvaMeasurement> removed = std::move(*found);
    m_measurements.erase(found);
    std::vector<NorvaMeasurementMacro*> macros;
    for (const auto& owned : m_measurements) {
        if (owned->GetMacro())
            macros.push_back(owned->GetMacro());
    }
    m_macros.ResolveMacroInputs(macros);
    m_recordSize = m_macros.RecordSize();
    NorvaPollContext::DeleteWhenRaised(removed.release());
    return true;
}

bool NorvaSensor::ShowMeasurement(NorvaMeasurement* measurement)
{
    const bool own = std::any_of(m_measurements.begin(), m_measurements.end(),
                                 [measurement](const auto& owned) { return owned.get() == measurement; });
    if (!own)
        return false;
    if (measurement->IsInternal()) {
        measurement->SetInternal(false);
        ReportMeasurement(&Zuzer::IZuzer::MeasurementRestored, measurement);
    }
    return true;
}

void NorvaSensor::AnnounceMeasurements()
{
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal())
            ReportMeasurement(&Zuzer::IZuzer::MeasurementRestored, measurement.get());
    }
}

void NorvaSensor::AnnounceSensor()
{
    INorvaSensorHost* host = GetSensorHost();
    ReportSensor(&Zuzer::IZuzer::SensorAdded, this);
    ReportSensor(&Zuzer::IZuzer::SensorMeasurementsAdding, this);
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal())
            ReportAdded(measurement.get(), false);
    }
    ReportSensor(&Zuzer::IZuzer::SensorMeasurementsAdded, this);
    if (!IsDigitalAdapterSensor() && !NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::Group6Alias))
        return;
    if (host && host->IsLoadingSettings())
        host->QueueDeferredSensor(this);
    else if (IsUnplacedDigitalSensor())
        ReportSensor(&Zuzer::IZuzer::SensorNeedsPlacement, this);
}

void NorvaSensor::UpdateMeasurementAvailability()
{
    bool ready = true;
    for (NorvaInterfaceChannel* channel : m_channels) {
        if (channel && channel->HasPlugDetection())
            ready = ready && channel->IsManualChoice();
    }
    for (const auto& measurement : m_measurements) {
        measurement->SetAvailable(ready);
        if (!measurement->IsInternal())
            ReportMeasurement(ready ? &Zuzer::IZuzer::MeasurementActivated
                                    : &Zuzer::IZuzer::MeasurementDeactivated,
                              measurement.get());
    }
}

void NorvaSensor::ApplySensorConstant(NorvaMeasurement& constant)
{
    if (INorvaSensorHost* host = GetSensorHost())
        host->ReportSensorConstantChanged(this, &constant);
}

bool NorvaSensor::ExecuteODOCmd(int command, void* data, int length, int* received)
{
    return NorvaODOCommands::Execute(GetSensorDevice(), GetFirstChannelNumber(), command, data, length, received);
}

bool NorvaSensor::SetODOCapCoefficients(const QByteArray& text, Zuzer::ODOCapCoeffErrorCode& error)
{
    if (!NorvaODOCommands::IsODOSensor(GetSensorId())) {
        qDebug("Not an ODO-type sensor");
        error = Zuzer::ODOCapNotODOSensor;
        return false;
    }
    QByteArray block;
    error = NorvaODOCommands::ParseCapText(text, block);
    if (error == Zuzer::ODOCapSuccess)
        error = NorvaODOCommands::SendCapBlock(GetSensorDevice(), GetFirstChannelNumber(), block);
    return error == Zuzer::ODOCapSuccess;
}

bool NorvaSensor::SelectInput(int input)
{
    bool found = false;
    for (const auto& measurement : m_measurements) {
        if (auto* select = dynamic_cast<NorvaMacroSelect*>(measurement->GetMacro())) {
            select->SetParameter(0, input);
            found = true;
        }
    }
    return found;
}

double NorvaSensor::ReadCurrentValue(const NorvaMeasurement& measurement)
{
    const INorvaSensorHost* host = GetSensorHost();
    if (!m_interface || (host && host->IsSampling()))
        return 0.0;
    return m_interface->ReadInstantValue(const_cast<NorvaMeasurement*>(&measurement));
}

// ---- channels and interface ----

void NorvaSensor::SetInterface(INorvaInterface* owner)
{
    m_interface = owner;
    if (!owner || !InGroup(kGroup25))
        return;
    // Sensors of group 25 take the colour of their interface.
    int colour = -1;
    if (!owner->GetPreferredColor(&colour))
        return;
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal())
            measurement->SetPreferredColorState(true, colour);
    }
}

void NorvaSensor::AddChannel(NorvaInterfaceChannel* channel)
{
    if (channel && !m_channels.contains(channel))
        m_channels.append(channel);
}

void NorvaSensor::RemoveChannel(Zuzer::IInterfaceChannel* channel)
{
    for (int i = 0; i < m_channels.size(); ++i) {
        if (m_channels[i] == channel) {
            m_channels.remove(i);
            return;
        }
    }
}

Zuzer::InterfaceChannelCollection NorvaSensor::GetChannels() const
{
    Zuzer::InterfaceChannelCollection channels;
    for (NorvaInterfaceChannel* channel : m_channels)
        channels.append(channel);
    return channels;
}

NorvaInterfaceChannel* NorvaSensor::FirstChannel() const
{
    return m_channels.isEmpty() ? nullptr : m_channels.first();
}

bool NorvaSensor::ReplaceChannels(const Zuzer::InterfaceChannelCollection& oldChannels,
                                  const Zuzer::InterfaceChannelCollection& newChannels)
{
    if (oldChannels.isEmpty() || oldChannels.size() != newChannels.size())
        return false;
    QVector<QPair<NorvaInterfaceChannel*, NorvaInterfaceChannel*>> pairs;
    for (int i = 0; i < m_channels.size(); ++i) {
        if (!oldChannels.contains(m_channels[i]))
            continue;
        if (i >= oldChannels.size())
            return false;
        auto* from = dynamic_cast<NorvaInterfaceChannel*>(oldChannels[i]);
        auto* to = dynamic_cast<NorvaInterfaceChannel*>(newChannels[i]);
        if (!from || !to)
            return false;
        pairs.append(qMakePair(from, to));
    }
    for (const auto& pair : pairs) {
        const int detected = pair.first->GetDetectedSensorId();
        pair.second->SetSensor(this);
        if (detected != 0)
            pair.second->SetDetectedSensorId(detected);
        pair.first->SetSensor(nullptr);
        pair.first->SetDetectedSensorId(0);
    }
    m_channels.clear();
    for (Zuzer::IInterfaceChannel* channel : newChannels) {
        if (auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel))
            m_channels.append(own);
    }
    UpdateMeasurementAvailability();
    return true;
}

int NorvaSensor::GetChannelIndex() const
{
    if (!m_interface || !m_interface->HasSensorDisplayOrder())
        return -1;
    if (m_channels.size() == 1)
        return m_channels.first()->GetDisplayPosition();
    for (Zuzer::IInterfaceChannel* channel : m_interface->GetChannels()) {
        auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
        if (own && own->GetSensor() == this)
            return own->GetDisplayPosition();
    }
    return -1;
}

INorvaSensorDevice* NorvaSensor::GetSensorDevice() const
{
    return dynamic_cast<INorvaSensorDevice*>(m_interface);
}

int NorvaSensor::GetFirstChannelNumber() const
{
    const NorvaInterfaceChannel* first = FirstChannel();
    return first ? first->GetChannelID() : -1;
}

int NorvaSensor::GetAdapterPortSensorId() const
{
    auto* adapter = dynamic_cast<INorvaDigitalAdapter*>(m_interface);
    const NorvaInterfaceChannel* first = FirstChannel();
    if (!adapter || !first)
        return -1;
    int offset = 0;
    const INorvaSensor* sensor = adapter->FindSensorForChannel(first, &offset);
    return sensor ? sensor->GetSensorId() : -1;
}

bool NorvaSensor::IsUnplacedDigitalSensor() const
{
    if (NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::Group6Alias)) {
        const NorvaInterfaceChannel* first = FirstChannel();
        return first && first->GetSensor() == this;
    }
    if (!IsDigitalAdapterSensor())
        return false;
    INorvaSensorHost* host = GetSensorHost();
    auto* adapter =
        host ? dynamic_cast<INorvaDigitalAdapter*>(host->GetDigitalAdapterInterface(false)) : nullptr;
    return !adapter || adapter->IndexOfSensor(this) < 0;
}

QString NorvaSensor::GetMeasurementChannelLabel(const NorvaMeasurement& measurement) const
{
    const INorvaSensorHost* host = GetSensorHost();
    const int unplaced = host ? host->IndexOfUnplacedSensor(this) : -1;
    // The pattern's second place is never filled here: it must not show.
    if (unplaced >= 0 && m_datasheets)
        return m_datasheets->GetResourceInfo()
            .GetInterfaceString(QStringLiteral("NoChannelID"))
            .replace(QStringLiteral("%1"), QString::number(unplaced + 1))
            .remove(QStringLiteral("%2"))
            .simplified();
    const int ordinal = measurement.GetOrdinal();
    if (m_channels.size() > 1 && ordinal >= 1 && ordinal <= m_channels.size())
        return m_channels[ordinal - 1]->GetLabel();
    QString label;
    for (int i = 0; i < m_channels.size(); ++i) {
        if (i == 0)
            label = m_channels[i]->GetLabel();
        else if (m_datasheets)
            label = m_datasheets->GetResourceInfo()
                        .GetInterfaceString(QStringLiteral("MultiChanJoin"))
                        .arg(label, m_channels[i]->GetLabel());
    }
    return label;
}

bool NorvaSensor::GetMeasurementChannelFlag(const NorvaMeasurement& measurement) const
{
    const INorvaSensorHost* host = GetSensorHost();
    if (host && host->IndexOfUnplacedSensor(this) >= 0)
        return false;
    const int ordinal = measurement.GetOrdinal();
    if (m_channels.size() > 1 && ordinal >= 1 && ordinal <= m_channels.size())
        return m_channels[ordinal - 1]->GetQualifierFlag();
    if (m_channels.size() == 1)
        return m_channels.first()->GetQualifierFlag();
    return false;
}

// ---- sample period ----

double NorvaSensor::GetMinRatePeriod() const
{
    if (!m_interface)
        return m_minRatePeriod;
    const double period = m_minRatePeriod == 0.0 ? 1000000.0 : m_minRatePeriod;
    return m_interface->RoundSamplePeriod(this, period, false);
}

double NorvaSensor::GetMaxRatePeriod(bool adjusted, bool burst) const
{
    double period = burst ? m_maxBurstPeriod : m_maxRatePeriod;
    if (IsGroup6() || NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::NoRateLimit))
        period = 1e-7;
    if (adjusted && m_interface)
        period = m_interface->RoundSamplePeriod(this, period, burst);
    return period;
}

QVector<Zuzer::ISensor*> NorvaSensor::GetRateLinkedSensors() const
{
    return m_interface ? m_interface->GetLinkedSensors(this) : QVector<Zuzer::ISensor*>();
}

int NorvaSensor::SetSamplePeriod(double seconds)
{
    if (NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::FixedOneSecond)) {
        m_samplePeriod = m_requestedPeriod = 1.0;
        return 0;
    }
    INorvaSensorHost* host = GetSensorHost();
    if (IsDigitalAdapterSensor()) {
        // A timer on the digital adapter reads at the adapter's own pace,
        // unless a motion or rotary sensor shares its port.
        bool sharesWithStream = false;
        auto* adapter =
            host ? dynamic_cast<INorvaDigitalAdapter*>(host->GetDigitalAdapterInterface(true)) : nullptr;
        if (adapter) {
            for (Zuzer::IInterfaceChannel* channel : adapter->GetAdapterChannels(this)) {
                const Zuzer::ISensor* held = channel ? channel->GetSensor() : nullptr;
                if (held &&
                    NorvaSensorProfiles::Has(held->GetSensorId(), NorvaSensorProfiles::ReadsAdapterRecords))
                    sharesWithStream = true;
            }
        }
        if (!sharesWithStream) {
            double fixed = 0.001;
            if (m_interface && !m_interface->GetUsbDriver() && m_interface->GetBLEDriver())
                fixed = NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::PhotogateTimer) ? 0.02 : 0.01;
            else if (m_interface && m_interface->GetUsbDriver() &&
                     m_interface->GetUsbDriver()->GetTransportKind() == 2)
                fixed = 0.005;
            m_samplePeriod = m_requestedPeriod = fixed;
            return 0;
        }
    }
    if (!std::isfinite(seconds) || seconds < 0.0)
        return 1;
    const bool burst = host && host->GetNorvaTriggerState().IsBurst();
    if (!burst && IsReady() && host && host->IsSampling())
        return 1;
    m_requestedPeriod = seconds;
    if (IsGroup3() && !burst && m_maxRatePeriod > m_requestedPeriod)
        m_samplePeriod = m_maxRatePeriod;
    if (m_interface) {
        m_samplePeriod = m_interface->RoundSamplePeriod(this, m_requestedPeriod, burst);
        if (m_samplePeriod == 0.0 && m_userTurnedOn)
            m_samplePeriod = m_defaultPeriod;
        ReportSensor(&Zuzer::IZuzer::SensorPeriodChanged, this);
        for (Zuzer::ISensor* linked : GetRateLinkedSensors()) {
            auto* other = dynamic_cast<NorvaSensor*>(linked);
            if (!other || other == this)
                continue;
            other->m_samplePeriod = other->m_requestedPeriod = m_samplePeriod;
            ReportSensor(&Zuzer::IZuzer::SensorPeriodChanged, other);
        }
    } else {
        m_samplePeriod = seconds;
    }
    if (burst && host)
        host->GetNorvaTriggerState().Reconfigure();
    return 0;
}

// ---- the saved element ----

bool NorvaSensor::Save(QDomElement& element)
{
    return NorvaSensorElement::Save(*this, element);
}

bool NorvaSensor::Load(const QDomElement& element)
{
    return NorvaSensorElement::Load(*this, element);
}

NorvaMeasurement* NorvaSensor::AddCustomTimerMeasurement(const QString& name, bool announce)
{
    int id = 0;
    int timers = 0;
    for (const auto& measurement : m_measurements) {
        id = std::max(id, measurement->GetID() + 1);
        if (dynamic_cast<const NorvaMacroCustomTimer*>(measurement->GetMacro()))
            ++timers;
    }
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Measurement"));
    element.setAttribute(QStringLiteral("ID"), id);
    element.setAttribute(QStringLiteral("Type"), QStringLiteral("CustomTimer"));
    element.setAttribute(QStringLiteral("UnitType"), QStringLiteral("s"));
    element.setAttribute(QStringLiteral("MeasType"), QStringLiteral("Time"));
    element.setAttribute(QStringLiteral("Visible"), 1);
    auto measurement = std::make_unique<NorvaMeasurement>(*m_datasheets);
    measurement->SetSensor(this);
    measurement->LoadDatasheet(element);
    measurement->SetName(name.isEmpty() ? QStringLiteral("Custom Timer #%1").arg(timers + 1) : name);
    NorvaMeasurement* added = measurement.get();
    m_measurements.push_back(std::move(measurement));

    std::vector<NorvaMeasurementMacro*> macros;
    for (const auto& each : m_measurements) {
        if (each->GetMacro())
            macros.push_back(each->GetMacro());
    }
    m_macros.ResolveMacroInputs(macros);
    m_recordSize = m_macros.RecordSize();
    if (announce)
        AnnounceMeasurements();
    return added;
}

// The sensor's measurement set: which of its measurements are shown, which
// deliver data, and whether the sensor may leave its place.

namespace {

// Which measurements of a timing configuration a mask bit shows.
int TimingKind(const QString& measType)
{
    if (measType == QLatin1String("Time"))
        return 1;
    if (measType == QLatin1String("Speed") || measType == QLatin1String("Velocity"))
        return 2;
    if (measType == QLatin1String("Acceleration"))
        return 4;
    return 0;
}

} // namespace

bool NorvaSensor::QueryUse()
{
    if (m_queryBlocked)
        return false;
    bool answer = false;
    if (INorvaSensorHost* host = GetSensorHost()) {
        answer = host->QuerySensorInUse(this);
        if (answer && IsDigitalAdapterSensor()) {
            // The adapter keeps a sensor whose port still carries sensors.
            auto* adapter = dynamic_cast<INorvaDigitalAdapter*>(host->GetDigitalAdapterInterface(false));
            if (adapter && adapter->IndexOfSensor(this) >= 0) {
                for (Zuzer::IInterfaceChannel* channel : adapter->GetAdapterChannels(this)) {
                    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
                    if (own && (own->GetSensor() || own->GetDetectedSensorId() != 0))
                        answer = false;
                }
            }
        }
    }
    if (m_isPhotogateTimer) {
        const NorvaInterfaceChannel* first = m_channels.isEmpty() ? nullptr : m_channels.first();
        if (!first || !first->IsQuartzClassicChannel())
            return false;
    }
    return answer;
}

bool NorvaSensor::CheckGroup6Channel() const
{
    if (NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::Group6Alias))
        return true;
    if (!m_interface || !m_interface->IsTrellisFamilyType() || !InGroup(kGroup6))
        return false;
    const NorvaInterfaceChannel* first = m_channels.isEmpty() ? nullptr : m_channels.first();
    return first && !first->IsQuartzClassicAnalogChannel();
}

void NorvaSensor::RefreshMeasurementSet()
{
    // A digital adapter's state word holds its input bits, which the digital
    // adapter interface reads: it is no measurement mask.
    if (m_maskSize == 0 || !m_interface || IsDigitalAdapterSensor())
        return;
    // Every bit counts as changed: each measurement is announced anew.
    m_activeMask = ~m_interface->GetSensorHardwareState(this);
    UpdateMeasurementSet();
}

void NorvaSensor::UpdateMeasurementSet()
{
    if (!m_interface || m_maskSize == 0 || IsDigitalAdapterSensor() || !IsReady())
        return;
    const int mask = m_interface->GetSensorHardwareState(this);
    if (mask == m_activeMask)
        return;
    std::vector<INorvaMacroOwner*> gone;
    m_macros.MarkMissing(quint32(m_activeMask & ~mask), gone);
    for (INorvaMacroOwner* owner : gone) {
        auto* measurement = dynamic_cast<NorvaMeasurement*>(owner);
        if (!measurement)
            continue;
        measurement->SetAvailable(false);
        if (!measurement->IsInternal())
            ReportMeasurement(&Zuzer::IZuzer::MeasurementDeactivated, measurement);
    }
    std::vector<INorvaMacroOwner*> appeared;
    m_macros.MarkMissing(quint32(mask & ~m_activeMask), appeared);
    for (INorvaMacroOwner* owner : appeared) {
        auto* measurement = dynamic_cast<NorvaMeasurement*>(owner);
        if (!measurement)
            continue;
        measurement->SetAvailable(true);
        if (!measurement->IsInternal())
            ReportMeasurement(&Zuzer::IZuzer::MeasurementActivated, measurement);
    }
    m_activeMask = mask;
}

bool NorvaSensor::SetMeasurementState(int id, bool shown, bool visible, bool announce, bool keep)
{
    NorvaMeasurement* measurement = FindMeasurementById(id);
    if (!measurement)
        return false;
    const bool wasInternal = measurement->IsInternal();
    measurement->SetInternal(!visible);
    measurement->SetVisible(visible);
    measurement->SetSwitchedOff(!shown);
    if (measurement->IsISE())
        measurement->SetDefaultMeas(visible);
    if (shown && visible) {
        if (announce)
            ReportMeasurement(&Zuzer::IZuzer::MeasurementRestored, measurement);
        else if (wasInternal)
            ReportAdded(measurement, true);
    } else if (!shown && !visible) {
        ReportRemoved(measurement, keep);
    }
    return true;
}

void NorvaSensor::SetTimingConfiguration(int type, int mask)
{
    m_timingType = type;
    m_timingMask = mask;
    QDomElement datasheet;
    if (!m_datasheets || !m_datasheets->GetSensorDatasheet(m_typeId, datasheet))
        return;
    const INorvaSensorHost* host = GetSensorHost();
    const bool loading = host && host->IsLoadingSettings();
    for (QDomElement element = datasheet.firstChildElement(QStringLiteral("Measurement")); !element.isNull();
         element = element.nextSiblingElement(QStringLiteral("Measurement"))) {
        if (!element.hasAttribute(QStringLiteral("UKTimingMask")))
            continue;
        bool idRead = false;
        bool maskRead = false;
        const int position = element.attribute(QStringLiteral("ID")).toInt(&idRead);
        const int timingMask = element.attribute(QStringLiteral("UKTimingMask")).toInt(&maskRead);
        // The ids of such sensors are their positions in the list.
        if (!idRead || position < 0 || position >= int(m_measurements.size()) || type < 0 || type >= 32)
            continue;
        NorvaMeasurement* measurement = m_measurements[size_t(position)].get();
        const int kind = TimingKind(element.attribute(QStringLiteral("MeasType")));
        if (maskRead && (timingMask >> type) & 1) {
            if (measurement->IsInternal() && (mask & kind) != 0) {
                measurement->SetInternal(false);
                measurement->SetVisible(true);
                if (!loading)
                    ReportAdded(measurement, false);
            }
        } else if (!measurement->IsInternal()) {
            measurement->SetInternal(true);
            measurement->SetVisible(false);
            ReportRemoved(measurement, false);
        }
    }
}
