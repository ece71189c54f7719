/*
 * Keeps a clock column in one of two modes, chosen by m_tracksRuns. A column that tracks runs
 * hands BeginRecording and ClearRecordingState to ZClockTimerBase, whose ticks fill the data set;
 * one that does not ignores both calls and takes its data sets through AddTimerDataSet, numbered
 * by m_nextGroupNumber. Samples lie in pairs of interval storages made for the current period, so
 * a new period means a new pair for the data sets already held. With m_useFixedLengthDataSets a
 * pair is extended to its length when it is made, and again after a change of period.
 */
#include "DataSources/Timers/ZClockTimerMeasurement.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>
#include <cmath>

namespace {

constexpr int32_t kNaturalIndependentGroup = 7;
constexpr int32_t kUserEnteredGroup = 2;
// What the family answers for a clock without regularly spaced data.
constexpr double kNoPrecision = 1e-8;

} // namespace

ZClockTimerMeasurement::ZClockTimerMeasurement() : Joined(QUuid(), false) {}

ZClockTimerMeasurement::ZClockTimerMeasurement(const QUuid& euid, bool tracksRuns,
                                               bool useFixedLengthDataSets)
    : Joined(euid, false), m_tracksRuns(tracksRuns), m_useFixedLengthDataSets(useFixedLengthDataSets),
      m_nextGroupNumber(1)
{
    SetGenericTypeAndUnit(1, SecondsUnit, true, false, 0);
    SetDataGroup(kNaturalIndependentGroup);
    // The base version is enough: there is no data set yet whose storages would need the new
    // spacing.
    ZClockTimerBase::SetPeriod(0.1);
}

ZClockTimerMeasurement::~ZClockTimerMeasurement()
{
    // Called here, while the overrides and members of this class still exist; from a base
    // destructor virtual calls would no longer reach them.
    AnnounceDestruction();
}

void ZClockTimerMeasurement::Register()
{
    ZDataSourceFactory::Register(
        TypeCode, [](const ZDataSourceFactory::Args& args) -> std::unique_ptr<ZData::IDataSource> {
            // A source made for loading ignores the id and settings in args; Load sets the flags
            // and the group number.
            if (args.forLoading)
                return std::make_unique<ZClockTimerMeasurement>();
            // A setting left out counts as false.
            const bool tracksRuns = args.settings.size() > 0 && args.settings.at(0).toBool();
            const bool fixedLength = args.settings.size() > 1 && args.settings.at(1).toBool();
            return std::make_unique<ZClockTimerMeasurement>(args.euid, tracksRuns, fixedLength);
        });
}

int32_t ZClockTimerMeasurement::GetDataSetValueType(const QUuid& dataSetId) const
{
    const ZDataSet* dataSet = GetDataSet(dataSetId);
    return dataSet ? dataSet->GetIndependentVariableType() : 0;
}

double ZClockTimerMeasurement::GetPrecision() const
{
    // Without data sets the period answers, since it is the spacing AddTimerDataSet would use
    // next.
    if (CountDataSets(ZData::IDataMeasurement::AllDataSets) <= 0)
        return GetPeriod();
    // The finest regular spacing among the data sets.
    double precision = kNoPrecision;
    // Needed because the fallback 1e-8 is smaller than ordinary spacings and would win each
    // comparison. With 0.1 and 0.05 the first replaces 1e-8 unconditionally and the second is
    // smaller, so the result is 0.05.
    bool found = false;
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        ZDataSet* dataSet = GetDataSet(id);
        if (!dataSet || !dataSet->HasUniformIndependentSpacing())
            continue;
        const double spacing = dataSet->GetIndependentSpacing();
        if (spacing > 0.0 && (!found || spacing < precision)) {
            precision = spacing;
            found = true;
        }
    }
    return precision;
}

int32_t ZClockTimerMeasurement::BeginRecording(const QUuid& dataSetId, int32_t dataGroup,
                                               int32_t dataGroupNumber, int32_t recordingState,
                                               double startTime, bool startSet, double stopValue,
                                               bool collecting)
{
    if (!m_tracksRuns)
        return recordingState;
    const int32_t result = ZClockTimerBase::BeginRecording(
        dataSetId, dataGroup, dataGroupNumber, recordingState, startTime, startSet, stopValue, collecting);
    // Tested after the base call, so that the data set and state are those of the recording just
    // begun; ClearRecordingState takes the mark off again.
    if (GetRecordingDataSet() && SamplesFlow(GetRecordingState()))
        SetMarkProvisional(true);
    return result;
}

void ZClockTimerMeasurement::SetRecordingState(double start, double preSpan, int32_t recordingState,
                                               double stopValue)
{
    SetRecordingStateValue(recordingState);
    ZDataSet* dataSet = GetRecordingDataSet();
    if (!dataSet)
        return;
    const double spacing = dataSet->HasUniformDependentSpacing() ? dataSet->GetDependentSpacing() : 0.0;
    // Snaps the start to a multiple of the spacing: 0.27 at 0.1 gives trunc(3.2) x 0.1 = 0.3. A
    // spacing of 0 must skip this, as it would divide by zero.
    if (spacing != 0.0 && std::isfinite(spacing))
        start = std::trunc(start / spacing + 0.5) * spacing;
    dataSet->StartAtValue(start, preSpan);
    if (!m_useFixedLengthDataSets) {
        dataSet->SetStopValue(stopValue);
        SetDataChangedFlag(true);
    }
}

void ZClockTimerMeasurement::ClearRecordingState(double stopValue)
{
    if (!m_tracksRuns)
        return;
    SetMarkProvisional(false);
    ZClockTimerBase::ClearRecordingState(stopValue);
}

bool ZClockTimerMeasurement::IsContainerRecording() const
{
    return m_tracksRuns && GetRecordingDataSet() && SamplesFlow(GetRecordingState());
}

bool ZClockTimerMeasurement::SetPeriod(double seconds)
{
    if (!IsUsablePeriod(seconds)) {
        qWarning() << "ZClockTimerMeasurement::SetPeriod: refusing the period" << seconds << "of"
                   << GetEUID();
        return false;
    }
    // An unchanged period must not reach the loop, where data sets without a fixed length would
    // lose samples for nothing.
    if (seconds == ZClockTimerBase::GetPeriod())
        return true;
    ZClockTimerBase::SetPeriod(seconds);
    for (const QUuid& id : ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        ZDataSet* dataSet = GetDataSet(id);
        if (!dataSet)
            continue;
        std::unique_ptr<IDataStorage> dependent;
        std::unique_ptr<IDataStorage> independent;
        // A data set for which no pair can be made keeps its old storages.
        if (!MakeIntervalStorages(seconds, dependent, independent))
            continue;
        ZDataValue last;
        // The last value is read before the old storages go. A data set that runs to 10 at a
        // period of 0.05 is extended to 10 again at 0.1, in 100 steps instead of 200.
        if (m_useFixedLengthDataSets && dataSet->GetLastData(last) == ZData::DataError::NoError &&
            !last.IsEmpty()) {
            dependent->ExtendToValue(last, false);
            independent->ExtendToValue(last, false);
        }
        dataSet->ReplaceReceivingStores(std::move(dependent), std::move(independent));
    }
    return true;
}

void ZClockTimerMeasurement::AddTimerDataSet(QUuid& id, const QString& nameFormat, double length)
{
    if (m_tracksRuns)
        return;
    // The length counts only in fixed-length mode; 0.0, which the two-argument overload passes, is
    // accepted.
    if (m_useFixedLengthDataSets && !(std::isfinite(length) && length >= 0.0)) {
        qWarning() << "ZClockTimerMeasurement::AddTimerDataSet: refusing the length" << length << "of"
                   << GetEUID();
        return;
    }
    QString name;
    if (!nameFormat.isEmpty())
        name = nameFormat.arg(m_nextGroupNumber);
    std::unique_ptr<IDataStorage> dependent;
    std::unique_ptr<IDataStorage> independent;
    if (!MakeIntervalStorages(GetPeriod(), dependent, independent))
        return;
    if (m_useFixedLengthDataSets) {
        const ZDataValue end(length);
        // Tried before the id and the group number are drawn, so a length that does not fit uses
        // up neither.
        if (dependent->ExtendToValue(end, false) != ZData::DataError::NoError ||
            independent->ExtendToValue(end, false) != ZData::DataError::NoError) {
            qWarning() << "ZClockTimerMeasurement::AddTimerDataSet: a length of" << length << "at a period of"
                       << GetPeriod() << "does not fit a data set";
            return;
        }
    }
    const QUuid newId = ZExperimentUIDManager::Instance().CreateUID();
    // The data set takes the independent storage first, the reverse of MakeIntervalStorages. Both
    // have the same type, so the compiler would not notice a swap.
    auto dataSet = std::make_unique<ZDataSet>(newId, uint32_t(m_nextGroupNumber), kUserEnteredGroup, false,
                                              ZDataSet::TimeVariable, std::move(independent),
                                              std::move(dependent), this);
    ZDataSet* added = dataSet.get();
    ++m_nextGroupNumber;
    if (!AddDataSet(std::move(dataSet)))
        return;
    if (!name.isEmpty())
        added->SetName(name);
    // Written only on success; on each earlier return the caller's id is unchanged.
    id = newId;
}

void ZClockTimerMeasurement::Save(QDomElement& element)
{
    WriteBoolAttribute(element, QStringLiteral("TracksRuns"), m_tracksRuns);
    WriteBoolAttribute(element, QStringLiteral("UseFixedLengthDataSets"), m_useFixedLengthDataSets);
    WriteIntAttribute(element, QStringLiteral("NextGroupNumber"), m_nextGroupNumber);
    ZClockTimerBase::Save(element);
}

void ZClockTimerMeasurement::Load(const QDomElement& element)
{
    ZClockTimerBase::Load(element);
    // Cleared first, so that no value held before the load survives an element without the
    // attribute.
    m_tracksRuns = false;
    m_useFixedLengthDataSets = false;
    ReadBoolAttribute(element, QStringLiteral("TracksRuns"), m_tracksRuns);
    ReadBoolAttribute(element, QStringLiteral("UseFixedLengthDataSets"), m_useFixedLengthDataSets);
    qint32 next = 0;
    // An unreadable number becomes 0, not the 1 a new column starts with.
    m_nextGroupNumber = ReadIntAttribute(element, QStringLiteral("NextGroupNumber"), next) ? next : 0;
}
