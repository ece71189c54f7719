#include "DataSources/Calculated/ZEvaluationCache.h"

#include "DataStore/Contracts/ICalculationExpression.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDomElement>

namespace {

const QString kEpsilonAttribute = QStringLiteral("CacheEpsilon");

} // namespace

ZEvaluationCache::ZEvaluationCache(ZCalculationSupport::ICalculationExpression* expression)
    : m_expression(expression)
{
}

void ZEvaluationCache::Save(QDomElement& element)
{
    WriteDoubleAttribute(element, kEpsilonAttribute, m_epsilon);
}

void ZEvaluationCache::Load(const QDomElement& element)
{
    double epsilon = 0.0;
    m_epsilon = ReadDoubleAttribute(element, kEpsilonAttribute, epsilon) ? epsilon : LoadedEpsilon;
}

IDataStorage* ZEvaluationCache::Clone()
{
    // The expression belongs to the column that built this store; a copy
    // cannot follow it.
    return new ZEvaluationCache(nullptr);
}

IDataStorage::DataError ZEvaluationCache::GetStringValues(uint32_t, uint32_t& count, QVector<ZStringValue>&)
{
    count = 0;
    return DataError::InvalidOperation;
}

IDataStorage::DataError ZEvaluationCache::GetValues(uint32_t, uint32_t& count, QVector<ZDataValue>&)
{
    count = 0;
    return DataError::InvalidOperation;
}

IDataStorage::DataError ZEvaluationCache::ReadValuesInto(uint32_t, uint32_t& count, ZDataValue*)
{
    count = 0;
    return DataError::InvalidOperation;
}

IDataStorage::DataError ZEvaluationCache::EvaluateAt(const ZDataValue& input, ZDataValue& output)
{
    if (!m_expression) {
        output.Clear();
        return DataError::NoDataConnection;
    }
    // The expression reads the input while it writes the output: one object
    // passed as both is copied first.
    const ZDataValue copy = &input == &output ? input : ZDataValue();
    const ZDataValue& at = &input == &output ? copy : input;
    output.Clear();
    // 0: a value; 1: nothing at this point; 2 and more: the expression cannot
    // be evaluated. Only the first is a value to hand out.
    if (m_expression->EvaluateValue(at, output) != 0 || output.IsEmpty()) {
        output.Clear();
        return DataError::InvalidValue;
    }
    return DataError::NoError;
}
