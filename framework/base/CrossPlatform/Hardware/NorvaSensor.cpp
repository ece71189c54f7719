/*
 * Holds one sensor's measurements and channel list and answers questions about them directly,
 * while decoding, rates, gain, wheel options, saving and measurement-set changes are forwarded to
 * helper classes that work on the sensor's own fields. Events leave through the Report helpers,
 * which drop them when there is no host. Many answers depend on m_typeId, looked up in the
 * datasheet groups or in NorvaSensorProfiles, so they mean something only after the type has been
 * loaded. The macro list points at macros owned by the measurements, so it has to be emptied
 * before the measurements are destroyed.
 */
#include "Hardware/NorvaSensor.h"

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
#include "HardwareInterfaces/IZuzer.h"
#include "HardwareInterfaces/InterfaceType.h"
#include "Transports/UsbDriver.h"

#include <QDebug>
#include <QDomElement>

#include <algorithm>

namespace {

// Group numbers for DatasheetManager::IsSensorInGroup, looked up together with the sensor's type
// ID. They have to match the numbering of the datasheet set.
constexpr int kGroup3 = 3;
constexpr int kGroup6 = 6;
constexpr int kGroup22 = 22;
constexpr int kGroup25 = 25;

} // namespace

// The sensor gets a fresh EUID at once, so it can be told apart before anything is loaded;
// LoadIdentity replaces it with the saved one.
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
        // The host is told while the measurement objects still exist, so a listener may still use
        // the pointer during the call. After the clear below it would dangle.
        for (const auto& measurement : m_measurements)
            host->ReportMeasurementDestroyed(measurement.get());
    }
    // Resolving against an empty list makes m_macros drop its macro pointers. Doing this after the
    // clear would leave it pointing at macros that died with their measurements.
    m_macros.ResolveMacroInputs({});
    m_measurements.clear();
}

void NorvaSensor::RegisterCreator(DatasheetManager* datasheets)
{
    // The lambda keeps the raw pointer, so the datasheet set must outlive the registration as well
    // as the sensors made through it. A null pointer is kept as null and resolved to the
    // process-wide set by each constructor call.
    NorvaSensorFactory::Register([datasheets](INorvaSensorHost* host) -> std::unique_ptr<INorvaSensor> {
        return std::make_unique<NorvaSensor>(datasheets, host);
    });
}

// ---- reports to the host ----

// The sensor's and its measurements' events: held with the rest while the
// manager holds its lock in a poll or a rescan, else raised at once.
void NorvaSensor::ReportSensor(INorvaSensorHost::SensorEvent event, Zuzer::ISensor* sensor) const
{
    // A sensor without a host works alone, so the event is simply dropped; the three helpers below
    // do the same.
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
    // The lookup goes by type ID, which is 0 until one has been loaded, so a group test made
    // earlier does not speak for the real sensor.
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
    return m_datasheetReader.Load(datasheet);
}

bool NorvaSensor::LoadIdentity(const QDomElement& element)
{
    m_typeId = NorvaSensorElement::IntAttribute(element, "ID");
    // A missing or malformed EUID attribute yields a null QUuid, which replaces the one made in
    // the constructor.
    m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
    // The name is stored directly, not through SetName, so loading an identity raises no
    // SensorNameChanged.
    m_name = element.attribute(QStringLiteral("Name"));
    return true;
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
    // One measurement whose macro can flip its sign is enough. Measurements without a macro are
    // passed over, here and in the two methods below.
    return std::any_of(m_measurements.begin(), m_measurements.end(), [](const auto& measurement) {
        return measurement->GetMacro() && measurement->GetMacro()->CanChangeSign();
    });
}

void NorvaSensor::SetChangeSign(bool change)
{
    // The setting reaches each macro that supports it and skips the others, so a sensor with mixed
    // measurements is changed only in part.
    for (const auto& measurement : m_measurements) {
        if (measurement->GetMacro() && measurement->GetMacro()->CanChangeSign())
            measurement->GetMacro()->SetChangeSign(change);
    }
}

bool NorvaSensor::GetChangeSign() const
{
    // A mixed state reads as changed: with two measurements, one flipped and one not, the answer
    // is true.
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
    // Setting the same name again raises no event, so a listener that writes the name back does
    // not start a loop.
    if (name == m_name)
        return;
    m_name = name;
    ReportSensor(&Zuzer::IZuzer::SensorNameChanged, this);
}

void NorvaSensor::SetUserTurnedOn(bool on)
{
    // Only a real change is reported, so turned-on and turned-off events alternate for a given
    // sensor.
    if (on == m_userTurnedOn)
        return;
    m_userTurnedOn = on;
    ReportSensor(on ? &Zuzer::IZuzer::SensorTurnedOn : &Zuzer::IZuzer::SensorTurnedOff, this);
}

Zuzer::IInterface* NorvaSensor::GetInterface() const
{
    return m_interface;
}

// Being detached overrules everything else. Without an interface the sensor's profile decides;
// with one, the channels that name this sensor as theirs are asked, and a single one that is not
// ready makes the sensor not ready.
bool NorvaSensor::IsReady() const
{
    if (m_detached)
        return false;
    if (!m_interface)
        return NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::ReadyWithoutInterface);
    bool held = false;
    for (Zuzer::IInterfaceChannel* channel : m_channels) {
        // A channel in the list may be empty or carry another sensor by now; its readiness says
        // nothing about this one.
        if (!channel || channel->GetSensor() != this)
            continue;
        held = true;
        if (!m_interface->IsChannelReady(channel))
            return false;
    }
    // Holding no channel counts as not ready. With two listed channels, one held and ready and the
    // other given to another sensor, the answer is true; with both given away it is false.
    return held;
}

// ---- measurements ----

std::vector<Zuzer::IMeasurement*> NorvaSensor::GetMeasurements() const
{
    // The same selection as GetVisibleMeasurements, but as interface pointers for callers that
    // know only Zuzer::ISensor. A change to the filter belongs in both.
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
        // The cast of a null macro gives null, so a measurement without a macro is never listed as
        // a constant.
        if (!measurement->IsInternal() && dynamic_cast<NorvaMacroConstant*>(measurement->GetMacro()))
            list.push_back(measurement.get());
    }
    return list;
}

std::vector<NorvaMeasurement*> NorvaSensor::GetDataMeasurementList() const
{
    std::vector<NorvaMeasurement*> list;
    for (const auto& measurement : m_measurements) {
        // The filter here is IsHidden, not IsInternal as in the lists above, so an internal
        // measurement that is not hidden stays in. A measurement without a macro also counts as
        // data.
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
    // Key 0 finds nothing, even when some measurement reports 0 as its constant type.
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

// Expects a real macro: null would match the first measurement that has none.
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
    // Only measurements whose macro reads record bytes take a number. With a raw, a derived and
    // another raw measurement the indexes are 0, none and 1; asking for the derived one runs to
    // the end and gives -1.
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
    // Everything is checked before the first parameter is written, so a refusal leaves the
    // calibrations as they were. The product is taken in 64 bits because count * 4 could overflow
    // an int. A count of 0 passes and changes nothing.
    if (count < 0 || qint64(points.size()) < qint64(count) * 4 || CountFactoryCalibrations() < count)
        return false;
    int given = 0;
    for (const auto& measurement : m_measurements) {
        if (given == count)
            break;
        auto* calibration = dynamic_cast<NorvaMacroSimpleCal*>(measurement->GetMacro());
        if (!calibration || !calibration->IsFactory())
            continue;
        // The factory calibration numbered given, counted from 0, takes points[given * 4] up to
        // points[given * 4 + 3]: the second one reads points 4 to 7. Calibrations beyond count
        // keep their values.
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
    // With keep set this only reports the removal; the measurements, the macro list and the record
    // size stay in place.
    if (keep)
        return;
    // The list lets go of the macros before the measurements that own them go.
    m_macros.ResolveMacroInputs({});
    // Ownership passes to the poll context because removal events may still be waiting there with
    // these pointers; deleting at once would leave them dangling when they are raised. The
    // destructor cannot wait like this and reports directly instead.
    for (auto& measurement : m_measurements)
        NorvaPollContext::DeleteWhenRaised(measurement.release());
    // The entries are null after release, so clearing drops them without deleting anything.
    m_measurements.clear();
    m_recordSize = 0;
}

bool NorvaSensor::RemoveMeasurement(NorvaMeasurement* measurement, bool hideOnly)
{
    return m_measurementSet.Remove(measurement, hideOnly);
}

bool NorvaSensor::ShowMeasurement(NorvaMeasurement* measurement)
{
    return m_measurementSet.Show(measurement);
}

void NorvaSensor::AnnounceMeasurements()
{
    // Internal measurements were not announced by AnnounceSensor, so they are not reported as
    // restored either.
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal())
            ReportMeasurement(&Zuzer::IZuzer::MeasurementRestored, measurement.get());
    }
}

void NorvaSensor::AnnounceSensor()
{
    INorvaSensorHost* host = GetSensorHost();
    // Listeners get the sensor first and then its measurements, bracketed by the adding and added
    // events. Keep this order, so that a measurement is not announced for a sensor they have not
    // yet been told about.
    ReportSensor(&Zuzer::IZuzer::SensorAdded, this);
    ReportSensor(&Zuzer::IZuzer::SensorMeasurementsAdding, this);
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal())
            ReportAdded(measurement.get(), false);
    }
    ReportSensor(&Zuzer::IZuzer::SensorMeasurementsAdded, this);
    // Only sensors of these two kinds can be unplaced in the sense of IsUnplacedDigitalSensor; for
    // the rest the announcement ends here.
    if (!IsDigitalAdapterSensor() && !NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::Group6Alias))
        return;
    // While settings are loading the question of placement is put off by queueing the sensor with
    // the host, whether or not it is placed at this moment. Otherwise it is settled now.
    if (host && host->IsLoadingSettings())
        host->QueueDeferredSensor(this);
    else if (IsUnplacedDigitalSensor())
        ReportSensor(&Zuzer::IZuzer::SensorNeedsPlacement, this);
}

void NorvaSensor::UpdateMeasurementAvailability()
{
    m_measurementSet.UpdateAvailability();
}

void NorvaSensor::ApplySensorConstant(NorvaMeasurement& constant)
{
    if (INorvaSensorHost* host = GetSensorHost())
        host->ReportSensorConstantChanged(this, &constant);
}

bool NorvaSensor::ExecuteODOCmd(int command, void* data, int length, int* received)
{
    // The command is addressed to the sensor's first channel. Without a device interface or a
    // channel, null or -1 is passed on as it is, so the result then rests with Execute.
    return NorvaODOCommands::Execute(GetSensorDevice(), GetFirstChannelNumber(), command, data, length, received);
}

bool NorvaSensor::SetODOCapCoefficients(const QByteArray& text, Zuzer::ODOCapCoeffErrorCode& error)
{
    // The sensor type is checked first, so the text for any other sensor is neither parsed nor
    // sent.
    if (!NorvaODOCommands::IsODOSensor(GetSensorId())) {
        qDebug("Not an ODO-type sensor");
        error = Zuzer::ODOCapNotODOSensor;
        return false;
    }
    QByteArray block;
    error = NorvaODOCommands::ParseCapText(text, block);
    // Only a block that parsed is sent; a parse error reaches the caller unchanged. The return
    // value is true exactly when error ends as ODOCapSuccess.
    if (error == Zuzer::ODOCapSuccess)
        error = NorvaODOCommands::SendCapBlock(GetSensorDevice(), GetFirstChannelNumber(), block);
    return error == Zuzer::ODOCapSuccess;
}

bool NorvaSensor::SelectInput(int input)
{
    bool found = false;
    for (const auto& measurement : m_measurements) {
        // Each select macro is switched, not just the first, so that measurements sharing the
        // input choice stay in step. False means the sensor has no such macro.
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
    // No instant reading is requested during sampling. The 0.0 returned here looks the same as a
    // measured zero, so a caller that must tell them apart has to check the interface and the
    // sampling state itself.
    if (!m_interface || (host && host->IsSampling()))
        return 0.0;
    // The cast is needed because ReadInstantValue takes a non-const pointer while this method
    // promises its callers a const measurement.
    return m_interface->ReadInstantValue(const_cast<NorvaMeasurement*>(&measurement));
}

// ---- channels and interface ----

void NorvaSensor::SetInterface(INorvaInterface* owner)
{
    // The pointer is borrowed, and null detaches the sensor from its interface. The channel list
    // is not touched, so it has to be changed separately.
    m_interface = owner;
    if (!owner || !InGroup(kGroup25))
        return;
    // Sensors of group 25 take the colour of their interface.
    int colour = -1;
    // An interface without a preferred colour leaves the measurements' colours alone. The colour
    // reaches only measurements that exist now, so attaching before they are created gives them
    // none.
    if (!owner->GetPreferredColor(&colour))
        return;
    for (const auto& measurement : m_measurements) {
        if (!measurement->IsInternal())
            measurement->SetPreferredColorState(true, colour);
    }
}

void NorvaSensor::AddChannel(NorvaInterfaceChannel* channel)
{
    // The order of adding matters: the first channel receives the device commands, and a
    // measurement's ordinal picks its channel by position.
    if (channel && !m_channels.contains(channel))
        m_channels.append(channel);
}

void NorvaSensor::RemoveChannel(Zuzer::IInterfaceChannel* channel)
{
    for (int i = 0; i < m_channels.size(); ++i) {
        if (m_channels[i] == channel) {
            // Later channels move down one place, so an ordinal then picks a different one: after
            // A leaves A, B, C, ordinal 2 means C. The loop must stop here because its index no
            // longer fits the list.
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
    // The two lists correspond by position, so they must have the same length; an empty request is
    // refused as well.
    if (oldChannels.isEmpty() || oldChannels.size() != newChannels.size())
        return false;
    // The pairs are collected before any channel is altered, so each early return false leaves the
    // old placement whole.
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
        // The detected ID moves along with the sensor, but a 0 is not copied, so it cannot wipe
        // out a detection the new channel already has.
        if (detected != 0)
            pair.second->SetDetectedSensorId(detected);
        pair.first->SetSensor(nullptr);
        pair.first->SetDetectedSensorId(0);
    }
    m_channels.clear();
    for (Zuzer::IInterfaceChannel* channel : newChannels) {
        // Channels of another class are skipped, so m_channels can end up shorter than
        // newChannels.
        if (auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel))
            m_channels.append(own);
    }
    // The availability of the measurements follows the plug state of the channels, which are now
    // different ones.
    UpdateMeasurementAvailability();
    return true;
}

int NorvaSensor::GetChannelIndex() const
{
    if (!m_interface || !m_interface->HasSensorDisplayOrder())
        return -1;
    if (m_channels.size() == 1)
        return m_channels.first()->GetDisplayPosition();
    // With several channels, or none listed, the interface's own order decides: the first of its
    // channels that carries this sensor gives the position. The order in m_channels plays no part.
    for (Zuzer::IInterfaceChannel* channel : m_interface->GetChannels()) {
        auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
        if (own && own->GetSensor() == this)
            return own->GetDisplayPosition();
    }
    return -1;
}

INorvaSensorDevice* NorvaSensor::GetSensorDevice() const
{
    // Gives null both without an interface and for an interface that is not a sensor device, so
    // callers need one test only.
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
    // The call demands somewhere to put the offset; only the sensor found is used here.
    int offset = 0;
    const INorvaSensor* sensor = adapter->FindSensorForChannel(first, &offset);
    return sensor ? sensor->GetSensorId() : -1;
}

bool NorvaSensor::IsUnplacedDigitalSensor() const
{
    if (NorvaSensorProfiles::Has(m_typeId, NorvaSensorProfiles::Group6Alias)) {
        const NorvaInterfaceChannel* first = FirstChannel();
        // For this profile, being the sensor on its own first channel is what counts as unplaced;
        // the adapter is not asked.
        return first && first->GetSensor() == this;
    }
    if (!IsDigitalAdapterSensor())
        return false;
    INorvaSensorHost* host = GetSensorHost();
    auto* adapter =
        host ? dynamic_cast<INorvaDigitalAdapter*>(host->GetDigitalAdapterInterface(false)) : nullptr;
    // Without a host or an adapter nothing can hold the sensor, so it counts as unplaced.
    return !adapter || adapter->IndexOfSensor(this) < 0;
}

QString NorvaSensor::GetMeasurementChannelLabel(const NorvaMeasurement& measurement) const
{
    const INorvaSensorHost* host = GetSensorHost();
    // A sensor waiting for a place gets a numbered text instead of a channel label. The index
    // starts at 0 and the number shown at 1, so index 0 reads as 1.
    const int unplaced = host ? host->IndexOfUnplacedSensor(this) : -1;
    // The pattern's second place is never filled here: it must not show.
    if (unplaced >= 0 && m_datasheets)
        return m_datasheets->GetResourceInfo()
            .GetInterfaceString(QStringLiteral("NoChannelID"))
            .replace(QStringLiteral("%1"), QString::number(unplaced + 1))
            .remove(QStringLiteral("%2"))
            .simplified();
    // Ordinals start at 1: on a three-channel sensor, ordinal 2 gives the label of m_channels[1].
    // An ordinal outside 1 to 3, or a sensor with a single channel, goes on to the combined label
    // below.
    const int ordinal = measurement.GetOrdinal();
    if (m_channels.size() > 1 && ordinal >= 1 && ordinal <= m_channels.size())
        return m_channels[ordinal - 1]->GetLabel();
    QString label;
    // The labels are joined from the left: for A, B and C, A is joined with B and the result with
    // C. Without datasheets there is no join text and only the first label remains. No channels
    // give an empty label.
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
    // The same choice of channel as in GetMeasurementChannelLabel, so flag and label describe the
    // same one; keep the two conditions alike. Where the label would combine several channels, no
    // single flag applies and the answer is false.
    if (m_channels.size() > 1 && ordinal >= 1 && ordinal <= m_channels.size())
        return m_channels[ordinal - 1]->GetQualifierFlag();
    if (m_channels.size() == 1)
        return m_channels.first()->GetQualifierFlag();
    return false;
}

// ---- sample period ----

double NorvaSensor::GetMinRatePeriod() const
{
    return m_rate.GetMinRatePeriod();
}

double NorvaSensor::GetMaxRatePeriod(bool adjusted, bool burst) const
{
    return m_rate.GetMaxRatePeriod(adjusted, burst);
}

QVector<Zuzer::ISensor*> NorvaSensor::GetRateLinkedSensors() const
{
    return m_interface ? m_interface->GetLinkedSensors(this) : QVector<Zuzer::ISensor*>();
}

int NorvaSensor::SetSamplePeriod(double seconds)
{
    return m_rate.SetSamplePeriod(seconds);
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
    return m_measurementSet.AddCustomTimer(name, announce);
}

// ---- whether the sensor may leave its place ----

bool NorvaSensor::QueryUse()
{
    if (m_queryBlocked)
        return false;
    // Stays false without a host, so a sensor working alone never gets leave to go.
    bool answer = false;
    if (INorvaSensorHost* host = GetSensorHost()) {
        answer = host->QuerySensorInUse(this);
        if (answer && IsDigitalAdapterSensor()) {
            // The adapter keeps a sensor whose port still carries sensors.
            auto* adapter = dynamic_cast<INorvaDigitalAdapter*>(host->GetDigitalAdapterInterface(false));
            if (adapter && adapter->IndexOfSensor(this) >= 0) {
                for (Zuzer::IInterfaceChannel* channel : adapter->GetAdapterChannels(this)) {
                    auto* own = dynamic_cast<NorvaInterfaceChannel*>(channel);
                    // One port channel that carries a sensor, or has a detected ID other than 0,
                    // is enough to refuse. This can only turn the host's yes into a no.
                    if (own && (own->GetSensor() || own->GetDetectedSensorId() != 0))
                        answer = false;
                }
            }
        }
    }
    // The host has already been asked by now, so its listeners see the query even for a timer that
    // is refused here. A timer without channels is refused too.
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
    // Sensors without the alias profile need the interface, its family and the group together; a
    // sensor not yet attached fails here before its channels are looked at.
    if (!m_interface || !m_interface->IsTrellisFamilyType() || !InGroup(kGroup6))
        return false;
    const NorvaInterfaceChannel* first = m_channels.isEmpty() ? nullptr : m_channels.first();
    // A sensor without channels fails as well, since there is no first channel to judge.
    return first && !first->IsQuartzClassicAnalogChannel();
}

// ---- the measurement set ----

void NorvaSensor::RefreshMeasurementSet()
{
    m_measurementSet.Refresh();
}

void NorvaSensor::UpdateMeasurementSet()
{
    m_measurementSet.Update();
}

bool NorvaSensor::SetMeasurementState(int id, bool shown, bool visible, bool announce, bool keep)
{
    return m_measurementSet.SetState(id, shown, visible, announce, keep);
}

void NorvaSensor::SetTimingConfiguration(int type, int mask)
{
    m_measurementSet.SetTimingConfiguration(type, mask);
}
