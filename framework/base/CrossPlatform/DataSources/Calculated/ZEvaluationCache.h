#pragma once

#include "DataStore/Storage/IDataStorage.h"

namespace ZCalculationSupport {
class ICalculationExpression;
}

// The dependent store of a calculated column over a model range: it holds no
// rows and answers a value for an independent value by evaluating the
// column's expression there (EvaluateAt). Every write is refused, so nothing
// can be stored in it; a new expression means a new store. A clone has no
// expression and answers NoDataConnection to every lookup. No lock of its
// own: the owning data set's lock covers every call.
class ZEvaluationCache : public IDataStorage
{
public:
    // The tolerance of a new store; a loaded one without the attribute gets
    // LoadedEpsilon, as older documents were written with it.
    static constexpr double DefaultEpsilon = 1e-7;
    static constexpr double LoadedEpsilon = 1e-8;

    // The expression is not owned; null gives a store that answers nothing.
    explicit ZEvaluationCache(ZCalculationSupport::ICalculationExpression* expression);

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    int GetStorageType() const override { return EvaluationCache; }
    bool IsCalculated() const override { return true; }
    bool IsStringStorage() const override { return false; }
    bool IsEvenlySpaced() const override { return false; }
    double GetSpacing() const override { return 0.0; }
    bool IsStrictlyIncreasing() override { return false; }
    void AcceptProvisionalValues(uint32_t&, uint32_t&) override {}
    void DiscardProvisionalValues(uint32_t&, uint32_t&) override {}
    double GetEpsilon() const override { return m_epsilon; }
    void SetEpsilon(double epsilon) override { m_epsilon = epsilon; }
    IDataStorage* Clone() override;
    void Clear() override {}
    void SetCount(uint32_t) override {}
    uint32_t GetCount() const override { return 0; }
    uint32_t GetAcceptedCount() override { return 0; }

    DataError GetStringValue(uint32_t, ZStringValue&) override { return DataError::InvalidOperation; }
    DataError GetValue(uint32_t, ZDataValue&) override { return DataError::InvalidOperation; }
    DataError GetStringValues(uint32_t, uint32_t& count, QVector<ZStringValue>&) override;
    DataError GetValues(uint32_t, uint32_t& count, QVector<ZDataValue>&) override;
    DataError ReadValuesInto(uint32_t, uint32_t& count, ZDataValue*) override;

    uint32_t FindString(const ZStringValue&) override { return NoIndex; }
    uint32_t FindValue(const ZDataValue&) override { return NoIndex; }
    uint32_t FindStringAnywhere(const ZStringValue&) override { return NoIndex; }
    uint32_t FindValueAnywhere(const ZDataValue&) override { return NoIndex; }
    uint32_t FindIndex(const ZDataValue&, bool, bool) override { return NoIndex; }
    uint32_t FindInsertIndex(const ZDataValue&, bool& found) override
    {
        found = false;
        return NoIndex;
    }

    DataError AppendStringValue(const ZStringValue&) override { return DataError::InvalidOperation; }
    DataError AppendValue(const ZDataValue&) override { return DataError::InvalidOperation; }
    DataError AppendStringValues(const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError AppendValues(const QVector<ZDataValue>&) override { return DataError::InvalidOperation; }
    DataError AppendDoubles(const double*, const double*, uint32_t, int, uint32_t) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertStringValue(uint32_t, const ZStringValue&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertValue(uint32_t, const ZDataValue&) override { return DataError::InvalidOperation; }
    DataError InsertStringValues(uint32_t, const QVector<ZStringValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertValues(uint32_t, const QVector<ZDataValue>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError ExtendToValue(const ZDataValue&, bool) override { return DataError::InvalidOperation; }
    DataError SetStringValue(uint32_t, const ZStringValue&) override { return DataError::InvalidOperation; }
    DataError SetValue(uint32_t, const ZDataValue&) override { return DataError::InvalidOperation; }
    DataError SetValues(uint32_t, const QVector<ZDataValue>&) override { return DataError::InvalidOperation; }
    void SetOffset(double) override {}
    bool HasOffset() const override { return false; }
    double GetOffset() const override { return 0.0; }
    DataError DeleteValue(uint32_t) override { return DataError::InvalidOperation; }
    DataError DeleteRange(uint32_t, uint32_t) override { return DataError::InvalidOperation; }
    // The expression's value at input: NoError with the value, InvalidValue
    // (12) with an empty output when the expression gives none there,
    // NoDataConnection (8) without an expression.
    DataError EvaluateAt(const ZDataValue& input, ZDataValue& output) override;
    DataError ExcludeRange(uint32_t, uint32_t, QVector<AttributeRangeChange>&) override
    {
        return DataError::InvalidOperation;
    }
    DataError IncludeRange(uint32_t, uint32_t, QVector<AttributeRangeChange>&) override
    {
        return DataError::InvalidOperation;
    }
    bool HasExcludedValues() override { return false; }
    bool HasExcludedValuesIn(uint32_t, uint32_t) override { return false; }
    bool HasIncludedValuesIn(uint32_t, uint32_t) override { return false; }

    bool HasExpression() const { return m_expression != nullptr; }

private:
    double m_epsilon = DefaultEpsilon;
    ZCalculationSupport::ICalculationExpression* m_expression = nullptr;
};
