#include "DataSources/Calculated/ZCalcKeptDataSets.h"

#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataSources/Calculated/ZCalculationThread.h"
#include "DataStore/DataSet/ZDataSet.h"

bool ZCalcKeptDataSets::SaveStoredDataSets(bool keep)
{
    ZCalculationMeasurement& column = m_column;
    auto holder = std::make_unique<ZCalcPendingEdits>();
    bool answer = false;
    for (const QUuid& id : column.ListDataSetIDs(ZData::IDataMeasurement::AllDataSets)) {
        ZDataSet* dataSet = column.GetDataSet(id);
        if (!dataSet)
            continue;
        const int32_t type = column.GetCalcDataType(id);
        if (type == ZCalculationMeasurement::ComputedEdited && keep) {
            auto list = std::make_unique<ZDataSetTransactionList>();
            if (dataSet->TakeTransactions(*list) && list->GetCount() > 0)
                holder->transactions[id] = std::move(list);
        } else if (type == ZCalculationMeasurement::Stored) {
            column.DropRunContext(id);
            column.DeleteOwnDataSet(id, keep);
            if (keep)
                holder->storedIds.append(id);
            answer = true;
        }
    }
    // Edits loaded with the document and not replayed yet are the user's
    // work as much as those just taken: they go into the holder unless the
    // data set gave newer ones.
    if (column.m_pendingEdits && keep) {
        for (auto& entry : column.m_pendingEdits->transactions) {
            if (entry.second && holder->transactions.find(entry.first) == holder->transactions.end())
                holder->transactions[entry.first] = std::move(entry.second);
        }
    }
    column.m_savedEditsStack.push_back(std::move(holder));
    column.m_pendingEdits.reset();
    return answer;
}

bool ZCalcKeptDataSets::RestoreStoredDataSets()
{
    ZCalculationMeasurement& column = m_column;
    if (column.m_savedEditsStack.empty())
        return false;
    std::unique_ptr<ZCalcPendingEdits> holder = std::move(column.m_savedEditsStack.back());
    column.m_savedEditsStack.pop_back();
    for (const QUuid& id : holder->storedIds)
        column.UndeleteOwnDataSet(id);
    const bool answer = !holder->storedIds.isEmpty() || !holder->transactions.empty();
    if (holder->transactions.empty()) {
        column.m_pendingEdits.reset();
        return answer;
    }
    column.m_pendingEdits = std::move(holder);
    // Workers that already wrote everything they had stopped reporting to the
    // column: they report again until the edits are replayed.
    for (const ZCalcRunEntry& entry : column.m_runEntries) {
        if (entry.thread)
            entry.thread->SetOwner(&column);
    }
    return answer;
}
