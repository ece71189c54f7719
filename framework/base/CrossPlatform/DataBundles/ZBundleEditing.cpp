/*
 * Edits the data behind a bundle's inputs and keeps two stacks of undo groups, one for inclusions
 * and one for deletions. Range edits may first turn aligned rows into the input's own indices; the
 * records they leave hold the column's token and a transaction id. Undo takes the newest group,
 * walks its records backwards and finds each column by token, so it does not depend on input
 * positions. The other half keeps selection adapters in the inputs' chains in step with the
 * selection scope and raises the scope's events on the bundle's public interface. Handlers and
 * adapters belong to the current scope id, so they have to go before that id changes.
 */
#include "DataBundles/ZBundleEditing.h"

#include "DataBundles/ZDataBundle.h"

#include "DataAdapters/ZSelectionAdapter.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputValueSearch.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataEdit.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionScope.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionSetKey.h"
#include "DataStore/Selections/ZSelectionUpdatedEventArgs.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <map>

using ZData::DataError;

namespace {

// The flag bit by which CollectExcludedRanges tells an excluded value from the others.
constexpr uint32_t kExcludedMark = 0x20000;
// Token comparison by source and data set.
constexpr int kColumnMatch = 48;
// The most values asked for in one read, which bounds the buffer during a scan: 250000 rows are
// asked for as 100000, 100000 and 50000.
constexpr uint32_t kChunk = 100000;

// Marking by selection and both Collect methods pass such columns over. MarkInputRange and
// IncludeInputAll do not make this test, so they act on these columns too.
bool IsTimeOrIndexColumn(const ZDataInput& input)
{
    const ZData::IDataSource* source = input.GetDataSource();
    const int type = source ? source->GetDataSourceType() : 0;
    return type == ZData::ToCode(ZData::DataSourceType::Time) ||
           type == ZData::ToCode(ZData::DataSourceType::Index);
}

// Null when the input has no data set source or its data set does not offer the editing interface.
// The undo of inclusions reports that as NoDataConnection.
ZData::IDataEdit* DataSetEdit(const ZDataInput& input)
{
    return input.HasDataSetSource() ? dynamic_cast<ZData::IDataEdit*>(input.GetDataSet()) : nullptr;
}

// Decides whether two tokens mean the same column. Without a repository both the source id and the
// data set id have to be equal.
bool TokensMatch(const ZDataToken& a, const ZDataToken& b)
{
    if (ZDataRepository* repository = ZDataRepository::Instance())
        return repository->CompareTokens(a, b, kColumnMatch);
    return a.GetEUID() == b.GetEUID() && a.GetDataSetID() == b.GetDataSetID();
}

// The first code that counts (neither 0 nor the ignored one), walking the
// codes in the order given; 0 when none does.
DataError FirstRealError(const std::vector<int>& codes, DataError ignored)
{
    // With the codes NoError, TransactionIDNotFound, InvalidOperation and TransactionIDNotFound
    // ignored, the result is InvalidOperation.
    for (int code : codes) {
        if (code != int(DataError::NoError) && code != int(ignored))
            return DataError(code);
    }
    return DataError::NoError;
}

void LogFailure(const char* operation, DataError error)
{
    if (error != DataError::NoError)
        qDebug().noquote()
            << "ZDataBundle" << operation << "Error"
            << QStringLiteral("error(%1) = %2").arg(int(error)).arg(ZData::DataErrorToString(error));
}

} // namespace

// ---- per-input forwards ----------------------------------------------------------------------

ZBundleEditing::ZBundleEditing(ZDataBundle& bundle) : m_bundle(bundle) {}

// The write needs an independent value beside the new one, so the sample's present one is read
// first and handed back with it. The index goes to the input as given, without ToInputIndex.
DataError ZBundleEditing::SetInputValue(int index, uint32_t at, double value)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    ZDataValue independent;
    // Where no independent value can be read, the index takes its place: index 12 gives 12.0.
    if (input->GetIndependentAtIndex(at, independent) != DataError::NoError)
        independent = ZDataValue(double(at));
    return input->SetDataAtIndex(at, independent, ZDataValue(value));
}

DataError ZBundleEditing::SetInputText(int index, uint32_t at, const ZStringValue& text)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    ZDataValue independent;
    if (input->GetIndependentAtIndex(at, independent) != DataError::NoError)
        independent = ZDataValue(double(at));
    return input->SetDataAtIndex(at, independent, text);
}

DataError ZBundleEditing::InsertInputValue(int index, uint32_t at, double value)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    // A sample about to be inserted has no independent value to read, so its position is passed as
    // one.
    return input->InsertDataAtIndex(at, ZDataValue(double(at)), ZDataValue(value));
}

DataError ZBundleEditing::InsertInputText(int index, uint32_t at, const ZStringValue& text)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    return input->InsertDataAtIndex(at, ZDataValue(double(at)), text);
}

DataError ZBundleEditing::ClearInputRange(int index, uint32_t first, uint32_t last)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    return input ? input->ClearDataRangeAtIndex(first, last) : DataError::InputIndexInvalid;
}

DataError ZBundleEditing::DeleteInputRange(int index, uint32_t first, uint32_t last)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    // This path passes a null transaction id and leaves no undo record, so UndoDeleteRanges cannot
    // bring these rows back. DeleteRanges is the way that can be undone.
    QUuid none;
    return input->DeleteDataRangeAtIndex(none, first, last, false);
}

// ---- helpers ----------------------------------------------------------------------------------

uint32_t ZBundleEditing::ToInputIndex(const ZDataInput& input, uint32_t index, bool forward) const
{
    // Without a read cache the index already counts as the input's own, and NoIndex has to pass
    // through untouched so that callers can still test for it. Callers pass forward as false for
    // the low end of a range and true for its high end.
    if (!input.HasReadCache() || index == ZDataInput::NoIndex)
        return index;
    return input.MapToAlignedIndex(index, forward);
}

// Takes the first match in input order, and null when the column is no longer in the bundle. The
// bundle owns the result.
ZDataInput* ZBundleEditing::FindInputByToken(const ZDataToken& token) const
{
    for (const auto& input : m_bundle.m_inputs) {
        if (TokensMatch(input->GetToken(), token))
            return input.get();
    }
    return nullptr;
}

// The common path of ExcludeInputRange and IncludeInputRange. Only a mark that succeeded is
// recorded, and only in the caller's list; nothing goes on a stack here, so an inclusion needs
// PushInclusionGroup before UndoInclude can reach it.
DataError ZBundleEditing::MarkInputRange(int index, uint32_t first, uint32_t last, bool exclude,
                                         std::vector<ZBundleUndoRecord>& records)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    // The ends have to be in order before they are mapped, because the low and the high end are
    // mapped in different directions. A call with 9 and 4 works on 4 to 9.
    if (first > last)
        std::swap(first, last);
    const uint32_t from = ToInputIndex(*input, first, false);
    const uint32_t to = ToInputIndex(*input, last, true);
    QUuid transaction = QUuid::createUuid();
    const DataError error =
        exclude ? input->ExcludeData(transaction, from, to) : input->IncludeData(transaction, from, to);
    if (error == DataError::NoError)
        records.push_back(ZBundleUndoRecord{input->GetToken(), transaction, QUuid(), int(error)});
    return error;
}

// ---- exclusion and inclusion -----------------------------------------------------------------

DataError ZBundleEditing::ExcludeInputRange(int input, uint32_t first, uint32_t last,
                                            std::vector<ZBundleUndoRecord>& records)
{
    return MarkInputRange(input, first, last, true, records);
}

DataError ZBundleEditing::IncludeInputRange(int input, uint32_t first, uint32_t last,
                                            std::vector<ZBundleUndoRecord>& records)
{
    return MarkInputRange(input, first, last, false, records);
}

DataError ZBundleEditing::IncludeInputAll(int index, std::vector<ZBundleUndoRecord>& records)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    const uint32_t count = input->GetSourceCount();
    // An empty column is a success without a record. Leaving here also keeps count - 1 below from
    // wrapping round to 4294967295.
    if (count == 0)
        return DataError::NoError;
    QUuid transaction = QUuid::createUuid();
    const DataError error = input->IncludeData(transaction, 0, count - 1);
    if (error == DataError::NoError)
        records.push_back(ZBundleUndoRecord{input->GetToken(), transaction, QUuid(), int(error)});
    return error;
}

DataError ZBundleEditing::ExcludeInputSelections(int index, std::vector<ZBundleUndoRecord>& records)
{
    return MarkInputSelections(index, true, records);
}

DataError ZBundleEditing::IncludeInputSelections(int index, std::vector<ZBundleUndoRecord>& records)
{
    return MarkInputSelections(index, false, records);
}

// Applies the column's selections to its data and then writes the new state back into the
// selections. All marks of one call begin under one transaction id, and each success adds a
// record.
DataError ZBundleEditing::MarkInputSelections(int index, bool exclude,
                                              std::vector<ZBundleUndoRecord>& records)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    // Such a column, like one without a selection set, gives NoError and no record, so a caller
    // going through all inputs need not treat it as a failure.
    if (IsTimeOrIndexColumn(*input))
        return DataError::NoError;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    ZSelectionSet* set =
        manager.FindSelectionSet(m_bundle.m_selectionScopeId, ZSelectionSetKey(input->GetToken()));
    if (!set)
        return DataError::NoError;
    std::vector<ZSelection> selections;
    // The loop works on copies, since it calls back into the manager for each selection it
    // handles.
    set->CopySelections(selections);
    QUuid transaction = QUuid::createUuid();
    for (ZSelection& selection : selections) {
        // Every index selection is excluded; what comes back are the index
        // runs that a region of a graph made.
        if (selection.GetType() != ZSelection::IndexRange || (!exclude && !selection.IsInternal()))
            continue;
        const DataError error =
            exclude ? input->ExcludeData(transaction, selection.GetLowIndex(), selection.GetHighIndex())
                    : input->IncludeData(transaction, selection.GetLowIndex(), selection.GetHighIndex());
        // The first failure ends the loop. Marks already made stay, and their records are in the
        // caller's list, so they can still be undone.
        if (error != DataError::NoError)
            return error;
        // The data is marked first, so a selection is never shown as excluded when its data could
        // not be. The flag is set on a copy, and only the manager call after it carries it back.
        selection.SetExcludedPoint(exclude);
        manager.UpdateOrAddSelection(selection, exclude, true, ZSelectionResult());
        records.push_back(ZBundleUndoRecord{input->GetToken(), transaction, QUuid(), int(error)});
        // The data set groups the following marks under the first id.
        transaction = QUuid();
    }
    return DataError::NoError;
}

// Makes one undo step of the records, which UndoInclude later takes back together. An empty list
// adds nothing, so no step on the stack is without effect.
void ZBundleEditing::PushInclusionGroup(std::vector<ZBundleUndoRecord> records)
{
    if (records.empty())
        return;
    auto group = std::make_unique<ZBundleUndoGroup>();
    group->id = QUuid::createUuid();
    group->records = std::move(records);
    m_inclusionStack.push_back(std::move(group));
}

// Every input is tried even after one has failed. With three inputs of which the second fails, the
// first and third can form one group while the second's code is returned.
DataError ZBundleEditing::IncludeAll()
{
    std::vector<ZBundleUndoRecord> records;
    std::vector<int> codes;
    for (int i = 0; i < m_bundle.GetInputCount(); ++i)
        codes.push_back(int(IncludeInputAll(i, records)));
    PushInclusionGroup(std::move(records));
    return FirstRealError(codes, DataError::NoError);
}

DataError ZBundleEditing::UndoInclude()
{
    // Nothing to undo is reported as an error here, whereas UndoDeleteRanges answers NoError for
    // an empty stack.
    if (m_inclusionStack.empty())
        return DataError::TransactionIDNotFound;
    ZBundleUndoGroup& group = *m_inclusionStack.back();
    std::vector<int> codes;
    for (auto record = group.records.rbegin(); record != group.records.rend(); ++record) {
        ZDataInput* input = FindInputByToken(record->token);
        // The recovery goes to the data set itself. A column that has left the bundle, or that
        // cannot be edited, counts as NoDataConnection, and the remaining records are still worked
        // through.
        ZData::IDataEdit* edit = input ? DataSetEdit(*input) : nullptr;
        record->result = edit ? int(edit->RecoverExcludedDataBlock(record->transaction))
                              : int(DataError::NoDataConnection);
        codes.push_back(record->result);
    }
    // A transaction the data set does not find is not held against the group; otherwise it would
    // stay on top and bar the way to the older ones.
    const DataError error = FirstRealError(codes, DataError::TransactionIDNotFound);
    // A group whose undo failed stays, so that nothing is silently lost.
    if (error == DataError::NoError)
        m_inclusionStack.pop_back();
    LogFailure("UndoInclude", error);
    return error;
}

// ---- deletion ------------------------------------------------------------------------------------

DataError ZBundleEditing::DeleteRanges(const std::vector<ZBundleRangeRecord>& ranges)
{
    // One working list per column, ordered by first index, touching and
    // overlapping ranges joined.
    struct Column
    {
        // The input that first named the column. Ranges given for other inputs with a matching
        // token are gathered here too and deleted through this one.
        int input;
        // Pairs of first and last index in the column's own counting, both ends included.
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
    };
    std::vector<Column> columns;
    for (const ZBundleRangeRecord& range : ranges) {
        ZDataInput* input = m_bundle.GetDataInput(range.input);
        if (!input)
            continue;
        uint32_t first = std::min(range.first, range.last);
        uint32_t last = std::max(range.first, range.last);
        // Records from CollectExcludedRanges count aligned rows and need mapping; those from
        // CollectSelectionRanges are already indices of the column. The ends were put in order
        // above because each is mapped in its own direction.
        if (range.mapped) {
            first = ToInputIndex(*input, first, false);
            last = ToInputIndex(*input, last, true);
        }
        // Only what lies within the column is kept. With 100 samples, 90 to 150 is cut to 90 to 99
        // and 100 to 120 is dropped; the test for 0 comes first because count - 1 would wrap.
        const uint32_t count = input->GetSourceCount();
        if (first == ZDataInput::NoIndex || last == ZDataInput::NoIndex || count == 0 || first >= count)
            continue;
        last = std::min(last, count - 1);
        const ZDataToken token = input->GetToken();
        // Two inputs can show the same column. With a list for each, the same range would be
        // deleted twice, the second time hitting samples that had moved up into the gap.
        auto column = std::find_if(columns.begin(), columns.end(), [&](const Column& c) {
            return TokensMatch(m_bundle.GetDataInput(c.input)->GetToken(), token);
        });
        if (column == columns.end()) {
            columns.push_back(Column{range.input, {}});
            column = columns.end() - 1;
        }
        column->ranges.emplace_back(first, last);
    }
    for (Column& column : columns) {
        // Joining looks at the last joined range only, which is enough once the ranges are sorted
        // by first index.
        std::sort(column.ranges.begin(), column.ranges.end());
        std::vector<std::pair<uint32_t, uint32_t>> joined;
        for (const auto& range : column.ranges) {
            // The ranges 0-4, 5-9, 8-12 and 20-22 become 0-12 and 20-22. The sum is done in 64
            // bits so that a last index of 4294967295 cannot wrap to 0, and the maximum keeps a
            // range lying inside another from shortening it.
            if (!joined.empty() && uint64_t(range.first) <= uint64_t(joined.back().second) + 1)
                joined.back().second = std::max(joined.back().second, range.second);
            else
                joined.push_back(range);
        }
        column.ranges = std::move(joined);
    }

    // All deletions of this call share one group, so a single UndoDeleteRanges takes them back
    // together.
    auto group = std::make_unique<ZBundleUndoGroup>();
    group->id = QUuid::createUuid();
    std::vector<int> codes;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    for (const Column& column : columns) {
        // From the last range down: a deletion moves every later sample.
        for (auto range = column.ranges.rbegin(); range != column.ranges.rend(); ++range) {
            ZDataInput* input = m_bundle.GetDataInput(column.input);
            if (!input)
                break;
            QUuid transaction = QUuid::createUuid();
            const DataError error =
                input->DeleteDataRangeAtIndex(transaction, range->first, range->second, true);
            QUuid selectionChange;
            // Selections are adjusted only after the rows have really gone. The id returned is
            // kept in the record, since the undo needs it to restore them.
            if (error == DataError::NoError)
                selectionChange = manager.AdjustForDeletedRows(input->GetToken(), m_bundle.m_selectionScopeId,
                                                               range->first, range->second);
            // Failed deletions are recorded as well, with their code, and the undo passes them
            // over by that code. The loop goes on to the next range after a failure.
            group->records.push_back(
                ZBundleUndoRecord{input->GetToken(), transaction, selectionChange, int(error)});
            codes.push_back(int(error));
        }
    }
    // A call whose ranges were all dropped leaves no undo step. A group holding only failed
    // deletions is still stacked, and its undo recovers nothing and removes it.
    if (!group->records.empty())
        m_deletionStack.push_back(std::move(group));
    // InvalidOperation is left out of the returned result, though the record keeps it.
    const DataError error = FirstRealError(codes, DataError::InvalidOperation);
    LogFailure("DeleteRanges", error);
    return error;
}

DataError ZBundleEditing::UndoDeleteRanges()
{
    if (m_deletionStack.empty())
        return DataError::NoError;
    ZBundleUndoGroup& group = *m_deletionStack.back();
    std::vector<int> codes;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    // Newest deletion first: the lowest range of a column comes back last,
    // so every index is the one it was deleted at.
    for (auto record = group.records.rbegin(); record != group.records.rend(); ++record) {
        // A deletion that failed took nothing away, so there is nothing to bring back.
        if (record->result != int(DataError::NoError))
            continue;
        ZDataInput* input = FindInputByToken(record->token);
        const DataError error =
            input ? input->RecoverDeletedDataBlock(record->transaction) : DataError::NoDataConnection;
        record->result = int(error);
        codes.push_back(int(error));
        // The rows have to be back before the selections that refer to them are restored. A null
        // id means the deletion left no selection change to undo.
        if (error == DataError::NoError && !record->selectionChange.isNull())
            manager.RestoreDeletedRows(record->selectionChange);
    }
    // As with inclusions, an unknown transaction does not keep the group on the stack; any other
    // error does.
    const DataError error = FirstRealError(codes, DataError::TransactionIDNotFound);
    if (error == DataError::NoError)
        m_deletionStack.pop_back();
    LogFailure("UndoDeleteRanges", error);
    return error;
}

// ---- collecting ranges ------------------------------------------------------------------------

void ZBundleEditing::CollectSelectionRanges(int index, std::vector<ZBundleRangeRecord>& out,
                                            bool internalOnly) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input || IsTimeOrIndexColumn(*input))
        return;
    ZSelectionSet* set = ZSelectionManager::Instance().FindSelectionSet(m_bundle.m_selectionScopeId,
                                                                        ZSelectionSetKey(input->GetToken()));
    if (!set)
        return;
    std::vector<ZSelection> selections;
    set->CopySelections(selections);
    for (const ZSelection& selection : selections) {
        if (internalOnly && !selection.IsInternal())
            continue;
        // The last member marks the range as not mapped: selection indices belong to the column
        // itself, so DeleteRanges uses them as they are.
        out.push_back(ZBundleRangeRecord{index, selection.GetLowIndex(), selection.GetHighIndex(), false});
    }
}

// Scans the values in aligned rows and turns neighbouring excluded ones into ranges. They are
// recorded as mapped, so that DeleteRanges converts them to the column's own indices.
void ZBundleEditing::CollectExcludedRanges(int index, std::vector<ZBundleRangeRecord>& out) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input || IsTimeOrIndexColumn(*input))
        return;
    // Ranges are gathered apart from the caller's list, so a read that fails halfway adds nothing
    // to it.
    std::vector<ZBundleRangeRecord> found;
    const uint32_t count = input->GetDataCount();
    QVector<ZDataValue> values;
    // NoIndex means that no run is open. The variable lives outside the chunk loop so that a run
    // can go on from one chunk into the next.
    uint32_t runStart = ZDataInput::NoIndex;
    for (uint32_t first = 0; first < count;) {
        uint32_t n = std::min(kChunk, count - first);
        // The test for 0 also ends the scan when a read brings nothing, since first would not move
        // on and the loop would never finish.
        if (input->GetDataAtIndices(first, n, values) != DataError::NoError || n == 0)
            return;
        for (uint32_t i = 0; i < n; ++i) {
            const bool excluded = (values[int(i)].GetFlags() & kExcludedMark) != 0;
            if (excluded && runStart == ZDataInput::NoIndex)
                runStart = first + i;
            // The run ended one row earlier: with rows 3 to 5 excluded, row 6 closes it as 3 to 5.
            if (!excluded && runStart != ZDataInput::NoIndex) {
                found.push_back(ZBundleRangeRecord{index, runStart, first + i - 1, true});
                runStart = ZDataInput::NoIndex;
            }
        }
        // Moving on first makes first - 1 the last row read. A run from 99990 to 100010 gives
        // 99990-99999 and then 99990-100010, which DeleteRanges joins again; a run reaching the
        // end of the data is recorded here as well.
        first += n;
        // A run still open at the end of a chunk is recorded up to here; the
        // next chunk records it again with its later end.
        if (runStart != ZDataInput::NoIndex)
            found.push_back(ZBundleRangeRecord{index, runStart, first - 1, true});
    }
    out.insert(out.end(), found.begin(), found.end());
}

// ---- queries -----------------------------------------------------------------------------------

bool ZBundleEditing::InputHasExcludedData(int index) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    return input && input->HasDataSetSource() && input->GetDataSet()->HasExcludedData();
}

bool ZBundleEditing::AnyInputHasExcludedData() const
{
    for (int i = 0; i < m_bundle.GetInputCount(); ++i) {
        if (InputHasExcludedData(i))
            return true;
    }
    return false;
}

// The limits are aligned rows and may come in either order; they are sorted before each is mapped
// in its own direction.
bool ZBundleEditing::InputRangeHasExclusion(int index, uint32_t first, uint32_t last) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input || !input->HasDataSetSource())
        return false;
    return input->GetDataSet()->HasExcludedDataIn(ToInputIndex(*input, std::min(first, last), false),
                                                  ToInputIndex(*input, std::max(first, last), true));
}

bool ZBundleEditing::InputRangeHasInclusion(int index, uint32_t first, uint32_t last) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    // The same answer as in InputRangeHasExclusion, so false from both can simply mean that there
    // is no data set to ask.
    if (!input || !input->HasDataSetSource())
        return false;
    return input->GetDataSet()->HasIncludedDataIn(ToInputIndex(*input, std::min(first, last), false),
                                                  ToInputIndex(*input, std::max(first, last), true));
}

// Takes the largest count over the inputs, either of the values they deliver or of their source's
// samples; 0 when the bundle has no inputs.
uint32_t ZBundleEditing::GetMaxInputCount(bool valueCounts) const
{
    uint32_t most = 0;
    for (const auto& input : m_bundle.m_inputs)
        most = std::max(most, valueCounts ? input->GetDataCount() : input->GetSourceCount());
    return most;
}

// ---- value search --------------------------------------------------------------------------------

DataError ZBundleEditing::FindIndexOfValue(int index, const ZDataValue& value, bool above, ZDataValue& found,
                                           ZStringValue& text, int& outIndex, bool& more) const
{
    // Set before any test, so that every early return leaves "not found" and "no more" behind.
    outIndex = -1;
    more = false;
    const double target = value.GetRawValue();
    // A target that cannot be compared is no error: the result is NoError with outIndex -1, so
    // callers have to look at outIndex too. This comes before the input is looked up, so it holds
    // even for an invalid input index.
    if (!(value.GetState() == ZDataValue::Real) || std::isnan(target) || value.GetFlags() >= 0x10000000u)
        return DataError::NoError;
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input)
        return DataError::InputIndexInvalid;
    return ZInputValueSearch(*input).Find(value, above, found, text, outIndex, more);
}

// ---- selection events ------------------------------------------------------------------------------

void ZBundleEditing::SetSelectionScope(const QUuid& scope)
{
    if (scope == m_bundle.m_selectionScopeId)
        return;
    // Has to run while the old id is still set, because the scope to leave is looked up by it.
    // Changing the id first would leave the bundle's handlers on the old scope.
    FollowSelectionScope(false);
    if (!m_bundle.m_selectionScopeId.isNull()) {
        // The adapters were made with the old scope id, so they cannot serve the new one.
        for (int i = 0; i < m_bundle.GetInputCount(); ++i)
            DetachSelectionAdapter(i);
    }
    m_bundle.m_selectionScopeId = scope;
    // A bundle being torn down still takes the new id, but gets no handlers or adapters that would
    // tie it to the scope again.
    if (m_bundle.m_tornDown)
        return;
    FollowSelectionScope(true);
    for (int i = 0; i < m_bundle.GetInputCount(); ++i)
        RefreshSelectionAdapter(i);
}

void ZBundleEditing::AttachSelectionAdapter(int index, const ZSelectionSet* set)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    // An input carries at most one selection adapter, so repeated calls do no harm. The set is
    // only tested for null; the adapter is given the scope id and the key, not the set.
    if (!input || !set || m_bundle.m_adapters->FindInputAdapter(*input, ZSelectionAdapter::AdapterType))
        return;
    m_bundle.AddInputAdapter(index, std::make_unique<ZSelectionAdapter>(m_bundle.m_selectionScopeId,
                                                                        ZSelectionSetKey(input->GetToken())));
}

void ZBundleEditing::DetachSelectionAdapter(int index)
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    ZDataAdapter* adapter =
        input ? m_bundle.m_adapters->FindInputAdapter(*input, ZSelectionAdapter::AdapterType) : nullptr;
    // One that may not be removed stays where it is, owned by the chain.
    if (adapter && adapter->IsRemovable())
        m_bundle.m_adapters->DeleteInputAdapter(*input, adapter);
}

// Starts by detaching, so that the adapter's key follows the input's present token after its
// source has changed. An adapter that may not be removed stays, and AttachSelectionAdapter then
// adds no second one.
void ZBundleEditing::RefreshSelectionAdapter(int index)
{
    DetachSelectionAdapter(index);
    ZDataInput* input = m_bundle.GetDataInput(index);
    if (!input || m_bundle.m_selectionScopeId.isNull() || !input->GetDataSource())
        return;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    if (!manager.FindScope(m_bundle.m_selectionScopeId))
        return;
    ZSelectionSet* set =
        manager.FindSelectionSet(m_bundle.m_selectionScopeId, ZSelectionSetKey(input->GetToken()));
    std::vector<ZSelection> selections;
    if (set)
        set->CopySelections(selections);
    // A set can exist and hold nothing; the input then reads without the adapter.
    if (!selections.empty())
        AttachSelectionAdapter(index, set);
}

// Goes by the key in the adapter, not by the input's present token. Without an adapter the answer
// is null even if the manager has a set for the column.
ZSelectionSet* ZBundleEditing::FindInputSelectionSet(int index) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    const auto* adapter =
        input ? dynamic_cast<const ZSelectionAdapter*>(
                    m_bundle.m_adapters->FindInputAdapter(*input, ZSelectionAdapter::AdapterType))
              : nullptr;
    if (!adapter)
        return nullptr;
    return ZSelectionManager::Instance().FindSelectionSet(m_bundle.m_selectionScopeId, adapter->GetKey());
}

void ZBundleEditing::AttachSelectionAdapters(const ZSelection& selection)
{
    // All inputs are looked at, since several can show the column of one selection and each needs
    // its own adapter.
    for (int i = 0; i < m_bundle.GetInputCount(); ++i) {
        if (!InputShowsSelection(i, selection))
            continue;
        AttachSelectionAdapter(
            i, ZSelectionManager::Instance().FindSelectionSet(
                   m_bundle.m_selectionScopeId, ZSelectionSetKey(m_bundle.GetDataInput(i)->GetToken())));
    }
}

// Adds or removes the bundle's four handlers on the scope that the current id names. A null id, or
// one the manager does not know, is passed over without notice.
void ZBundleEditing::FollowSelectionScope(bool follow)
{
    if (m_bundle.m_selectionScopeId.isNull())
        return;
    ZSelectionScope* scope = ZSelectionManager::Instance().FindScope(m_bundle.m_selectionScopeId);
    if (!scope)
        return;
    // Built anew on each call, so removal relies on a delegate being equal to another with the
    // same object and method.
    const auto added = MakeDelegate(&m_bundle, &ZDataBundle::OnScopeSelectionAdded);
    const auto updated = MakeDelegate(&m_bundle, &ZDataBundle::OnScopeSelectionUpdated);
    const auto activation = MakeDelegate(&m_bundle, &ZDataBundle::OnScopeActivationChanged);
    const auto removed = MakeDelegate(&m_bundle, &ZDataBundle::OnScopeSelectionRemoved);
    if (follow) {
        scope->SelectionAdded.AddHandler(added);
        scope->SelectionUpdated.AddHandler(updated);
        scope->SelectionActivationChanged.AddHandler(activation);
        scope->SelectionRemoved.AddHandler(removed);
    } else {
        scope->SelectionAdded.RemoveHandler(added);
        scope->SelectionUpdated.RemoveHandler(updated);
        scope->SelectionActivationChanged.RemoveHandler(activation);
        scope->SelectionRemoved.RemoveHandler(removed);
    }
}

void ZBundleEditing::OnScopeSelectionAdded(ZSelectionScope&, ZData::ZSelectionEventArgs& args)
{
    // The marks must be in the chains before anyone hears of the selection.
    if (!m_bundle.m_tornDown)
        AttachSelectionAdapters(args.GetSelection());
    m_bundle.RaiseSelectionEvent(0, args);
}

void ZBundleEditing::OnScopeSelectionUpdated(ZSelectionScope&, ZData::ZSelectionUpdatedEventArgs& args)
{
    const ZSelection& selection = args.GetSelection();
    // An update may be the first to make a selection matter here, so adapters are attached as for
    // an added one. An inactive selection, or one of type 0, leaves the chains alone but is still
    // passed on.
    if (!m_bundle.m_tornDown && selection.GetType() != 0 && selection.IsActive()) {
        AttachSelectionAdapters(selection);
        if (selection.GetType() != ZSelection::ValueRange)
            m_bundle.ResetWorkingSelection();
    }
    m_bundle.RaiseSelectionEvent(1, args);
}

void ZBundleEditing::OnScopeActivationChanged(ZSelectionScope&, ZData::ZSelectionEventArgs& args)
{
    // One event of the scope becomes two on the bundle: kind 2 for a selection now active, kind 3
    // for one that is not.
    m_bundle.RaiseSelectionEvent(args.GetSelection().IsActive() ? 2 : 3, args);
}

void ZBundleEditing::OnScopeSelectionRemoved(ZSelectionScope&, ZData::ZSelectionEventArgs& args)
{
    // A column left without selections reads without marks again.
    for (int i = 0; i < m_bundle.GetInputCount() && !m_bundle.m_tornDown; ++i) {
        if (!InputShowsSelection(i, args.GetSelection()))
            continue;
        // Asks for what the set holds now; a set that no longer exists counts as empty, and the
        // input loses its adapter.
        ZSelectionSet* set = ZSelectionManager::Instance().FindSelectionSet(
            m_bundle.m_selectionScopeId, ZSelectionSetKey(m_bundle.GetDataInput(i)->GetToken()));
        std::vector<ZSelection> left;
        if (set)
            set->CopySelections(left);
        if (left.empty())
            DetachSelectionAdapter(i);
    }
    m_bundle.RaiseSelectionEvent(4, args);
}

// An input without a source shows no selection. The type and state of the selection play no part,
// only its token.
bool ZBundleEditing::InputShowsSelection(int index, const ZSelection& selection) const
{
    ZDataInput* input = m_bundle.GetDataInput(index);
    return input && input->GetDataSource() && TokensMatch(input->GetToken(), selection.GetToken());
}

void ZBundleEditing::RaiseSelectionEvent(int kind, ZData::ZSelectionEventArgs& args)
{
    if (m_bundle.m_tornDown)
        return;
    // Listeners hear only of selections on a column that some input shows. The search stops at the
    // first such input, and the event is raised once however many show it.
    bool shown = false;
    for (int i = 0; i < m_bundle.GetInputCount() && !shown; ++i)
        shown = InputShowsSelection(i, args.GetSelection());
    if (!shown)
        return;
    ZData::IDataBundle& bundle = m_bundle.GetPublicInterface();
    switch (kind) {
    case 0:
        bundle.SelectionAdded.Raise(bundle, args);
        break;
    case 1:
        // This event needs the more special arguments; kind 1 with others raises nothing.
        if (auto* updated = dynamic_cast<ZData::ZSelectionUpdatedEventArgs*>(&args))
            bundle.SelectionUpdated.Raise(bundle, *updated);
        break;
    case 2:
        bundle.SelectionChanged.Raise(bundle, args);
        break;
    case 3:
        bundle.SelectionDeactivated.Raise(bundle, args);
        break;
    case 4:
        bundle.SelectionRemoved.Raise(bundle, args);
        break;
    default:
        break;
    }
}
