/*
 * Computes a column of row numbers from the lengths of other columns. Associations, added and
 * removed by token, point to the data sets beside the index, and Size takes the longest of them
 * each time it is asked; the reads check their row against that result and derive the value from
 * the row itself. Because no length is cached, a change in an associated data set shows in the
 * next read without any notice. The measurement acts as its own data set, info and read interface,
 * so those lookups return this same object when the id or group fits.
 */
#include "DataSources/Independent/ZIndexMeasurement.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataSources/Independent/ZIndexDataSetAdapter.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "Foundation/Numbers/ZNumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Shared by every index measurement, so this id alone does not tell two indexes apart; the
// measurement's own id is needed as well.
const QUuid ZIndexMeasurement::DataSetId{QStringLiteral("{af301ef8-d96e-4f20-91b8-e0de8a42b7a4}")};

namespace {

constexpr int32_t kConstantType = 100;
constexpr int32_t kImmediateCalculationType = 101;

// Sources of these types hold one value rather than a column, so they are kept as bare ids and not
// as associations.
bool IsSingleValueType(int32_t type)
{
    return type == kConstantType || type == kImmediateCalculationType;
}

// Gives an invalid QDateTime when there is no parameter manager, when the lookup returns anything
// but 0, or when the value does not convert to a date.
QDateTime RunTime(const QUuid& parameter)
{
    ZDataParameterManager* parameters = ZDataParameterManager::Instance();
    QVariant value;
    if (!parameters || parameters->GetRunParameterValue(value, 0, parameter) != 0)
        return QDateTime();
    return value.toDateTime();
}

} // namespace

ZIndexMeasurement::ZIndexMeasurement(const QUuid& euid)
{
    SetEUID(euid);
    SetGenericTypeAndUnit(2, 0, true, false, 0);
    // The English word doubles as the lookup key and as the fallback when there is no datasheet
    // manager or no translation.
    QString name = QStringLiteral("Index");
    if (DatasheetManager* datasheets = DatasheetManager::Instance()) {
        const QString localised = datasheets->GetResourceInfo().GetMeasurementString(name);
        if (!localised.isEmpty())
            name = localised;
    }
    SetMeasurementName(name);
    SetLongName(name);
    SetShortName(name);
    SetSymbolName(name);
    // The formatter is edited as a local copy, so the settings take effect only once it is stored
    // back.
    ZNumberFormatter format = GetNumberFormatter();
    format.SetOutputFormatMode(ZNumberFormatter::FixedDecimals);
    format.SetFixedDecimals(0);
    StoreNumberFormatter(format);
}

ZIndexMeasurement::~ZIndexMeasurement()
{
    // Associations refer back to this object as their container, so they are detached and dropped
    // before the destruction is announced.
    for (auto& association : m_associations)
        association->DetachFromSource();
    m_associations.clear();
    // Called here, while the object is still a complete index: once this destructor has finished,
    // virtual calls would no longer reach the overrides of this class.
    AnnounceDestruction();
}

void ZIndexMeasurement::Register()
{
    ZDataSourceFactory::Register(SourceType, [](const ZDataSourceFactory::Args& args) {
        return std::unique_ptr<ZData::IDataSource>(std::make_unique<ZIndexMeasurement>(args.euid));
    });
}

ZDataAdapter* ZIndexMeasurement::CreateDataSetAdapter(const QUuid& dataSetId)
{
    // The index keeps no pointer to the adapters it hands out; each one subscribes to its deletion
    // by itself. An unknown id gives null.
    return dataSetId == DataSetId ? new ZIndexDataSetAdapter(this) : nullptr;
}

// ---- associations ----

void ZIndexMeasurement::AddAssociation(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* found = repository ? repository->FindMeasurement(token.GetEUID()) : nullptr;
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(found);
    // An index must not be associated with itself, or Size would depend on its own result. The
    // cast makes both sides pointers to the same base, as this class has several.
    if (measurement && measurement != static_cast<ZData::IDataMeasurement*>(this)) {
        auto association = std::make_unique<ZDataAssociation>(this);
        association->SetForwardEveryChange(true);
        association->AttachToSource(measurement);
        association->SetDataSetId(token.GetDataSetID());
        // The same measurement can be added more than once, for instance for two of its data sets;
        // Size takes a maximum, so repeats do not lengthen the index.
        m_associations.push_back(std::move(association));
        return;
    }
    // Reached when the repository has no usable measurement for the token. A token that is not of
    // a single-value type is dropped silently; a repeated id is stored once.
    if (IsSingleValueType(token.GetSourceType()) && !m_singleValueSources.contains(token.GetEUID()))
        m_singleValueSources.append(token.GetEUID());
}

// Finds the entry by address and hands ownership to the caller. A caller that ignores the result
// thereby destroys the association at the end of its statement.
std::unique_ptr<ZDataAssociation> ZIndexMeasurement::TakeAssociation(ZDataAssociation* association)
{
    auto found = std::find_if(m_associations.begin(), m_associations.end(),
                              [association](const auto& entry) { return entry.get() == association; });
    if (found == m_associations.end())
        return nullptr;
    // Ownership is moved out before the erase, which would otherwise delete the association before
    // it could be detached.
    std::unique_ptr<ZDataAssociation> taken = std::move(*found);
    m_associations.erase(found);
    taken->DetachFromSource();
    return taken;
}

void ZIndexMeasurement::RemoveAssociation(const ZDataToken& token)
{
    if (IsSingleValueType(token.GetSourceType())) {
        m_singleValueSources.removeAll(token.GetEUID());
        return;
    }
    // Matches on the source alone, whatever its data set, and removes only the first match.
    for (const auto& association : m_associations) {
        ZData::IDataMeasurement* source = association->GetSource();
        if (source && source->GetEUID() == token.GetEUID()) {
            TakeAssociation(association.get());
            // The loop must end here, because the erase has invalidated its iterators.
            return;
        }
    }
}

void ZIndexMeasurement::RemoveColumnToken(const ZDataToken& token)
{
    if (IsSingleValueType(token.GetSourceType())) {
        RemoveAssociation(token);
        return;
    }
    // With two associations to one source, the data-set id decides which goes; the other stays and
    // still counts towards the length.
    for (const auto& association : m_associations) {
        ZData::IDataMeasurement* source = association->GetSource();
        if (source && source->GetEUID() == token.GetEUID() &&
            association->GetDataSetId() == token.GetDataSetID()) {
            TakeAssociation(association.get());
            return;
        }
    }
}

void ZIndexMeasurement::SetAssociationDataSet(const ZDataToken& token, const QUuid& dataSetId)
{
    // The token names the data set followed until now, dataSetId the one to follow next. Only the
    // first match is switched, and without a match nothing happens.
    for (const auto& association : m_associations) {
        ZData::IDataMeasurement* source = association->GetSource();
        if (source && source->GetEUID() == token.GetEUID() &&
            association->GetDataSetId() == token.GetDataSetID()) {
            association->SetDataSetId(dataSetId);
            return;
        }
    }
}

void ZIndexMeasurement::OnSourceDeleted(ZDataAssociation& association, ZData::IDataSource&,
                                        ZData::ZDataSourceDeletedEventArgs&)
{
    // An association may be deleted inside its own call.
    TakeAssociation(&association);
}

// ---- the source ----

bool ZIndexMeasurement::SetHidden(bool hidden)
{
    // Persistence is tied to visibility: hiding the index also makes it non-persistent, and
    // showing it again reverses that.
    SetPersistent(!hidden);
    return ZDataSourceWithInterface::SetHidden(hidden);
}

void ZIndexMeasurement::ResetIndependent()
{
    // An index starts out as primary and nothing sets the flag again, so this step is final.
    m_primary = false;
    SetVisible(false);
}

// ---- the measurement ----

ZData::IDataRead* ZIndexMeasurement::GetDataRead(const QUuid& dataSetId)
{
    return dataSetId == DataSetId ? static_cast<ZData::IDataRead*>(this) : nullptr;
}

ZData::IDataRead* ZIndexMeasurement::GetLatestDataRead(int32_t dataGroup)
{
    return dataGroup == NaturalIndependentGroup ? static_cast<ZData::IDataRead*>(this) : nullptr;
}

QUuid ZIndexMeasurement::GetLatestDataSetID(int32_t dataGroup) const
{
    return dataGroup == NaturalIndependentGroup ? DataSetId : QUuid();
}

ZData::IDataInfo* ZIndexMeasurement::GetDataSetInfo(const QUuid& dataSetId)
{
    return dataSetId == DataSetId ? static_cast<ZData::IDataInfo*>(this) : nullptr;
}

ZData::IDataInfo* ZIndexMeasurement::FindDataSetInfo(int32_t dataGroup, int32_t dataGroupNumber)
{
    // The only data set counts as number 1 of its group; other numbers find nothing.
    return dataGroup == NaturalIndependentGroup && dataGroupNumber == 1 ? static_cast<ZData::IDataInfo*>(this)
                                                                        : nullptr;
}

void ZIndexMeasurement::GetDataSets(QList<ZData::IDataInfo*>& dataSets, int32_t)
{
    // The caller's list is replaced, not extended, and the flags make no difference.
    dataSets.clear();
    dataSets.append(this);
}

void ZIndexMeasurement::GetDataSetIDs(QList<QUuid>& ids, int32_t) const
{
    ids = {DataSetId};
}

ZData::DataError ZIndexMeasurement::GetValueRange(ZDataValue& minimum, ZDataValue& maximum) const
{
    // A fixed range, independent of how many rows there are.
    minimum = ZDataValue(0.0);
    maximum = ZDataValue(10.0);
    return ZData::DataError::NoError;
}

// ---- the data set ----

QDateTime ZIndexMeasurement::GetStartTime() const
{
    // The index has no times of its own; it reports those of the run, read anew at each call.
    return RunTime(ZData::RunParameterIds::RunStartTime);
}

QDateTime ZIndexMeasurement::GetStopTime() const
{
    return RunTime(ZData::RunParameterIds::RunStopTime);
}

bool ZIndexMeasurement::IsLive() const
{
    ZDataRepository* repository = ZDataRepository::Instance();
    if (!repository)
        return false;
    const int kind = repository->GetCollectionState().collectionKind;
    return kind == 2 || kind == 4;
}

// Associations without a data set are skipped. With data sets of 5 and 8 rows the result is 8.
// Single values matter only when that maximum is 0: three of them and no filled column still give
// 1 row.
uint32_t ZIndexMeasurement::Size(bool accepted) const
{
    uint32_t size = 0;
    for (const auto& association : m_associations) {
        if (ZDataSet* dataSet = association->GetDataSet())
            size = std::max(size, accepted ? dataSet->GetAcceptedDataCount() : dataSet->GetDataCount());
    }
    if (size == 0 && !m_singleValueSources.isEmpty())
        size = 1;
    return size;
}

uint32_t ZIndexMeasurement::GetDataCount() const
{
    return Size(false);
}

uint32_t ZIndexMeasurement::GetAcceptedDataCount() const
{
    return Size(true);
}

void ZIndexMeasurement::GetDataCounts(uint32_t& count, uint32_t& accepted) const
{
    count = accepted = Size(false);
}

// The bound keeps the addition within qint32: row 2147483646 is the last one formatted as an
// integer and gives 2147483647, while row 2147483647 takes the 64-bit path and gives 2147483648.
QString ZIndexMeasurement::RowText(uint32_t row) const
{
    // Rows beyond the 32-bit signed range are written as plain digits.
    if (row < uint32_t(std::numeric_limits<qint32>::max()))
        return FormatInteger(qint32(row) + 1, false, false);
    return QString::number(qulonglong(row) + 1);
}

ZData::DataError ZIndexMeasurement::GetStringAtIndex(uint32_t index, ZStringValue& value) const
{
    // The length is computed afresh here, so an index that was valid a moment ago may fail if an
    // associated data set has shrunk.
    if (index >= Size(false)) {
        value.Clear();
        return ZData::DataError::InvalidIndex;
    }
    value = ZStringValue(RowText(index));
    return ZData::DataError::NoError;
}

ZData::DataError ZIndexMeasurement::GetDataAtIndex(uint32_t index, ZDataValue& value) const
{
    if (index >= Size(false)) {
        value.Clear();
        return ZData::DataError::InvalidIndex;
    }
    value = ZDataValue(double(index) + 1.0);
    return ZData::DataError::NoError;
}

ZData::DataError ZIndexMeasurement::GetStringsAtIndex(uint32_t first, uint32_t& count,
                                                      QVector<ZStringValue>& values) const
{
    const uint32_t size = Size(false);
    // On this error count and values keep what the caller passed in, unlike the single-row reads,
    // which clear their result.
    if (first >= size)
        return ZData::DataError::InvalidIndex;
    // The subtraction cannot wrap because first is below size. With 10 rows, first 8 and count 5,
    // count becomes 2 and the texts are those of 9 and 10.
    count = std::min(count, size - first);
    values.resize(int(count));
    for (uint32_t i = 0; i < count; ++i)
        values[int(i)] = ZStringValue(RowText(first + i));
    return ZData::DataError::NoError;
}

ZData::DataError ZIndexMeasurement::GetDataAtIndices(uint32_t first, uint32_t& count,
                                                     QVector<ZDataValue>& values) const
{
    const uint32_t size = Size(false);
    if (first >= size)
        return ZData::DataError::InvalidIndex;
    count = std::min(count, size - first);
    values.resize(int(count));
    // Row first + i holds one more than its position, so a block from first 4 with count 3 gives
    // 5, 6, 7.
    for (uint32_t i = 0; i < count; ++i)
        values[int(i)] = ZDataValue(double(first + i) + 1.0);
    return ZData::DataError::NoError;
}

ZData::DataError ZIndexMeasurement::GetStringAtValue(const ZDataValue&, uint32_t&, ZStringValue&) const
{
    return ZData::DataError::UndefinedResult;
}

ZData::DataError ZIndexMeasurement::GetDataAtValue(const ZDataValue&, uint32_t&, ZDataValue&) const
{
    return ZData::DataError::UndefinedResult;
}

ZData::DataError ZIndexMeasurement::GetLastString(ZStringValue& value) const
{
    // The size is taken once, so the test for an empty index and the row size - 1 agree even if a
    // data set grows in between.
    const uint32_t size = Size(false);
    if (size == 0) {
        value.Clear();
        return ZData::DataError::InvalidIndex;
    }
    value = ZStringValue(RowText(size - 1));
    return ZData::DataError::NoError;
}

ZData::DataError ZIndexMeasurement::GetLastData(ZDataValue& value) const
{
    const uint32_t size = Size(false);
    if (size == 0) {
        value.Clear();
        return ZData::DataError::InvalidIndex;
    }
    // The last row is size - 1 and its value one more, hence the size itself.
    value = ZDataValue(double(size));
    return ZData::DataError::NoError;
}

ZData::DataError ZIndexMeasurement::GetIndependentAtIndex(uint32_t, ZDataValue&) const
{
    return ZData::DataError::UndefinedResult;
}

ZData::DataError ZIndexMeasurement::GetIndependentAtIndices(uint32_t, uint32_t&, QVector<ZDataValue>&) const
{
    return ZData::DataError::UndefinedResult;
}

// The value is taken as a 0-based position: 3.7 gives 3, or 4 when rounding up, and 3.0 also gives
// 4 then. With mustExist and 4 rows, 3 is returned but 4 becomes NoIndex.
uint32_t ZIndexMeasurement::FindIndependentIndex(const ZDataValue& x, bool roundUp, bool mustExist) const
{
    // An imaginary value keeps row 0 but still passes through the rounding and existence checks
    // below.
    double row = 0.0;
    if (!x.IsImaginary()) {
        const double number = x.GetRawValue();
        // These tests must come before the conversion, since turning a NaN, negative or too large
        // double into uint32_t is undefined. Even -0.5 is refused, although it would truncate to
        // 0.
        if (x.GetState() != ZDataValue::Real || std::isnan(number) || number < 0.0 ||
            number >= double(NoIndex))
            return NoIndex;
        row = std::trunc(number);
    }
    uint32_t index = uint32_t(row);
    if (roundUp) {
        // One step further would land on NoIndex itself, which is reserved for "not found".
        if (index == NoIndex - 1)
            return NoIndex;
        ++index;
    }
    // Without mustExist the result may lie past the end, so the caller has to check it before
    // reading.
    if (mustExist && index >= Size(false))
        return NoIndex;
    return index;
}

ZData::DataError ZIndexMeasurement::GetRawIndependentAtIndex(uint32_t, ZDataValue&) const
{
    return ZData::DataError::InvalidOperation;
}
