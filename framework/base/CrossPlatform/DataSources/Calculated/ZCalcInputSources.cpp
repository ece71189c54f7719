/*
 * Walks the column's input symbols and asks the measurement behind each one, or the data set the
 * symbol names, for readiness, rate or tokens. Inputs are resolved again on each call and no
 * result is kept, so the methods need no order among them. An input that cannot be resolved ends
 * the readiness and rate queries with a negative answer, while token collection and stopping pass
 * over it.
 */
#include "DataSources/Calculated/ZCalcInputSources.h"
#include "DataSources/Calculated/ZCalculationMeasurement_p.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/Contracts/ICalculationExpression.h"

#include <algorithm>

using namespace ZCalcMeasurementDetail;

bool ZCalcInputSources::IsHardwareReady() const
{
    const ZCalculationMeasurement& column = m_column;
    bool f4000 = false, f2000 = false;
    // A true result from GetIndexFlags rules the column out before any input is asked. With an
    // expression that passes and no inputs, the loop is skipped and the answer is true.
    if (!column.m_expression || column.m_expression->GetIndexFlags(f4000, f2000))
        return false;
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* input = column.InputMeasurement(i);
        if (!input)
            return false;
        if (!column.m_inputSymbols[i].dataSet.isNull()) {
            ZData::IDataInfo* dataSet = input->GetDataSetInfo(column.m_inputSymbols[i].dataSet);
            if (!dataSet || !dataSet->HasUniformIndependentSpacing())
                return false;
        }
        if (!input->IsHardwareReady())
            return false;
    }
    return true;
}

double ZCalcInputSources::GetHardwareRate() const
{
    const ZCalculationMeasurement& column = m_column;
    double rate = 0.0;
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* input = column.InputMeasurement(i);
        if (!input)
            return 0.0;
        double value = 0.0;
        if (!column.m_inputSymbols[i].dataSet.isNull()) {
            ZData::IDataInfo* dataSet = input->GetDataSetInfo(column.m_inputSymbols[i].dataSet);
            if (!dataSet)
                return 0.0;
            // An unevenly spaced data set counts as 0.0 and leaves the maximum alone, whereas a
            // missing one makes the whole answer 0.0.
            value = dataSet->HasUniformIndependentSpacing() ? dataSet->GetIndependentSpacing() : 0.0;
        } else {
            value = input->GetHardwareRate();
        }
        rate = std::max(rate, value);
    }
    return rate;
}

void ZCalcInputSources::CollectTokens(bool throughCalculations, bool sensorsOnly,
                                      QList<ZDataToken>& tokens) const
{
    const ZCalculationMeasurement& column = m_column;
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* input = column.InputMeasurement(i);
        if (!input)
            continue;
        // A calculated input is replaced by what lies under it, and its own token is not added.
        // The same list is handed down, so later inputs are checked against what was added there.
        if (throughCalculations && input->GetDataSourceType() == ZCalculationMeasurement::Type) {
            if (auto* calculated = dynamic_cast<ZData::ICalculationMeasurement*>(input))
                calculated->GetInputMeasurementTokens(throughCalculations, sensorsOnly, tokens);
            continue;
        }
        if (sensorsOnly && input->GetDataSourceType() != 1000)
            continue;
        ZDataToken token = input->GetDataToken();
        if (!column.m_inputSymbols[i].dataSet.isNull()) {
            ZData::IDataInfo* dataSet = input->GetDataSetInfo(column.m_inputSymbols[i].dataSet);
            if (!dataSet)
                continue;
            token = Repository() ? Repository()->MakeToken(input->GetEUID(), dataSet->GetDataSetID()) : token;
        }
        if (token.GetEUID().isNull())
            continue;
        // The unit type is part of the identity: one data set in two units gives two tokens.
        const bool known = std::any_of(tokens.begin(), tokens.end(), [&](const ZDataToken& other) {
            return other.GetEUID() == token.GetEUID() && other.GetDataSetID() == token.GetDataSetID() &&
                   other.GetUnitType() == token.GetUnitType();
        });
        if (!known)
            tokens.append(token);
    }
}

void ZCalcInputSources::StopHiddenCalculations() const
{
    const ZCalculationMeasurement& column = m_column;
    for (int32_t i = 0; i < column.m_inputSymbols.size(); ++i) {
        ZData::IDataMeasurement* input = column.InputMeasurement(i);
        // The cast of a null input gives null, so testing calculated first also guards the input
        // calls in the condition below.
        auto* calculated = dynamic_cast<ZData::ICalculationMeasurement*>(input);
        if (calculated && input->GetDataSourceType() == ZCalculationMeasurement::Type && input->IsHidden())
            calculated->StopCalculation();
    }
}
