/*
 * Answers questions about one measurement's calibration and carries out changes to it. The numbers
 * themselves stay in the measurement's macro: either a polynomial set, found by GetSet, or two
 * points, found by GetTwoPoint, and both lookups give null until LoadDatasheet has built the
 * macro. A measurement with the Ysi flag takes another path, where setting a point or restoring
 * sends a command to the sensor. Adding, activating, renaming, removing or assigning a polynomial
 * calibration is reported through RaiseChanged to the sensor's host. The sensor slots of the set
 * travel to and from the sensor's memory as one block, in WritePolynomialCalsToSensor and
 * ReadPolynomialCalsFromSensor.
 */
#include "Hardware/NorvaMeasurementCalibration.h"

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Hardware/INorvaMeasurementSensor.h"
#include "Hardware/INorvaSensorDevice.h"
#include "Hardware/INorvaSensorHost.h"
#include "Hardware/Macros/NorvaMacroSimpleCal.h"
#include "Hardware/Macros/PolynomialCalibrationBlock.h"
#include "Hardware/NorvaMeasurement.h"
#include "HardwareInterfaces/PolynomialCalibrationChangedEventArgs.h"

#include <QDebug>

#include <cmath>

namespace {

using ChangeKind = Zuzer::PolynomialCalibrationChangedEventArgs;

// The interface group whose interfaces keep their sensors' calibrations.
constexpr int kCalibratingInterfaceGroup = 1;
// The commands of a Ysi-kind sensor: calibrate at 0 %, at 100 % (first or
// second point), and back to the factory calibration.
constexpr char kYsiZeroPoint = '1';
constexpr char kYsiFullPoint = '0';
constexpr char kYsiSecondFullPoint = '2';
// In ASCII this is the same value as kYsiFullPoint; the route tells them apart, since this one
// goes through ExecuteODOCmd and the point commands through WriteSensorMemory.
constexpr int kYsiRestoreCommand = 0x30;
// The sensor's measurement whose calibrations its block carries.
constexpr int kBlockMeasurementId = 1;

} // namespace

// The measurement holds this object as a member, so the reference cannot outlive its target. The
// measurement may still be under construction here, so it must not be asked for anything yet.
NorvaMeasurementCalibration::NorvaMeasurementCalibration(NorvaMeasurement& measurement)
    : m_measurement(measurement)
{
}

// Null covers two cases that callers treat alike: no macro yet, and a macro without polynomial
// calibrations. The pointer is fetched anew on each call and not kept.
PolynomialCalibrationSet* NorvaMeasurementCalibration::GetSet() const
{
    NorvaMeasurementMacro* macro = m_measurement.GetMacro();
    return macro ? macro->GetPolynomialCalibration() : nullptr;
}

// A dynamic_cast of a null pointer gives null, so a missing macro and a macro of another type need
// no separate tests.
NorvaMacroSimpleCal* NorvaMeasurementCalibration::GetTwoPoint() const
{
    return dynamic_cast<NorvaMacroSimpleCal*>(m_measurement.GetMacro());
}

// True also proves that the sensor and its device exist. SaveCalibrationToSensor and
// ClearCalibrationOnSensor rely on this and use both pointers without testing them again.
bool NorvaMeasurementCalibration::IsOnCalibratingInterface() const
{
    const INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    const INorvaSensorDevice* device = sensor ? sensor->GetSensorDevice() : nullptr;
    return device && m_measurement.GetDatasheetManager().IsInterfaceInGroup(device->GetInterfaceType(),
                                                                            kCalibratingInterfaceGroup);
}

// The returned function captures the datasheet manager and not this object, so it stays usable for
// as long as the manager lives.
PolynomialCalibrationSet::UnitConversion NorvaMeasurementCalibration::GetUnitConversion() const
{
    const DatasheetManager* datasheets = &m_measurement.GetDatasheetManager();
    return [datasheets](int from, int to, double& factor, double& offset) {
        return datasheets->GetUnitConversion(from, to, factor, offset);
    };
}

// What first and second mean depends on the kind. Added and MadeActive carry the calibration's id
// and the id that was active before; NameChanged and Removed carry the same id twice;
// AssignedToSensorSlot carries the source id, or -1 for emptying, and the slot. Without a host the
// report is dropped.
void NorvaMeasurementCalibration::RaiseChanged(int kind, int first, int second)
{
    if (INorvaSensorHost* host = m_measurement.GetSensorHost())
        host->ReportPolynomialCalibrationChanged(this, kind, first, second);
}

// ---- Queries ------------------------------------------------------------------------

int NorvaMeasurementCalibration::GetCalibrationType() const
{
    // The order of the tests decides: the two flags win over whatever macro the measurement has,
    // so a Ysi measurement with a two-point macro is still KindYsi.
    if (m_measurement.IsYsiCalibration())
        return KindYsi;
    if (m_measurement.IsConstantCalibration())
        return KindConstant;
    if (GetSet())
        return KindPolynomialSet;
    if (const NorvaMacroSimpleCal* twoPoint = GetTwoPoint())
        return twoPoint->IsFactory() ? KindTwoPointFactory : KindTwoPointUser;
    return KindNone;
}

int NorvaMeasurementCalibration::GetCalibrationPointMode() const
{
    if (m_measurement.IsYsiCalibration())
        return 3;
    const NorvaMacroSimpleCal* twoPoint = GetTwoPoint();
    if (!twoPoint || twoPoint->IsFactory())
        return 0;
    // Flags 1 and 3 together give mode 1, flag 1 alone gives 2, flag 3 alone gives 3, and neither
    // gives 0. A Ysi measurement has already been answered with 3, and a factory calibration with
    // 0, without reading the flags.
    const bool second = twoPoint->GetCalibrationFlag(1);
    const bool fourth = twoPoint->GetCalibrationFlag(3);
    if (second && fourth)
        return 1;
    if (second)
        return 2;
    return fourth ? 3 : 0;
}

bool NorvaMeasurementCalibration::GetPoint1(double& x, double& y) const
{
    // A Ysi measurement has no stored points to show, so it reports the fixed pairs (0, 0) here
    // and (100, 100) in GetPoint2, whatever was last sent to the sensor.
    if (m_measurement.IsYsiCalibration()) {
        x = 0.0;
        y = 0.0;
        return true;
    }
    const NorvaMacroSimpleCal* twoPoint = GetTwoPoint();
    if (!twoPoint)
        return false;
    // Parameters 0 to 3 of the two-point macro are the points in use, in the order x1, y1, x2, y2.
    // Parameters 4 to 7 are the default points in the same order, which lets
    // RestoreDefaultCalibration copy them with a fixed distance of 4.
    x = twoPoint->GetParameter(0);
    y = twoPoint->GetParameter(1);
    return true;
}

bool NorvaMeasurementCalibration::GetPoint2(double& x, double& y) const
{
    if (m_measurement.IsYsiCalibration()) {
        x = 100.0;
        y = 100.0;
        return true;
    }
    const NorvaMacroSimpleCal* twoPoint = GetTwoPoint();
    if (!twoPoint)
        return false;
    x = twoPoint->GetParameter(2);
    y = twoPoint->GetParameter(3);
    return true;
}

bool NorvaMeasurementCalibration::GetDefaultPoints(double& x1, double& y1, double& x2, double& y2) const
{
    const NorvaMacroSimpleCal* twoPoint = GetTwoPoint();
    if (!twoPoint)
        return false;
    x1 = twoPoint->GetParameter(4);
    y1 = twoPoint->GetParameter(5);
    x2 = twoPoint->GetParameter(6);
    y2 = twoPoint->GetParameter(7);
    return true;
}

bool NorvaMeasurementCalibration::CanSaveToSensor() const
{
    const INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    // This sensor type may save on an interface outside the calibrating group, because
    // SaveCalibrationToSensor writes its points as part of the polynomial block instead of leaving
    // the work to the interface.
    const bool pointsSensor = sensor && sensor->GetSensorId() == kPointsSensorType;
    if (!pointsSensor && !IsOnCalibratingInterface())
        return false;
    return GetTwoPoint() != nullptr;
}

double NorvaMeasurementCalibration::GetCalibratedValue()
{
    return m_measurement.GetCurrentValue();
}

Zuzer::IMeasurement* NorvaMeasurementCalibration::GetMeasurement()
{
    return &m_measurement;
}

QString NorvaMeasurementCalibration::GetUnitName(bool ofFirstInput) const
{
    const Zuzer::IMeasurement* measurement =
        ofFirstInput ? m_measurement.GetFirstInputMeasurement() : &m_measurement;
    if (!measurement)
        return NorvaMeasurement::GetNoUnitText();
    const int unit = measurement->GetUnitType();
    if (unit == NorvaMeasurement::kCustomUnit) {
        // The name of a custom unit is not read through the IMeasurement interface, so the
        // concrete class is needed. An input of another class yields an empty name.
        const auto* custom = dynamic_cast<const NorvaMeasurement*>(measurement);
        return custom ? custom->GetCustomUnitName() : QString();
    }
    // kNoUnit is a marker and not a unit number, so it must be caught before the lookup in the
    // datasheet resources.
    if (unit == NorvaMeasurement::kNoUnit)
        return NorvaMeasurement::GetNoUnitText();
    return m_measurement.GetDatasheetManager().GetResourceInfo().GetUnitName(unit);
}

int NorvaMeasurementCalibration::GetActivePolynomialCalID() const
{
    const PolynomialCalibrationSet* set = GetSet();
    return set ? set->GetActiveId() : 0;
}

bool NorvaMeasurementCalibration::GetUseRawValues() const
{
    const PolynomialCalibrationSet* set = GetSet();
    return set && set->GetUseRawValues();
}

int NorvaMeasurementCalibration::GetSensorSlotIDs(QVector<int>& ids) const
{
    // Without a set the caller's list is left as it was, not cleared, so the returned count has to
    // be checked before the list is used.
    if (!GetSet())
        return 0;
    ids.clear();
    // Slots are listed whether or not they hold a calibration; GetPolynomialCalName has a name for
    // the empty ones too.
    for (int slot = 0; slot < PolynomialCalibrationSet::kSensorSlotCount; ++slot)
        ids.append(slot);
    return ids.size();
}

int NorvaMeasurementCalibration::GetUserPolynomialCalIDs(QVector<int>& ids) const
{
    const PolynomialCalibrationSet* set = GetSet();
    if (!set)
        return 0;
    ids.clear();
    for (const auto& entry : set->GetCalibrations()) {
        // Ids below kSensorSlotCount are the sensor slots; ids from that number on belong to the
        // user's calibrations. The other methods split the ids the same way.
        if (entry.first >= PolynomialCalibrationSet::kSensorSlotCount)
            ids.append(entry.first);
    }
    return ids.size();
}

bool NorvaMeasurementCalibration::GetPolynomialCalName(int id, QString& name) const
{
    const PolynomialCalibrationSet* set = GetSet();
    if (!set)
        return false;
    if (const PolynomialCalibration* calibration = set->Find(id)) {
        name = calibration->name;
        return true;
    }
    // Only an empty sensor slot gets a made-up name; an unknown user id is a failure. With the
    // template "Cal %1", empty slot 0 is named "Cal 0".
    if (!PolynomialCalibrationSet::IsSensorSlot(id))
        return false;
    name = NorvaMeasurement::GetSensorSlotNameTemplate();
    name.replace(QLatin1String("%1"), QString::number(id));
    return true;
}

bool NorvaMeasurementCalibration::GetPolynomialCoefficients(int id, QVector<double>& coefficients) const
{
    const PolynomialCalibrationSet* set = GetSet();
    // An empty sensor slot fails here, and likewise for its units and date, although
    // GetPolynomialCalName accepts it.
    const PolynomialCalibration* calibration = set ? set->Find(id) : nullptr;
    if (!calibration)
        return false;
    coefficients = QVector<double>(calibration->coefficients.begin(), calibration->coefficients.end());
    return true;
}

bool NorvaMeasurementCalibration::GetPolynomialUnits(int id, int& independentUnit, int& dependentUnit) const
{
    const PolynomialCalibrationSet* set = GetSet();
    const PolynomialCalibration* calibration = set ? set->Find(id) : nullptr;
    if (!calibration)
        return false;
    independentUnit = calibration->independentUnit;
    dependentUnit = calibration->dependentUnit;
    return true;
}

bool NorvaMeasurementCalibration::GetPolynomialDateTime(int id, QDateTime& created) const
{
    const PolynomialCalibrationSet* set = GetSet();
    const PolynomialCalibration* calibration = set ? set->Find(id) : nullptr;
    if (!calibration)
        return false;
    created = calibration->created;
    return true;
}

// ---- Two points and the sensor's own calibration ----------------------------------------------

bool NorvaMeasurementCalibration::SendYsiCommand(char command)
{
    INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    INorvaSensorDevice* device = sensor ? sensor->GetSensorDevice() : nullptr;
    const int channel = sensor ? sensor->GetFirstChannelNumber() : -1;
    if (!device)
        return false;
    // The command's own result is the sensor's business.
    device->WriteSensorMemory(channel, QByteArray(1, command));
    // True says that a device was there to be given the command, not that the sensor carried it
    // out.
    return true;
}

bool NorvaMeasurementCalibration::SetPoint1(double x, double y)
{
    // For a Ysi measurement y alone picks the command and x is ignored. The comparison is exact: 0
    // sends '1', 100 sends '0', and a value such as 50 is refused.
    if (m_measurement.IsYsiCalibration()) {
        if (y == 0.0)
            return SendYsiCommand(kYsiZeroPoint);
        if (y == 100.0)
            return SendYsiCommand(kYsiFullPoint);
        return false;
    }
    NorvaMacroSimpleCal* twoPoint = GetTwoPoint();
    // The finite test has to come before the comparison below: a NaN is unequal to every number
    // and would pass it.
    if (!twoPoint || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // Two points with one raw value give no line: every value would be
    // infinite or no number, in the run and in its score.
    if (x == twoPoint->GetParameter(2)) {
        qDebug("Measurement %d: a first point at the second point's raw value %g is refused",
               m_measurement.GetID(), x);
        return false;
    }
    twoPoint->SetParameter(0, x);
    twoPoint->SetParameter(1, y);
    return true;
}

// Each point is checked against the other one as it stands now, so the order of the two calls can
// matter. With raw values 1 and 2 in use and 2 and 3 wanted, SetPoint1 with 2 is refused at first;
// calling SetPoint2 with 3 and then SetPoint1 with 2 works.
bool NorvaMeasurementCalibration::SetPoint2(double x, double y)
{
    if (m_measurement.IsYsiCalibration())
        return y == 100.0 && SendYsiCommand(kYsiSecondFullPoint);
    NorvaMacroSimpleCal* twoPoint = GetTwoPoint();
    if (!twoPoint || !std::isfinite(x) || !std::isfinite(y))
        return false;
    if (x == twoPoint->GetParameter(0)) {
        qDebug("Measurement %d: a second point at the first point's raw value %g is refused",
               m_measurement.GetID(), x);
        return false;
    }
    twoPoint->SetParameter(2, x);
    twoPoint->SetParameter(3, y);
    return true;
}

bool NorvaMeasurementCalibration::RestoreDefaultCalibration()
{
    INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    if (m_measurement.IsYsiCalibration()) {
        if (sensor)
            sensor->ExecuteODOCmd(kYsiRestoreCommand, nullptr, 0, nullptr);
        return false;
    }
    NorvaMacroSimpleCal* twoPoint = GetTwoPoint();
    if (!twoPoint)
        return false;
    // The parameters are copied directly. Going through SetPoint1 and SetPoint2 could stop at the
    // first step, for instance when the default first raw value equals the second raw value still
    // in use.
    for (int i = 0; i < 4; ++i)
        twoPoint->SetParameter(i, twoPoint->GetParameter(4 + i));
    // The macro already has its default points at this stage. On a calibrating interface the
    // result is that of the clear command; elsewhere nothing is sent and the result is true.
    return IsOnCalibratingInterface() ? ClearCalibrationOnSensor() : true;
}

bool NorvaMeasurementCalibration::SaveCalibrationToSensor()
{
    INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    if ((!sensor || sensor->GetSensorId() != kPointsSensorType) && GetTwoPoint()) {
        // This test also covers a missing sensor, which the condition above lets through, so the
        // pointer can be used below.
        if (!IsOnCalibratingInterface())
            return false;
        // An empty block: the interface gathers the sensor's calibrations itself.
        return sensor->GetSensorDevice()->WriteRawUserCalDataToSensor(sensor->GetFirstChannelNumber(),
                                                                      QByteArray());
    }
    // The block is written by one fixed measurement of the sensor, whichever measurement was asked
    // to save. This path serves the points sensor type and measurements without a two-point macro.
    NorvaMeasurement* carrier = sensor ? sensor->FindMeasurementById(kBlockMeasurementId) : nullptr;
    return carrier && carrier->WritePolynomialCalsToSensor();
}

bool NorvaMeasurementCalibration::ClearCalibrationOnSensor()
{
    INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    // Having nothing to clear counts as success, so a restore does not fail for lack of a channel.
    if (!sensor || !IsOnCalibratingInterface() || sensor->GetFirstChannelNumber() < 0)
        return true;
    return sensor->GetSensorDevice()->SendChannelCommand(sensor->GetFirstChannelNumber());
}

// ---- The polynomial corrections ---------------------------------------------------------------

bool NorvaMeasurementCalibration::SetUseRawValuesOn()
{
    PolynomialCalibrationSet* set = GetSet();
    if (!set)
        return false;
    // Switching raw values on or off raises no change event here, unlike the changes to the
    // calibrations below.
    set->SetUseRawValues(true);
    return true;
}

bool NorvaMeasurementCalibration::SetUseRawValuesOff()
{
    PolynomialCalibrationSet* set = GetSet();
    if (!set)
        return false;
    set->SetUseRawValues(false);
    return true;
}

int NorvaMeasurementCalibration::AddPolynomialCal(const QString& name, const QVector<double>& coefficients,
                                                  int independentUnit, int dependentUnit,
                                                  const QDateTime& created, bool makeActive, int requestedId)
{
    PolynomialCalibrationSet* set = GetSet();
    if (!set)
        return 0;
    PolynomialCalibration calibration;
    calibration.name = name;
    calibration.created = created;
    calibration.independentUnit = independentUnit;
    calibration.dependentUnit = dependentUnit;
    calibration.coefficients.assign(coefficients.begin(), coefficients.end());
    // Read before Insert and Activate, since the event has to name the calibration that was active
    // until now.
    const int activeBefore = set->GetActiveId();
    const int id = set->Insert(calibration, requestedId);
    // An id of 0 from Insert means it took nothing, so no event is raised.
    if (id == 0)
        return 0;
    if (makeActive)
        set->Activate(id, GetUnitConversion());
    // One Added event is raised even when the calibration was also made active; there is no
    // MadeActive event to follow.
    RaiseChanged(ChangeKind::Added, id, activeBefore);
    return id;
}

bool NorvaMeasurementCalibration::SetActivePolynomialCal(int id)
{
    PolynomialCalibrationSet* set = GetSet();
    if (!set)
        return false;
    const int activeBefore = set->GetActiveId();
    const bool activated = set->Activate(id, GetUnitConversion());
    RaiseChanged(ChangeKind::MadeActive, id, activeBefore);
    return activated;
}

bool NorvaMeasurementCalibration::SetPolynomialCalName(int id, const QString& name)
{
    PolynomialCalibrationSet* set = GetSet();
    PolynomialCalibration* calibration = set ? set->Find(id) : nullptr;
    if (!calibration)
        return false;
    // Find points into the set, so this changes the stored calibration itself. Nothing is sent to
    // the sensor here, and an empty sensor slot cannot be renamed because Find has no entry for
    // it.
    calibration->name = name;
    RaiseChanged(ChangeKind::NameChanged, id, id);
    return true;
}

bool NorvaMeasurementCalibration::RemovePolynomialCal(int id)
{
    PolynomialCalibrationSet* set = GetSet();
    // Sensor slots are refused here; they are emptied by AssignPolynomialCalToSensorSlot with id
    // -1, which also rewrites the sensor's block. An id that Remove does not accept raises no
    // event.
    if (!set || id < PolynomialCalibrationSet::kSensorSlotCount || !set->Remove(id))
        return false;
    RaiseChanged(ChangeKind::Removed, id, id);
    return true;
}

bool NorvaMeasurementCalibration::AssignPolynomialCalToSensorSlot(int id, int slot)
{
    PolynomialCalibrationSet* set = GetSet();
    const INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    // The source must be a user calibration, or -1 to empty the slot; copying from one sensor slot
    // to another is refused.
    if (!set || !(id >= PolynomialCalibrationSet::kSensorSlotCount || id == -1) ||
        !PolynomialCalibrationSet::IsSensorSlot(slot) || !sensor || !sensor->GetSensorDevice())
        return false;
    if (id == -1) {
        set->Remove(slot);
    } else {
        const PolynomialCalibration* calibration = set->Find(id);
        if (!calibration)
            return false;
        // Put receives a copy of its own, because the pointer leads into the very set that Put
        // changes. The user's calibration stays under its old id as well.
        set->Put(slot, PolynomialCalibration(*calibration));
    }
    // The set has changed and the event goes out before the sensor is written, so a failed write
    // returns false with the new assignment still in the set.
    RaiseChanged(ChangeKind::AssignedToSensorSlot, id, slot);
    return WritePolynomialCalsToSensor();
}

void NorvaMeasurementCalibration::SetMeasType(int type, const QString& customTypeName)
{
    m_measurement.SetMeasType(type, customTypeName);
}

void NorvaMeasurementCalibration::SetUnitType(int unitType)
{
    m_measurement.SetUnitType(unitType);
}

void NorvaMeasurementCalibration::SetCustomUnit(const QString& name)
{
    m_measurement.SetCustomUnit(name);
}

// ---- The sensor's block ----------------------------------------------------------------------

bool NorvaMeasurementCalibration::ReadPolynomialCalsFromSensor()
{
    PolynomialCalibrationSet* set = GetSet();
    INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    INorvaSensorDevice* device = sensor ? sensor->GetSensorDevice() : nullptr;
    const int channel = sensor ? sensor->GetFirstChannelNumber() : -1;
    if (!set || !device || channel < 0)
        return false;
    QByteArray block;
    if (!device->ReadRawUserCalDataFromSensor(channel, kUserCalibrationBlockSize, block))
        return false;
    // The length is checked before decoding even though the read reported success; a short block
    // leaves the set untouched.
    if (block.size() < kUserCalibrationBlockSize) {
        qDebug("Measurement %d: the sensor's calibration block came short (%d of %d bytes)",
               m_measurement.GetID(), int(block.size()), kUserCalibrationBlockSize);
        return false;
    }
    PolynomialCalibrationBlock::Slots sensorSlots;
    PolynomialCalibrationBlock::Points points{};
    // A block of another magic holds no calibrations of ours.
    if (!PolynomialCalibrationBlock::Decode(block, sensorSlots, points))
        return true;
    for (size_t k = 0; k < sensorSlots.size(); ++k) {
        // Slot ids start at 0, so the position in the block is also the id in the set. A slot that
        // is empty in the block leaves the set's entry as it is: reading merges and does not
        // replace.
        if (sensorSlots[k])
            set->Put(int(k), *sensorSlots[k]);
    }
    if (sensor->GetSensorId() == kPointsSensorType) {
        const NorvaMeasurement* pointsMeasurement = sensor->FindMeasurementById(kPointsMeasurementId);
        // The points belong to another measurement of the same sensor, not necessarily this one.
        // The measurement pointer is const, but GetMacro still hands out a macro that can be
        // changed.
        if (NorvaMeasurementMacro* macro = pointsMeasurement ? pointsMeasurement->GetMacro() : nullptr) {
            for (int i = 0; i < 4; ++i)
                macro->SetParameter(i, points[size_t(i)]);
        }
    }
    return true;
}

bool NorvaMeasurementCalibration::WritePolynomialCalsToSensor()
{
    const PolynomialCalibrationSet* set = GetSet();
    INorvaMeasurementSensor* sensor = m_measurement.GetSensorModel();
    INorvaSensorDevice* device = sensor ? sensor->GetSensorDevice() : nullptr;
    const int channel = sensor ? sensor->GetFirstChannelNumber() : -1;
    if (!set || !device || channel < 0)
        return false;
    PolynomialCalibrationBlock::Slots sensorSlots;
    // The block is built from the set alone, without reading the sensor first. A slot missing in
    // the set goes out as empty, even if the sensor still held a calibration there.
    for (size_t k = 0; k < sensorSlots.size(); ++k) {
        if (const PolynomialCalibration* calibration = set->Find(int(k)))
            sensorSlots[k] = *calibration;
    }
    // Left without a value for other sensor types, which tells Encode that there are no points;
    // four zeros would be points. The order of parameters 0 to 3 must match the one
    // ReadPolynomialCalsFromSensor uses to put them back.
    std::optional<PolynomialCalibrationBlock::Points> points;
    if (sensor->GetSensorId() == kPointsSensorType) {
        const NorvaMeasurement* pointsMeasurement = sensor->FindMeasurementById(kPointsMeasurementId);
        if (const NorvaMeasurementMacro* macro = pointsMeasurement ? pointsMeasurement->GetMacro() : nullptr)
            points = PolynomialCalibrationBlock::Points{macro->GetParameter(0), macro->GetParameter(1),
                                                        macro->GetParameter(2), macro->GetParameter(3)};
    }
    return device->WriteRawUserCalDataToSensor(channel,
                                               PolynomialCalibrationBlock::Encode(sensorSlots, points));
}
