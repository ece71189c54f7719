/*
 * Supplies the independent values of a model as one data set computed from a begin, an end and
 * either a step count or an increment. The SetRange methods check their input, have the factory
 * build a range store, pair it with an index store of equal length and hand both to
 * ApplyRangeStorage, which updates the data set or creates it. The numbers come from the bound
 * expression, or from the factory settings for a new source. After loading, a placeholder range
 * serves until an expression supplies its own.
 */
#include "DataSources/Calculated/ZModelRangeMeasurement.h"

#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Contracts/ZDataSourceTypeChangingArgs.h"
#include "DataStore/Contracts/ZExpressionChangedEventArgs.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>

#include <cmath>

namespace {

// Shared by all instances and read when ApplyRangeStorage creates a data set; setting it later
// does not rename existing ones.
QString g_defaultRangeName = QStringLiteral("!Range!");

const QString kDataGroupAttribute = QStringLiteral("DataGroup");
const QString kAttributesElement = QStringLiteral("DataSetAttributes");

// The data-set flag and independent-variable type of the model data set.
constexpr bool ModelDataSetFlag = true;
constexpr int32_t ModelIndependentType = 2;

bool IsFinite(double value)
{
    return std::isfinite(value);
}

} // namespace

// The data set's id is fixed here, but the data set itself appears only when a first range is
// applied or loaded. The two-decimal format holds until an expression brings its own.
ZModelRangeMeasurement::ZModelRangeMeasurement(const QUuid& euid)
    : ZDataMeasurementWithInterface(euid), m_modelDataSetId(ZExperimentUIDManager::Instance().CreateUID())
{
    ZNumberFormatter format;
    format.SetFixedDecimals(2);
    SetNumberFormatter(format);
    SetDataGroup(NaturalIndependentGroup);
}

ZModelRangeMeasurement::~ZModelRangeMeasurement()
{
    FlushDataSetEvents();
    // Must run while m_expression is still set, since SubscribeExpression does nothing on null.
    SubscribeExpression(false);
    m_expression = nullptr;
    AnnounceDestruction();
}

void ZModelRangeMeasurement::Register()
{
    // With fewer than three settings, or values that SetRangeBySteps refuses, the new source
    // starts without a data set. When loading, the settings are ignored and Load builds the range.
    ZDataSourceFactory::Register(Type, [](const ZDataSourceFactory::Args& args) {
        auto range = std::make_unique<ZModelRangeMeasurement>(args.euid);
        // The repository hands over begin, end and steps for a new range.
        if (!args.forLoading && args.settings.size() >= 3)
            range->SetRangeBySteps(args.settings.at(0).toDouble(), args.settings.at(1).toDouble(),
                                   args.settings.at(2).toInt());
        return std::unique_ptr<ZData::IDataSource>(std::move(range));
    });
}

void ZModelRangeMeasurement::SetDefaultRangeName(const QString& name)
{
    g_defaultRangeName = name;
}

QString ZModelRangeMeasurement::GetDefaultRangeName()
{
    return g_defaultRangeName;
}

bool ZModelRangeMeasurement::IsValid() const
{
    // Invalid only while a bound expression reports its endpoints flag, the same flag that makes
    // UpdateRangeFromExpression use just the two ends.
    bool endpoints = false, second = false;
    if (m_expression && m_expression->GetCheckFlags(endpoints, second) && endpoints)
        return false;
    return true;
}

void ZModelRangeMeasurement::DeleteDataSet(const QUuid& dataSetId, bool, int32_t reason)
{
    // The caller's second argument is dropped; the base class gets false whatever was passed.
    ZDataMeasurementWithInterface::DeleteDataSet(dataSetId, false, reason);
}

// ---- the range -------------------------------------------------------------------

bool ZModelRangeMeasurement::SetRangeBySteps(double begin, double end, int32_t steps)
{
    if (steps < 1 || !IsFinite(begin) || !IsFinite(end))
        return false;
    // A range has one position more than it has steps, so the cap is MaxPositions - 1. Too many
    // steps are reduced, which widens the spacing, while SetRangeByIncrement refuses such a range.
    // The check for steps < 1 must come first, as a negative count would turn into a huge unsigned
    // one.
    const uint32_t capped = std::min(uint32_t(steps), MaxPositions - 1);
    std::unique_ptr<IDataStorage> range =
        ZDataStorageFactory::CreateModelRangeCacheBySteps(begin, end, capped);
    if (!range)
        return false;
    // Changed only once the store exists, so a refused range leaves both the old form and the old
    // data. OnExpressionChanged compares against this flag.
    m_rangeByIncrement = false;
    std::unique_ptr<IDataStorage> index = IndexStorageFor(*range);
    ApplyRangeStorage(std::move(index), std::move(range));
    return true;
}

bool ZModelRangeMeasurement::SetRangeByIncrement(double begin, double end, double increment)
{
    if (!IsFinite(begin) || !IsFinite(end) || !IsFinite(increment) || increment == 0.0)
        return false;
    // From 10 to 0 by -2 the span is -10, the signs agree and the quotient is 5 steps; from 0 to
    // 10 by -2 the signs differ and the range is refused. Equal ends pass with any nonzero
    // increment. If the subtraction overflows to infinity, so does the quotient, and the limit
    // below refuses it.
    const double span = end - begin;
    // The increment must lead from begin towards end, in no more steps than a
    // range may have.
    if (span != 0.0 && (span > 0.0) != (increment > 0.0))
        return false;
    if (!(span / increment < double(MaxPositions - 1)))
        return false;
    std::unique_ptr<IDataStorage> range =
        ZDataStorageFactory::CreateModelRangeCacheByIncrement(begin, end, increment);
    if (!range)
        return false;
    m_rangeByIncrement = true;
    std::unique_ptr<IDataStorage> index = IndexStorageFor(*range);
    ApplyRangeStorage(std::move(index), std::move(range));
    return true;
}

bool ZModelRangeMeasurement::SetRangeEndpoints(double begin, double end)
{
    if (!IsFinite(begin) || !IsFinite(end))
        return false;
    // Three positions: the two ends and the point between them.
    std::unique_ptr<IDataStorage> range = ZDataStorageFactory::CreateModelRangeCacheBySteps(begin, end, 2);
    if (!range)
        return false;
    // A range of endpoints counts as a range by steps when forms are compared later.
    m_rangeByIncrement = false;
    std::unique_ptr<IDataStorage> index = IndexStorageFor(*range);
    ApplyRangeStorage(std::move(index), std::move(range));
    return true;
}

std::unique_ptr<IDataStorage> ZModelRangeMeasurement::IndexStorageFor(const IDataStorage& range)
{
    // The index must have as many rows as the range, since the two are stored side by side in one
    // data set. A null index is passed on, and ApplyRangeStorage then applies neither store.
    std::unique_ptr<IDataStorage> index = ZDataStorageFactory::CreateIndexCache();
    if (index)
        index->SetCount(range.GetCount());
    return index;
}

void ZModelRangeMeasurement::ApplyRangeStorage(std::unique_ptr<IDataStorage> index,
                                               std::unique_ptr<IDataStorage> range)
{
    if (!index || !range)
        return;
    // An existing data set keeps its identity and only has its stores exchanged. If it was
    // deleted, the next range creates a new one under the same id. Mind the argument order:
    // ReplaceReceivingStores takes the range first, the ZDataSet constructor the index first.
    if (ZDataSet* model = GetDataSet(m_modelDataSetId)) {
        model->ReplaceReceivingStores(std::move(range), std::move(index));
        return;
    }
    auto dataSet =
        std::make_unique<ZDataSet>(m_modelDataSetId, uint32_t(m_runNumber), GetDataGroup(), ModelDataSetFlag,
                                   ModelIndependentType, std::move(index), std::move(range), this);
    dataSet->SetName(g_defaultRangeName);
    AddDataSet(std::move(dataSet));
}

void ZModelRangeMeasurement::UpdateRangeFromExpression()
{
    if (!m_expression)
        return;
    bool endpoints = false, second = false;
    m_expression->GetCheckFlags(endpoints, second);
    bool byIncrement = false;
    double begin = 0.0, end = 0.0, increment = 0.0;
    int steps = 0;
    // An expression without a model range leaves the current one untouched.
    if (!m_expression->GetModelRange(byIncrement, begin, end, increment, steps))
        return;
    // The endpoints flag takes precedence over the form; increment and steps are then ignored.
    if (endpoints)
        SetRangeEndpoints(begin, end);
    else if (byIncrement)
        SetRangeByIncrement(begin, end, increment);
    else
        SetRangeBySteps(begin, end, steps);
}

// ---- the expression ------------------------------------------------------------------

void ZModelRangeMeasurement::SubscribeExpression(bool subscribe)
{
    if (m_expression)
        SetSubscribed(m_expression->ExpressionChanged,
                      MakeDelegate(this, &ZModelRangeMeasurement::OnExpressionChanged), subscribe);
}

void ZModelRangeMeasurement::SetExpression(ZCalculationSupport::ICalculationExpression* expression, bool,
                                           bool)
{
    // Binding the same expression again skips the resubscription but still re-reads range and
    // format and raises both events. Null unbinds and keeps the last range.
    if (expression != m_expression) {
        SubscribeExpression(false);
        m_expression = expression;
        SubscribeExpression(true);
    }
    UpdateRangeFromExpression();
    if (m_expression) {
        ZNumberFormatter format;
        if (m_expression->GetNumberFormat(format))
            SetNumberFormatter(format);
    }
    if (ExpressionAssigned.GetHandlerCount() > 0)
        ExpressionAssigned.Raise(static_cast<ZData::ICommonCalculationSource&>(*this));
    if (ModelRangeChanged.GetHandlerCount() > 0)
        ModelRangeChanged.Raise(static_cast<ZData::IModelRangeMeasurement&>(*this));
}

void ZModelRangeMeasurement::NotifyExpressionChanged(ZCalculationSupport::ICalculationExpression* expression)
{
    // Unlike SetExpression, null does not unbind here: it refreshes the range from the expression
    // already bound, as does passing that same expression.
    if (expression && expression != m_expression)
        SetExpression(expression, true, true);
    else
        UpdateRangeFromExpression();
}

void ZModelRangeMeasurement::OnExpressionChanged(ZCalculationSupport::ICalculationExpression&,
                                                 ZExpressionChangedEventArgs& args)
{
    // Other kinds of change are ignored here.
    if (args.GetKind() != ZExpressionChangedEventArgs::OptionsChanged || !m_expression)
        return;
    bool byIncrement = false;
    double begin = 0.0, end = 0.0, increment = 0.0;
    int steps = 0;
    // Only a change of form is applied here; the calculator re-applies a
    // range that keeps its form.
    if (!m_expression->GetModelRange(byIncrement, begin, end, increment, steps) ||
        byIncrement == m_rangeByIncrement)
        return;
    if (byIncrement)
        SetRangeByIncrement(begin, end, increment);
    else
        SetRangeBySteps(begin, end, steps);
}

void ZModelRangeMeasurement::RaiseSourceTypeChanging(const QUuid& otherSourceId, int32_t newType)
{
    RaiseTypeChangingOf(otherSourceId, newType);
}

void ZModelRangeMeasurement::RaiseCalculationUpdated()
{
    if (CalculationUpdated.GetHandlerCount() > 0)
        CalculationUpdated.Raise(static_cast<ZData::ICommonCalculationSource&>(*this));
}

// ---- saving and loading ------------------------------------------------------------------

void ZModelRangeMeasurement::Save(QDomElement& element)
{
    ZDataSource::Save(element);
    WriteIntAttribute(element, kDataGroupAttribute, GetDataGroup());
    // Without a data set no child element is written, and Load takes its absence to mean that
    // there is none to restore.
    if (ZDataSet* model = GetDataSet(m_modelDataSetId)) {
        QDomElement child = CreateChildElement(element, kAttributesElement);
        model->SaveAttributes(child);
    }
}

void ZModelRangeMeasurement::Load(const QDomElement& element)
{
    ZDataSource::Load(element);
    qint32 group = 0;
    if (!ReadIntAttribute(element, kDataGroupAttribute, group))
        group = 0;
    // The group must be set before the data set is built below, because the constructor call
    // passes GetDataGroup(). A missing attribute gives 0, not the group chosen in the constructor.
    SetDataGroup(group);
    DeleteAllDataSets();
    const QDomElement child = element.firstChildElement(kAttributesElement);
    if (child.isNull())
        return;
    // A stand-in range until the expression is bound again and sets its own.
    std::unique_ptr<IDataStorage> range =
        ZDataStorageFactory::CreateModelRangeCacheByIncrement(0.0, 10.0, 1.0);
    std::unique_ptr<IDataStorage> index = IndexStorageFor(*range);
    auto dataSet =
        std::make_unique<ZDataSet>(m_modelDataSetId, uint32_t(m_runNumber), GetDataGroup(), ModelDataSetFlag,
                                   ModelIndependentType, std::move(index), std::move(range), this);
    dataSet->LoadAttributes(child);
    // Taken after LoadAttributes, so that they are the data set's final id and number, and before
    // the move, which leaves dataSet empty.
    const QUuid id = dataSet->GetDataSetID();
    const uint32_t number = dataSet->GetDataGroupNumber();
    if (id.isNull() || !AddDataSet(std::move(dataSet)))
        return;
    // Later ranges find the data set by this id; with the old one, ApplyRangeStorage would add a
    // second data set. If the id is null or adding fails, the previous id and run number stay.
    m_modelDataSetId = id;
    m_runNumber = int32_t(number);
}
