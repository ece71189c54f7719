#pragma once

// A run bundle that lines its inputs up by row: input i reads one data set
// (found through the repository from its token, or handed in directly), the
// row source's column i is that data set's values, and the row count is the
// shortest input's. Records its set-up calls; a test raises its data-changed
// event with DeliverRows, and ProcessRequest after RequestAllRows delivers
// every row as appended. The row source reads its data sets as a bundle does,
// many rows through the block read.

#include "Calculator/Evaluation/ICalcRowSource.h"
#include "DataStore/Contracts/IDataBundlenD.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataToken.h"

#include <QStringList>
#include <QVector>

#include <algorithm>

class FakeDataBundlenD : public ZData::IDataBundlenD, public ICalcRowSource
{
public:
    explicit FakeDataBundlenD(const QUuid& euid = QUuid::createUuid()) : m_euid(euid) {}

    // ZData::IDataBundle
    QUuid GetEUID() const override { return m_euid; }
    void Retire() override { log << QStringLiteral("retire"); }
    void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
    void SetDetached(bool) override {}

    // ZData::IDataBundlenD
    void ResetBundleInputs() override
    {
        log << QStringLiteral("reset");
        m_tokens.clear();
        m_inputs.clear();
    }
    void SetUserDataAlignment(bool align) override { log << QStringLiteral("user %1").arg(align); }
    void SetAlignmentMode(int32_t mode) override
    {
        alignmentMode = mode;
        log << QStringLiteral("align %1").arg(mode);
    }
    int32_t GetAlignmentMode() const override { return alignmentMode; }
    void StopUpdates() override
    {
        ++stopCount;
        log << QStringLiteral("stop");
    }
    void BeginInputs() override { log << QStringLiteral("begin"); }
    // As the real bundle: -1, adding nothing, for a column the repository
    // does not know or a video; a null EUID adds an unbound input.
    int32_t AddInput(const ZDataToken& token) override
    {
        if (!token.GetEUID().isNull()) {
            ZDataRepository* repository = ZDataRepository::Instance();
            ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
            if (!source || ZData::IsVideoSourceType(source->GetDataSourceType())) {
                log << QStringLiteral("input refused");
                return -1;
            }
        }
        m_tokens.append(token);
        m_inputs.append(Resolve(token.GetEUID(), token.GetDataSetID()));
        log << QStringLiteral("input %1").arg(m_tokens.size() - 1);
        return int32_t(m_tokens.size() - 1);
    }
    void RegisterInput(int32_t) override {}
    void SetInputUnit(int32_t index, int32_t unit) override
    {
        log << QStringLiteral("unit %1 %2").arg(index).arg(unit);
    }
    void SetInputDataSet(int32_t index, const QUuid& dataSetId) override
    {
        if (index < 0 || index >= m_tokens.size())
            return;
        m_inputs[index] = Resolve(m_tokens[index].GetEUID(), dataSetId);
    }
    void GetInputToken(ZDataToken& token, int32_t index) const override
    {
        token = (index >= 0 && index < m_tokens.size()) ? m_tokens[index] : ZDataToken();
    }
    void EndInputs() override { log << QStringLiteral("end"); }
    int32_t GetInputCount() const override { return int32_t(m_inputs.size()); }
    ZData::IDataInfo* GetInputDataInfo(int32_t index) const override
    {
        return (index >= 0 && index < m_inputs.size()) ? m_inputs[index] : nullptr;
    }
    ZData::IDataMeasurement* GetInputMeasurement(int32_t) const override { return nullptr; }
    bool IsLive() const override { return live; }
    void RequestAllRows(bool all) override { m_allRequested = all; }
    void ProcessRequest() override
    {
        if (!m_allRequested)
            return;
        m_allRequested = false;
        const int count = GetRowCount();
        if (count > 0)
            DeliverRows(0, uint32_t(count - 1), ZData::ZBundleDataChangedEventArgs::RowsAppended);
    }
    void DescribeBundle(QString& text, int32_t) const override
    {
        text = QStringLiteral("%1 inputs").arg(m_inputs.size());
    }
    const ICalcRowSource* GetRowSource() const override { return this; }

    // ICalcRowSource, read by the calculation thread.
    int GetValue(int column, int row, ZDataValue& value) const override
    {
        if (column < 0 || column >= m_inputs.size() || !m_inputs[column] || row < 0)
            return 5;
        return m_inputs[column]->GetDataAtIndex(uint32_t(row), value) == ZData::DataError(0) ? 0 : 5;
    }
    // Many rows of one input through the data set's block read, as a bundle
    // reads them: no more rows than every input holds.
    int GetValues(int column, int firstRow, int count, double* values, uint32_t* flags) const override
    {
        if (column < 0 || column >= m_inputs.size() || !m_inputs[column] || firstRow < 0 || count <= 0)
            return 0;
        count = std::min(count, std::max(0, GetRowCount() - firstRow));
        constexpr int kPiece = 256;
        ZDataValue piece[kPiece];
        int done = 0;
        while (done < count) {
            uint32_t read = uint32_t(std::min(kPiece, count - done));
            if (m_inputs[column]->ReadDataInto(uint32_t(firstRow + done), read, piece) !=
                    ZData::DataError(0) ||
                read == 0)
                break;
            for (uint32_t i = 0; i < read; ++i) {
                values[done + int(i)] = piece[i].GetRawValue();
                flags[done + int(i)] = piece[i].GetFlags();
            }
            done += int(read);
        }
        return done;
    }
    int GetRowCount() const override
    {
        if (m_inputs.isEmpty())
            return 0;
        uint32_t count = 0xFFFFFFFFu;
        for (ZDataSet* input : m_inputs)
            count = std::min(count, input ? input->GetDataCount() : 0u);
        return int(count);
    }

    // Test side.
    void AddInputDataSet(ZDataSet* dataSet)
    {
        m_tokens.append(ZDataToken());
        m_inputs.append(dataSet);
    }
    void DeliverRows(uint32_t first, uint32_t last, int32_t changeClass, int32_t changeKind = 0,
                     bool ignore = false)
    {
        ZData::ZBundleDataChangedEventArgs args(first, last, changeClass, changeKind, ignore);
        DataChanged.Raise(*this, args);
    }
    ZDataSet* GetInputDataSet(int index) const { return m_inputs.value(index); }

    QStringList log;
    int32_t alignmentMode = 1;
    int stopCount = 0;
    bool live = false;

private:
    static ZDataSet* Resolve(const QUuid& source, const QUuid& dataSetId)
    {
        ZDataRepository* repository = ZDataRepository::Instance();
        if (!repository || dataSetId.isNull())
            return nullptr;
        auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(repository->FindMeasurement(source));
        return measurement ? dynamic_cast<ZDataSet*>(measurement->GetDataSetInfo(dataSetId)) : nullptr;
    }

    QUuid m_euid;
    QVector<ZDataToken> m_tokens;
    QVector<ZDataSet*> m_inputs;
    bool m_allRequested = false;
};
