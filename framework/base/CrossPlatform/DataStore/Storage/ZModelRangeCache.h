#pragma once

#include "DataStore/Storage/ZComputedStorageBase.h"

#include <memory>

// The evenly spaced x values of a model from begin towards end: steps + 1 values
// begin + i × increment, the last one the end value. Its values follow from the
// range alone, so edits are refused.
class ZModelRangeCache : public ZComputedStorageBase
{
public:
    // The most values a range holds, far more than a model curve or a fit
    // can use: a longer range is cut to this when built, and a saved one is
    // refused.
    static constexpr uint32_t MaxPositions = 10000000;
    static constexpr uint32_t MaxSteps = MaxPositions - 1;

    // For loading: begin, end and increment 0, steps 0.
    ZModelRangeCache() = default;
    static std::unique_ptr<ZModelRangeCache> CreateBySteps(double begin, double end, uint32_t steps);
    static std::unique_ptr<ZModelRangeCache> CreateByIncrement(double begin, double end, double increment);
    static std::unique_ptr<ZModelRangeCache> CreateByRange(double begin, double end);

    void Save(QDomElement& element) override;
    // A saved step count above MaxSteps (or not a number) refuses the
    // element: the store then holds the begin value alone and IsRefused
    // answers true, so that its owner leaves it out.
    void Load(const QDomElement& element) override;
    bool IsRefused() const { return m_refused; }

    int GetStorageType() const override { return ModelRangeCache; }
    double GetSpacing() const override { return m_increment; }
    bool IsStrictlyIncreasing() override { return m_end > m_begin; }
    double GetEpsilon() const override { return m_epsilon; }
    void SetEpsilon(double epsilon) override { m_epsilon = epsilon; }
    IDataStorage* Clone() override;
    void Clear() override { m_exceptions.Clear(); }
    void SetCount(uint32_t) override {}
    uint32_t GetCount() const override { return m_steps + 1; }
    uint32_t GetAcceptedCount() override { return m_steps + 1; }

    uint32_t FindValue(const ZDataValue& key) override;
    uint32_t FindValueAnywhere(const ZDataValue& key) override;
    uint32_t FindIndex(const ZDataValue& key, bool roundUp, bool mustExist) override;

    // The values follow from the range: every edit is refused, text edits by the base.
    DataError AppendValue(const ZDataValue&) override { return DataError::InvalidOperation; }
    DataError AppendValues(const QVector<ZDataValue>&) override { return DataError::InvalidOperation; }
    DataError AppendDoubles(const double*, const double*, uint32_t, int, uint32_t) override
    {
        return DataError::InvalidOperation;
    }
    DataError InsertValue(uint32_t, const ZDataValue&) override { return DataError::InvalidOperation; }
    DataError ExtendToValue(const ZDataValue&, bool) override { return DataError::InvalidOperation; }
    DataError SetValue(uint32_t, const ZDataValue&) override { return DataError::InvalidOperation; }
    DataError SetValues(uint32_t, const QVector<ZDataValue>&) override { return DataError::InvalidOperation; }
    DataError DeleteValue(uint32_t) override { return DataError::InvalidOperation; }
    DataError DeleteRange(uint32_t, uint32_t) override { return DataError::InvalidOperation; }

    double GetBegin() const { return m_begin; }
    double GetEnd() const { return m_end; }
    uint32_t GetSteps() const { return m_steps; }
    bool IsDegenerate() const { return m_degenerate; }
    // The last value: the end itself, or the last grid point when an ascending
    // range is not divided evenly by the increment.
    double GetEndValue() const;

protected:
    // One rule for single and block reads: the last value is the end value.
    void ComputeValues(uint32_t first, uint32_t count, ZDataValue* out) const override;

private:
    double ValueAt(uint32_t index) const;

    double m_begin = 0.0;
    double m_end = 0.0;
    double m_increment = 0.0;
    uint32_t m_steps = 0;
    double m_epsilon = 1e-8;
    bool m_degenerate = false;
    bool m_refused = false;
};
