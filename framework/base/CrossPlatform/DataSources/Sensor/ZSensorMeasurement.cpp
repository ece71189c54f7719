/*
 * Ties a data column to one measurement of a live sensor and steers its recordings. Attaching
 * copies names, units, display range and number format from the hardware object into the column,
 * so these still answer after a detach. A run starts in BeginRecording, which makes a data set and
 * joins it to the bound stream; SetRecordingState then places its start, and ClearRecordingState
 * lets go of it. The hardware and stream pointers are borrowed, and become null again on detach.
 * Saving and loading add the channel label, the format flags and the link to a real column to what
 * the base class stores.
 */
#include "DataSources/Sensor/ZSensorMeasurement.h"

#include "DataStore/Contracts/ZNameChangedEventArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "HardwareInterfaces/IDataStreamProvider.h"
#include "HardwareInterfaces/IMeasurement.h"
#include "HardwareInterfaces/ISensor.h"

#include <QDomElement>
#include <cfloat>
#include <cmath>

namespace {

// One value shared by all columns of the process. It starts at -1, which leaves each measurement
// its own default unit.
int& UnitSystem()
{
    static int system = -1;
    return system;
}

// A run asked for with this group keeps it; for a run with another group the column's own data
// group is used instead.
constexpr int32_t UnsavedGroup = 0x600;

// The two name patterns: the plain one, and the one of symbols.
QString Decorated(const QString& text, const QString& second, bool symbolForm)
{
    // An unbound or virtual column may have an empty label, and then the name must come back
    // without any joining text.
    if (second.isEmpty())
        return text;
    return symbolForm ? JoinNameAndUnit(text, second, false) : FormatValueWithUnit(text, second, false);
}

} // namespace

ZSensorMeasurement::ZSensorMeasurement() : Joined(QUuid())
{
    SetDataGroup(0xFFF);
}

ZSensorMeasurement::ZSensorMeasurement(const QUuid& euid) : Joined(euid)
{
    SetDataGroup(1);
}

ZSensorMeasurement::ZSensorMeasurement(const QUuid& euid, const QUuid& realMeasurementId)
    : Joined(euid), m_realSensorMeasurementId(realMeasurementId)
{
    SetDataGroup(1);
}

ZSensorMeasurement::~ZSensorMeasurement()
{
    // The handlers must leave the hardware before this object dies, or a later event would call
    // into freed memory. Detaching first also frees a recording data set from the stream while the
    // members are still there.
    DetachHardwareMeasurement();
    AnnounceDestruction();
}

void ZSensorMeasurement::Register()
{
    // One creator serves three cases. Loading gives a column without an id, to be filled by Load.
    // A first setting that converts to a non-null id gives a virtual column of that measurement.
    // With no settings, or a first one that converts to a null id, the result is an ordinary
    // column.
    ZDataSourceFactory::Register(
        1000, [](const ZDataSourceFactory::Args& args) -> std::unique_ptr<ZData::IDataSource> {
            if (args.forLoading)
                return std::make_unique<ZSensorMeasurement>();
            if (!args.settings.isEmpty() && !args.settings.at(0).toUuid().isNull())
                return std::make_unique<ZSensorMeasurement>(args.euid, args.settings.at(0).toUuid());
            return std::make_unique<ZSensorMeasurement>(args.euid);
        });
}

void ZSensorMeasurement::SetUnitSystem(int system)
{
    // Read when a measurement is attached, so columns already bound keep the default unit they
    // have.
    UnitSystem() = system;
}

int ZSensorMeasurement::GetUnitSystem()
{
    return UnitSystem();
}

double ZSensorMeasurement::SnapToPeriod(double t, double p)
{
    // A zero period would divide by zero, and infinities or NaN have no grid point, so the time
    // comes back as it is. Otherwise the nearest multiple is taken: with p = 0.1, t = 0.26 gives
    // floor(2.6 + 0.5) = 3, so 0.3, and t = -0.26 gives floor(-2.6 + 0.5) = -3, so -0.3.
    if (p == 0.0 || !std::isfinite(t) || !std::isfinite(p))
        return t;
    // Rounded in signed arithmetic: a negative time (a trigger before the
    // start) lands on its own grid point rather than on garbage.
    return std::floor(t / p + 0.5) * p;
}

// ---- binding --------------------------------------------------------------------------

bool ZSensorMeasurement::AttachHardwareMeasurement(Zuzer::IMeasurement* measurement)
{
    // A bound column refuses a second measurement and must be detached first; otherwise the first
    // one would keep handlers that nobody removes.
    if (!measurement || m_hardware)
        return false;
    const int system = UnitSystem();
    m_hardware = measurement;
    Zuzer::ISensor* sensor = measurement->GetSensor();
    // Kept apart from the pointer so that GetSensorEUID can still name the sensor after it is
    // unplugged.
    if (sensor)
        m_sensorEuid = sensor->GetEUID();
    StoreBaseUnit(measurement->GetUnitType());
    // Unit type 0 also switches off the display of units; other types leave that setting alone.
    if (measurement->GetUnitType() == 0)
        ZDataSource::SetShowUnits(false);
    ZData::UnitType defaultUnit = measurement->GetDefaultUnit();
    // The measurement's own default stands when the system is -1 or there is no sensor. Otherwise
    // the registry chooses by sensor and measurement id: 0 asks for the default unit, and any
    // other value for the US one.
    if (system != -1 && sensor)
        defaultUnit = system == 0 ? ZUnitRegistry::SensorDefaultUnit(sensor->GetSensorId(),
                                                                     measurement->GetID(), defaultUnit)
                                  : ZUnitRegistry::SensorUSDefaultUnit(sensor->GetSensorId(),
                                                                       measurement->GetID(), defaultUnit);
    StoreDefaultUnit(defaultUnit);
    StoreGenericType(measurement->GetMeasType());
    // A real column takes names from the hardware one by one, and just where its own is empty, so
    // a loaded long name survives while a missing symbol is still filled in. A virtual column
    // keeps its own names, is made visible whatever the hardware says, and carries no channel
    // label.
    if (m_realSensorMeasurementId.isNull()) {
        if (ZDataSource::GetLongName().isEmpty()) {
            SetMeasurementName(measurement->GetName());
            StoreLongName(measurement->GetName());
        }
        if (ZDataSource::GetShortName().isEmpty())
            StoreShortName(measurement->GetShortName());
        if (ZDataSource::GetSymbolName().isEmpty())
            StoreSymbolName(measurement->GetSymbol());
        StoreVisible(measurement->IsVisible());
        m_channelIdName = measurement->GetChannelLabel();
    } else {
        StoreVisible(true);
        m_channelIdName.clear();
    }
    ZDataSource::SetDefaultMinimumDisplayValue(measurement->GetTypicalMin());
    ZDataSource::SetDefaultMaximumDisplayValue(measurement->GetTypicalMax());
    ZDataSource::SetUsePreferredColor(measurement->HasPreferredColor());
    ZDataSource::SetPreferredColor(
        measurement->HasPreferredColor() ? quint32(measurement->GetPreferredColor()) : ZDataSource::NoColor);
    // Needs m_hardware to be set already; without it the call would take the base class's defaults
    // rather than the accuracy and format of this measurement.
    ResetDisplayDefaults();
    // Each handler added from here on has its matching removal in DetachHardwareMeasurement. Keep
    // the two lists in step when adding another.
    measurement->PreferredColorChanged.AddHandler(
        MakeDelegate(this, &ZSensorMeasurement::OnHardwarePreferredColorChanged));
    measurement->NumFmtDigitsCountChanged.AddHandler(
        MakeDelegate(this, &ZSensorMeasurement::OnHardwareDigitsCountChanged));
    // A measurement may have no stream, so the pointer can stay null while the column is bound.
    m_stream = measurement->GetDataStreamProvider();
    if (m_stream)
        m_stream->Destroying.AddHandler(MakeDelegate(this, &ZSensorMeasurement::OnStreamDestroying));
    // Runs read from a document before the sensor was bound get its range.
    MarkRecordedRuns(true);
    return true;
}

// Undoes the attachment and does nothing on an unbound column, so it may be called twice. The
// measurement must still be alive here, because the handlers are taken off it. Names, units and
// formats stay as they were stored.
void ZSensorMeasurement::DetachHardwareMeasurement()
{
    if (!m_hardware)
        return;
    m_hardware->PreferredColorChanged.RemoveHandler(
        MakeDelegate(this, &ZSensorMeasurement::OnHardwarePreferredColorChanged));
    m_hardware->NumFmtDigitsCountChanged.RemoveHandler(
        MakeDelegate(this, &ZSensorMeasurement::OnHardwareDigitsCountChanged));
    // When the stream has announced its end, OnStreamDestroying has already cleared this pointer,
    // and the dying stream is not touched again.
    if (m_stream)
        m_stream->Destroying.RemoveHandler(MakeDelegate(this, &ZSensorMeasurement::OnStreamDestroying));
    // A data set still recording lets go of the stream that leaves with the
    // hardware; its samples stay.
    if (ZDataSet* dataSet = GetRecordingDataSet())
        dataSet->DetachStream();
    m_stream = nullptr;
    m_hardware = nullptr;
}

void ZSensorMeasurement::OnStreamDestroying(Zuzer::IDataStreamProvider& stream)
{
    // Forgets the stream but leaves the measurement bound. A data set started after this gets a
    // null stream instead of a dangling pointer.
    if (&stream == m_stream)
        m_stream = nullptr;
}

bool ZSensorMeasurement::AttachHardwareOf(ZData::ISensorMeasurement& real)
{
    if (m_hardware || !real.GetHardwareMeasurement())
        return false;
    // Both columns then point to the same measurement, and each adds its own handlers, so each has
    // to be detached by itself.
    return AttachHardwareMeasurement(real.GetHardwareMeasurement());
}

Zuzer::ISensor* ZSensorMeasurement::GetSensor() const
{
    return m_hardware ? m_hardware->GetSensor() : nullptr;
}

QUuid ZSensorMeasurement::GetSensorEUID() const
{
    Zuzer::ISensor* sensor = GetSensor();
    return sensor ? sensor->GetEUID() : m_sensorEuid;
}

bool ZSensorMeasurement::IsConfigurable() const
{
    Zuzer::ISensor* sensor = GetSensor();
    // GetSensor gives null for an unbound column, so a non-null sensor proves that m_hardware is
    // set. That is why it is read here, in GetSensorState and in IsTakingPart without a test of
    // its own.
    return sensor && sensor->GetSensorId() == ConfigurableSensorId &&
           m_hardware->GetID() == ConfigurableMeasurementId;
}

bool ZSensorMeasurement::GetSensorState() const
{
    Zuzer::ISensor* sensor = GetSensor();
    return sensor && sensor->IsReady() && sensor->IsActive() && m_hardware->IsAvailable() &&
           m_hardware->IsUsable();
}

bool ZSensorMeasurement::GetMeasurementOption() const
{
    return m_hardware && m_hardware->IsDefaultMeas();
}

void ZSensorMeasurement::RaiseSensorMeasurementEvent()
{
    Zuzer::ISensor* sensor = GetSensor();
    // One of the two events is raised, chosen by whether the sensor is ready; an unbound column
    // counts as not ready. Without listeners the arguments are not even built.
    auto& event = sensor && sensor->IsReady() ? SensorConditionEvent : SensorNoConditionEvent;
    if (event.GetHandlerCount() == 0)
        return;
    ZData::ZSensorMeasurementEventArgs args(*this);
    event.Raise(*this, args);
}

void ZSensorMeasurement::CollectRunIds(QList<QUuid>& runIds) const
{
    // The list may already hold ids from other columns. A run they share is kept once, in the
    // place where it was first met.
    for (const QUuid& id : ListDataSetIDs(1)) {
        if (!runIds.contains(id))
            runIds.append(id);
    }
}

void ZSensorMeasurement::RegisterObject(QObject* object, bool registered)
{
    // Registering an object twice keeps one entry, so a single call with false is enough to take
    // it out.
    if (registered && !m_registeredObjects.contains(object))
        m_registeredObjects.append(object);
    else if (!registered)
        m_registeredObjects.removeAll(object);
}

void ZSensorMeasurement::OnHardwarePreferredColorChanged(
    Zuzer::IMeasurement& sender, Zuzer::MeasurementPreferredColorChangedEventArgs& args)
{
    if (&sender != m_hardware || GetUsePreferredColor())
        return;
    SetUsePreferredColor(args.GetNewHasColor());
    SetPreferredColor(quint32(args.GetNewColor()));
}

void ZSensorMeasurement::OnHardwareDigitsCountChanged(
    Zuzer::IMeasurement& sender, Zuzer::MeasurementNumFmtDigitsCountChangedEventArgs& args)
{
    // A format mode or digit count that the user has chosen wins over what the hardware reports
    // later.
    if (&sender != m_hardware || m_userChangedOutputFormatMode || m_userChangedDigitsCount)
        return;
    ZNumberFormatter formatter = GetNumberFormatter();
    formatter.SetDigits(args.GetDigitCount());
    // Stored directly, because SetNumberFormatter would take the new digit count for a change by
    // the user and block the next update from the hardware.
    StoreNumberFormatter(formatter);
}

// ---- names and display ---------------------------------------------------------------

QString ZSensorMeasurement::GetDisplayLongName() const
{
    // The hardware's channel flag picks the symbol pattern for the long name. The short name uses
    // the plain pattern in every case, and the symbol name has its own switch.
    if (m_showChannelIdName)
        return Decorated(GetLongName(), m_channelIdName, m_hardware && m_hardware->GetChannelFlag());
    return GetLongName();
}

QString ZSensorMeasurement::GetDisplayShortName() const
{
    return m_showChannelIdName ? Decorated(GetShortName(), m_channelIdName, false) : GetShortName();
}

QString ZSensorMeasurement::GetDisplaySymbolName() const
{
    return m_showChannelIdInSymbol ? Decorated(GetSymbolName(), m_channelIdName, true) : GetSymbolName();
}

QString ZSensorMeasurement::GetDisplayName(int32_t convention, int32_t flags) const
{
    // The symbol is held back from the base class so that it lands after the channel label: first
    // the name, then the label, then the symbol.
    QString name = ZDataMeasurement::GetDisplayName(convention, flags & ~ZData::IDataSource::WithSymbol);
    // The caller's flag decides about the label here, not m_showChannelIdName.
    if (flags & 0x01) {
        const bool symbolForm = convention == ZData::NamingConventionID::SymbolName ||
                                (m_hardware && m_hardware->GetChannelFlag());
        name = Decorated(name, m_channelIdName, symbolForm);
    }
    // Under the symbol convention the name is the symbol already, and adding it would show it
    // twice.
    if ((flags & ZData::IDataSource::WithSymbol) && convention != ZData::NamingConventionID::SymbolName &&
        !GetSymbolName().isEmpty())
        name = JoinNameAndUnit(name, GetSymbolName(), false);
    return name;
}

void ZSensorMeasurement::SetChannelIDName(const QString& name)
{
    // Setting the same label again raises no event, which spares listeners a needless refresh.
    if (m_channelIdName == name)
        return;
    m_channelIdName = name;
    RaiseDataSourceChanged();
}

void ZSensorMeasurement::SetShowChannelIDName(bool show)
{
    if (m_showChannelIdName == show)
        return;
    m_showChannelIdName = show;
    RaiseDataSourceChanged();
}

void ZSensorMeasurement::SetShowChannelIDInSymbol(bool show)
{
    if (m_showChannelIdInSymbol == show)
        return;
    // The old name has to be read before the switch changes, since the event carries both the old
    // and the new form.
    const QString before = GetDisplaySymbolName();
    m_showChannelIdInSymbol = show;
    ZData::ZNameChangedEventArgs args(before, GetDisplaySymbolName(), ZData::NamingConventionID::SymbolName);
    RaiseNameChanged(args);
}

bool ZSensorMeasurement::IsLongName(const QString& name) const
{
    // While the label is shown, both the decorated and the plain name match; otherwise just the
    // plain one does.
    return m_showChannelIdName && name == GetDisplayLongName() ? true : name == GetLongName();
}

bool ZSensorMeasurement::IsShortName(const QString& name) const
{
    return m_showChannelIdName && name == GetDisplayShortName() ? true : name == GetShortName();
}

bool ZSensorMeasurement::IsSymbolName(const QString& name) const
{
    return m_showChannelIdName && name == GetDisplaySymbolName() ? true : name == GetSymbolName();
}

bool ZSensorMeasurement::GetNameSource(bool& useStoredNames) const
{
    Zuzer::ISensor* sensor = GetSensor();
    // Set whatever the method returns, so a caller can get false together with a request to use
    // the stored names.
    useStoredNames = sensor && sensor->GetSensorId() == NamedColumnsSensorId;
    return sensor && sensor->IsPhotogateTimer();
}

double ZSensorMeasurement::GetPrecision() const
{
    return m_hardware ? m_hardware->GetPrecision() : 1e-8;
}

// Puts the display settings back to what the bound measurement prescribes; an unbound column
// leaves this to the base class. AttachHardwareMeasurement uses it too.
void ZSensorMeasurement::ResetDisplayDefaults()
{
    if (!m_hardware) {
        ZDataMeasurement::ResetDisplayDefaults();
        return;
    }
    StoreDefaultAccuracy(m_hardware->GetAccuracy());
    ZDataSource::SetDefaultMinimumDisplayValue(m_hardware->GetTypicalMin());
    ZDataSource::SetDefaultMaximumDisplayValue(m_hardware->GetTypicalMax());
    ZNumberFormatter formatter = GetNumberFormatter();
    const int mode = m_hardware->GetOutputFormatMode();
    // Modes 0, 2 and 3 are taken over and anything else falls back to 1, so a reported 7 becomes
    // 1. The formatter is then stored directly, which leaves the user-changed flags alone.
    formatter.SetOutputFormatMode(mode == 0 || mode == 2 || mode == 3 ? mode : 1);
    StoreNumberFormatter(formatter);
    // The limits of both kinds are zeroed and their tokens emptied, so that no accuracy set
    // earlier outlives the reset.
    ZDataSource::SetMinAccuracy(0.0, 1);
    ZDataSource::SetMaxAccuracy(0.0, 1);
    ZDataSource::SetMinAccuracy(0.0, 2);
    ZDataSource::SetMaxAccuracy(0.0, 2);
    ZDataSource::SetAccuracyType(0);
    ZDataSource::SetMinAccuracyToken(ZDataToken());
    ZDataSource::SetMaxAccuracyToken(ZDataToken());
}

// ---- units of the configurable measurement ------------------------------------------------

void ZSensorMeasurement::SetCustomGenericTypeString(const QString& text)
{
    // Here and in the three unit setters that follow, a call is dropped without an error unless
    // the configurable measurement is bound. An unbound column has no sensor to check, so it drops
    // the call as well.
    if (IsConfigurable())
        ZDataMeasurement::SetCustomGenericTypeString(text);
}

void ZSensorMeasurement::SetCustomUnitString(const QString& text, int32_t flag)
{
    if (IsConfigurable())
        ZDataMeasurement::SetCustomUnitString(text, flag);
}

void ZSensorMeasurement::ChangeGenericTypeAndUnit(int32_t genericType, ZData::UnitType unit,
                                                  bool alsoDefaultUnit, int32_t flag)
{
    if (IsConfigurable())
        ZDataMeasurement::ChangeGenericTypeAndUnit(genericType, unit, alsoDefaultUnit, flag);
}

void ZSensorMeasurement::SetCustomGenericTypeAndUnit(int32_t genericType, const QString& unit, int32_t flag)
{
    if (IsConfigurable())
        ZDataMeasurement::SetCustomGenericTypeAndUnit(genericType, unit, flag);
}

void ZSensorMeasurement::SetNumberFormatter(const ZNumberFormatter& formatter)
{
    // The old formatter must be read before the new one is stored, or no difference could be
    // found. If mode and digits both change, just the mode flag is set; either flag is enough to
    // stop OnHardwareDigitsCountChanged.
    const ZNumberFormatter current = GetNumberFormatter();
    if (formatter.GetOutputFormatMode() != current.GetOutputFormatMode())
        m_userChangedOutputFormatMode = true;
    else if (formatter.GetDigits() != current.GetDigits())
        m_userChangedDigitsCount = true;
    ZDataMeasurement::SetNumberFormatter(formatter);
}

// ---- answers from the hardware --------------------------------------------------------------

ZData::DataError ZSensorMeasurement::GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const
{
    // Without hardware both output values are left untouched, so callers must look at the returned
    // error first.
    if (!m_hardware)
        return ZData::DataError::NoDataConnection;
    minimum = ZDataValue(m_hardware->GetMinimum());
    maximum = ZDataValue(m_hardware->GetMaximum());
    return ZData::DataError::NoError;
}

int32_t ZSensorMeasurement::GetValueType() const
{
    return m_hardware ? m_hardware->GetIndependentKind() : 0;
}

bool ZSensorMeasurement::IsHardwareReady() const
{
    // Recording state 2 counts as not ready even with hardware bound, and GetHardwareRate answers
    // 0 in that state too. BeginRecording, SetRecordingDataSet and SetRecordingState do nothing
    // while this is false.
    return GetRecordingState() != 2 && m_hardware && m_hardware->HasUniformTiming();
}

bool ZSensorMeasurement::IsTakingPart() const
{
    return ZDataMeasurement::IsTakingPart() && GetSensorState() && m_hardware->IsSwitchedOn();
}

double ZSensorMeasurement::GetHardwareRate() const
{
    return GetRecordingState() == 2 || !m_hardware ? 0.0 : m_hardware->GetSamplePeriod();
}

int32_t ZSensorMeasurement::GetDataSetValueType(const QUuid& dataSetId) const
{
    ZDataSet* dataSet = GetDataSet(dataSetId);
    if (!dataSet)
        return 0;
    // Sampling mode 2 overrides the type of the independent variable. A data set that is not found
    // gives 0.
    return dataSet->GetSamplingMode() == 2 ? 2 : dataSet->GetIndependentVariableType();
}

double ZSensorMeasurement::GetResolution() const
{
    // An unbound column falls back to the accuracy stored at the last reset or load.
    return m_hardware ? m_hardware->GetEpsilon() : GetDefaultAccuracy();
}

bool ZSensorMeasurement::GetHardwareFlag(const QUuid&) const
{
    return m_hardware && m_hardware->HasUniformTiming();
}

bool ZSensorMeasurement::IsSensorless() const
{
    Zuzer::ISensor* sensor = GetSensor();
    return sensor && !sensor->IsPhotogateTimer();
}

// ---- recording --------------------------------------------------------------------------------

bool ZSensorMeasurement::FixedPeriod() const
{
    // Depends on the current recording state, so that state has to be in place before storage is
    // created.
    const int32_t state = GetRecordingState();
    return (state == 1 || state == 3 || state == 4) && m_hardware && m_hardware->HasUniformTiming();
}

ZDataSet* ZSensorMeasurement::CreateRecordingDataSet(const QUuid& dataSetId, int32_t dataGroup,
                                                     int32_t dataGroupNumber)
{
    if (!m_hardware)
        return nullptr;
    std::unique_ptr<IDataStorage> independent;
    std::unique_ptr<IDataStorage> dependent;
    // Read once, so that the storage and the data set built on it agree on the type.
    const int32_t type = m_hardware->GetIndependentKind();
    CreateDataSetStorage(type, independent, dependent, m_hardware->GetSamplePeriod(), FixedPeriod());
    if (!independent || !dependent)
        return nullptr;
    auto dataSet = std::make_unique<ZDataSet>(dataSetId, uint32_t(dataGroupNumber), dataGroup, true, type,
                                              std::move(independent), std::move(dependent), this);
    MarkRecorded(*dataSet);
    // The address is taken before ownership moves into the column. If AddDataSet refuses the data
    // set, null is returned and the pointer is not used.
    ZDataSet* raw = dataSet.get();
    return AddDataSet(std::move(dataSet)) ? raw : nullptr;
}

void ZSensorMeasurement::MarkRecorded(ZDataSet& dataSet) const
{
    // The range is a width, not a pair of limits: a measurement from -50 to 150 gives 200.
    dataSet.SetRawData(true);
    // SetFixedRange takes no span that is not a positive finite number.
    if (m_hardware)
        dataSet.SetFixedRange(m_hardware->GetMaximum() - m_hardware->GetMinimum());
}

void ZSensorMeasurement::MarkRecordedRuns(bool onlyWithoutRange)
{
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::OrdinaryDataSets)) {
        ZDataSet* dataSet = GetDataSet(id);
        // Attaching passes true, so a run that has a range keeps it; Load passes false and marks
        // every ordinary run again.
        if (dataSet && !(onlyWithoutRange && dataSet->HasFixedRange()))
            MarkRecorded(*dataSet);
    }
}

// Starts a new run and returns the recording state it was given, or 0 when the hardware is not
// ready or no data set could be made.
int32_t ZSensorMeasurement::BeginRecording(const QUuid& dataSetId, int32_t dataGroup, int32_t dataGroupNumber,
                                           int32_t recordingState, double startTime, bool startSet,
                                           double stopValue, bool collecting)
{
    if (!IsHardwareReady())
        return 0;
    ZDataMeasurement::BeginRecording(dataSetId, dataGroup, dataGroupNumber, recordingState, startTime,
                                     startSet, stopValue, collecting);
    const int32_t group = dataGroup == UnsavedGroup ? UnsavedGroup : GetDataGroup();
    ZDataSet* dataSet = CreateRecordingDataSet(dataSetId, group, dataGroupNumber);
    if (!dataSet)
        return 0;
    // The column owns the data set; this pointer just marks the one being recorded until
    // ClearRecordingState resets it.
    SetRecordingDataSetPointer(dataSet);
    // The stream may be null here if it was destroyed while the measurement stayed bound.
    dataSet->AttachStream(m_stream);
    if (collecting)
        dataSet->SetLive(true);
    else
        dataSet->SetGrowing(true);
    // Both flags are cleared before the stop value is looked at, because a stop value raises the
    // first one again. In the other order that mark would be lost.
    SetDataChangedFlag(false);
    SetDataSetChangedFlag(false);
    // Zero means no stop value here, whereas SetRecordingState uses DBL_MAX for that and accepts
    // zero as a real stop.
    if (stopValue != 0.0) {
        dataSet->SetStopValue(stopValue);
        SetDataChangedFlag(true);
    }
    if (SamplesFlow(recordingState) && !GetDataMeasNeverPreviews())
        dataSet->SetProvisionalStream(true);
    return recordingState;
}

// Goes on recording into a data set that exists already, instead of making a new one as
// BeginRecording does.
void ZSensorMeasurement::SetRecordingDataSet(const QUuid& dataSetId, int32_t recordingState)
{
    if (!IsHardwareReady())
        return;
    ZDataMeasurement::SetRecordingDataSet(dataSetId, recordingState);
    ZDataSet* dataSet = GetRecordingDataSet();
    if (!dataSet)
        return;
    // If samples are present and the data is not framed, the new ones go into a segment of their
    // own rather than running on from the old. An empty data set needs no new segment.
    if (!GetDataMeasExpectsFramedData() && dataSet->GetDataCount() > 0) {
        std::unique_ptr<IDataStorage> independent;
        std::unique_ptr<IDataStorage> dependent;
        // The type comes from the data set, not from the hardware, so the new segment matches
        // those already in it.
        CreateDataSetStorage(dataSet->GetIndependentVariableType(), independent, dependent,
                             m_hardware->GetSamplePeriod(), FixedPeriod());
        // Takes the dependent storage first, the reverse of the order in CreateDataSetStorage.
        if (independent && dependent)
            dataSet->StartNewSegment(std::move(dependent), std::move(independent));
    }
    dataSet->AttachStream(m_stream);
    dataSet->SetLive(true);
    if (recordingState == 2 && !GetDataMeasNeverPreviews())
        dataSet->SetProvisionalStream(true);
}

void ZSensorMeasurement::SetRecordingState(double time, double value, int32_t recordingState,
                                           double stopValue)
{
    if (!IsHardwareReady())
        return;
    SetRecordingStateValue(recordingState);
    // Raised around the changes to the data set and lowered at the end, also when there is no data
    // set to change.
    SetRecordingFlag(true);
    if (ZDataSet* dataSet = GetRecordingDataSet()) {
        const double period = m_hardware->GetSamplePeriod();
        // The start is moved onto the sample grid, so a trigger that falls between two samples
        // begins at the nearest one. A period of 0 leaves the time as given.
        dataSet->StartAtValue(SnapToPeriod(time, period), value);
        if (stopValue != DBL_MAX) {
            dataSet->SetStopValue(stopValue);
            SetDataChangedFlag(true);
        }
    }
    SetRecordingFlag(false);
}

int32_t ZSensorMeasurement::SetRecordingValue(int32_t index, const ZDataValue& value)
{
    if (GetRecordingState() != 2)
        return ZData::ToCode(ZData::DataError::InvalidOperation);
    ZDataSet* dataSet = GetRecordingDataSet();
    if (!dataSet)
        return ZData::ToCode(ZData::DataError::UnitializedStorage);
    // Tested before the cast below, where -1 would turn into 4294967295.
    if (index < 0)
        return ZData::ToCode(ZData::DataError::InvalidIndex);
    return ZData::ToCode(dataSet->WriteBlock(uint32_t(index), {}, {value}, false, true));
}

void ZSensorMeasurement::ClearRecordingState(double stopValue)
{
    // An active preview keeps its data set and its stream; nothing is ended.
    if (IsPreviewActive())
        return;
    if (ZDataSet* dataSet = GetRecordingDataSet()) {
        // Worked out from the state of the run that is ending, which is why the base class clears
        // its own state last.
        SetRecordingFlag(SamplesFlow(GetRecordingState()));
        dataSet->SetLive(false);
        dataSet->SetGrowing(false);
        // The stream goes before the empty segments are dropped, so that the trimming works on a
        // data set that no longer receives samples.
        dataSet->DetachStream();
        dataSet->DropTrailingEmptySegments();
        dataSet->SetStopValue(stopValue);
        // The run is no longer the recording one, but its data set and samples stay in the column.
        SetRecordingDataSetPointer(nullptr);
        SetRecordingFlag(false);
    }
    ZDataMeasurement::ClearRecordingState(stopValue);
}

void ZSensorMeasurement::UpdateRecordingState(const QUuid& dataSetId, int32_t dataGroup,
                                              int32_t dataGroupNumber, int32_t recordingState)
{
    // Without a bound measurement there is nothing to make the data set from.
    if (!m_hardware)
        return;
    // Must come before CreateRecordingDataSet, which asks FixedPeriod, and that reads this state
    // to choose the storage.
    SetRecordingStateValue(recordingState);
    ZDataSet* dataSet = CreateRecordingDataSet(
        dataSetId, dataGroup == UnsavedGroup ? UnsavedGroup : GetDataGroup(), dataGroupNumber);
    if (!dataSet)
        return;
    SetRecordingDataSetPointer(dataSet);
    dataSet->SetLive(true);
    SetDataChangedFlag(false);
    SetDataSetChangedFlag(false);
    if (SamplesFlow(recordingState) && !GetDataMeasNeverPreviews())
        dataSet->SetProvisionalStream(true);
}

bool ZSensorMeasurement::GetPreviewFlag() const
{
    ZDataSet* dataSet = GetRecordingDataSet();
    return dataSet && dataSet->IsReplayActive();
}

void ZSensorMeasurement::SetPreviewFlag(bool flag)
{
    if (ZDataSet* dataSet = GetRecordingDataSet())
        dataSet->SetProvisionalStream(flag);
}

// ---- XML ------------------------------------------------------------------------------------

void ZSensorMeasurement::Save(QDomElement& element)
{
    ZDataMeasurement::Save(element);
    element.setAttribute(QStringLiteral("ChannelIDName"), m_channelIdName);
    WriteBoolAttribute(element, QStringLiteral("ShowChannelIDName"), m_showChannelIdName);
    WriteBoolAttribute(element, QStringLiteral("UserChangedOutputFormatMode"), m_userChangedOutputFormatMode);
    WriteBoolAttribute(element, QStringLiteral("UserChangedDigitsCount"), m_userChangedDigitsCount);
    // Which names the user changed is known only against a bound measurement.
    if (m_hardware) {
        // Compares the stored names, not the displayed ones, so a visible channel label does not
        // count as a change. An attribute is written just for a name that differs; its absence can
        // also mean that no hardware was bound.
        if (ZDataSource::GetLongName() != m_hardware->GetName())
            WriteBoolAttribute(element, QStringLiteral("LongNameDiffers"), true);
        if (ZDataSource::GetShortName() != m_hardware->GetShortName())
            WriteBoolAttribute(element, QStringLiteral("ShortNameDiffers"), true);
        if (ZDataSource::GetSymbolName() != m_hardware->GetSymbol())
            WriteBoolAttribute(element, QStringLiteral("SymbolNameDiffers"), true);
    }
    if (!m_realSensorMeasurementId.isNull())
        element.setAttribute(QStringLiteral("RealSensorMeasurementID"), m_realSensorMeasurementId.toString());
}

void ZSensorMeasurement::Load(const QDomElement& element)
{
    // Unit and type are noted before the base class reads the element and may replace them; both
    // are compared at the end.
    const ZData::UnitType baseUnit = GetBaseUnit();
    const int32_t genericType = GetGenericType();
    ZDataMeasurement::Load(element);
    // Has to follow the base class's load, so that it covers the runs read there. Without hardware
    // they get the raw mark but no range, which attaching adds later.
    MarkRecordedRuns(false);
    // A missing attribute reads as an empty string and so clears the label.
    SetChannelIDName(element.attribute(QStringLiteral("ChannelIDName")));
    ReadBoolAttribute(element, QStringLiteral("ShowChannelIDName"), m_showChannelIdName);
    // If the attribute is missing, the flag is derived from the hardware: a bound measurement with
    // mode 2 gives true, one with mode 1 or an unbound column gives false.
    if (!ReadBoolAttribute(element, QStringLiteral("UserChangedOutputFormatMode"),
                           m_userChangedOutputFormatMode))
        m_userChangedOutputFormatMode = m_hardware && m_hardware->GetOutputFormatMode() != 1;
    if (!ReadBoolAttribute(element, QStringLiteral("UserChangedDigitsCount"), m_userChangedDigitsCount))
        m_userChangedDigitsCount = false;
    if (element.hasAttribute(QStringLiteral("RealSensorMeasurementID"))) {
        const QUuid real(element.attribute(QStringLiteral("RealSensorMeasurementID")));
        // Text that is no valid id parses to a null one, and the link the column already has is
        // then kept.
        if (!real.isNull())
            m_realSensorMeasurementId = real;
    }
    // A real column that is not configurable gets back the type it had before loading: with 5
    // before and 9 in the element, it ends at 5. The check stands after the link is read, because
    // a virtual column keeps the loaded type.
    if (GetGenericType() != genericType && m_realSensorMeasurementId.isNull() && !IsConfigurable())
        StoreGenericType(genericType);
    // For the configurable measurement the loaded unit stands, so listeners are told of the step
    // from the earlier unit to the new one.
    if (IsConfigurable() && GetBaseUnit() != baseUnit) {
        ZData::ZUnitChangedEventArgs args(baseUnit, GetBaseUnit(), 0);
        RaiseBaseUnitChanged(args);
    }
}
