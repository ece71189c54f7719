#pragma once

#include "DataBundles/ZBundleRangeRecord.h"
#include "DataBundles/ZBundleUndoGroup.h"
#include "DataBundles/ZBundleUndoRecord.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QUuid>

#include <cstdint>
#include <vector>

class ZBundleEditing;
class ZSelectionSet;

// What a bundle lets its owner do to the samples of its inputs (edits,
// deletions and exclusions with their undo, value search, the selection
// scope and selection adapters), done by the bundle's ZBundleEditing. GUI
// thread.
class ZBundleEditingBase
{
public:
    virtual ~ZBundleEditingBase() = default;

    // ---- edits, exclusions and value search (ZBundleEditing) ----
    // A range of samples of one input, what one input's edit did, and the
    // records of one user action, undone together.
    using RangeRecord = ZBundleRangeRecord;
    using UndoRecord = ZBundleUndoRecord;
    using UndoGroup = ZBundleUndoGroup;
    // Per-input forwards to the input's edits; InputIndexInvalid for a bad
    // index. A numeric edit keeps the sample's independent value.
    ZData::DataError SetInputValue(int input, uint32_t index, double value);
    ZData::DataError SetInputText(int input, uint32_t index, const ZStringValue& text);
    ZData::DataError InsertInputValue(int input, uint32_t index, double value);
    ZData::DataError InsertInputText(int input, uint32_t index, const ZStringValue& text);
    ZData::DataError ClearInputRange(int input, uint32_t first, uint32_t last);
    // Deletes without an undo record.
    ZData::DataError DeleteInputRange(int input, uint32_t first, uint32_t last);
    // Deletes the ranges, joined per column, from the last down; one group on
    // the deletion stack. The first result that is neither 0 nor
    // InvalidOperation, else 0.
    ZData::DataError DeleteRanges(const std::vector<RangeRecord>& ranges);
    // Undoes the newest deletion group (0 when there is none); a group whose
    // undo failed stays on the stack.
    ZData::DataError UndoDeleteRanges();
    ZData::DataError ExcludeInputRange(int input, uint32_t first, uint32_t last,
                                       std::vector<UndoRecord>& records);
    ZData::DataError IncludeInputRange(int input, uint32_t first, uint32_t last,
                                       std::vector<UndoRecord>& records);
    ZData::DataError IncludeInputAll(int input, std::vector<UndoRecord>& records);
    // Excludes the index selections of the input in the bundle's scope,
    // marking each applied; stops at the first error.
    ZData::DataError ExcludeInputSelections(int input, std::vector<UndoRecord>& records);
    // Includes the internal index selections of the input (the runs a graph
    // region made) again and clears their excluded mark; stops at the first
    // error.
    ZData::DataError IncludeInputSelections(int input, std::vector<UndoRecord>& records);
    // Includes everything of every input as one group; the first real error.
    ZData::DataError IncludeAll();
    // Pushes the records as one group on the inclusion stack (none: nothing).
    void PushInclusionGroup(std::vector<UndoRecord> records);
    // Re-excludes what the newest inclusion group changed; 14 when the stack
    // is empty. A group whose undo failed stays on the stack.
    ZData::DataError UndoInclude();
    // The index ranges of the input's selections (only internal ones when
    // asked), unmapped; nothing for time and index columns.
    void CollectSelectionRanges(int input, std::vector<RangeRecord>& out, bool internalOnly) const;
    // The runs of excluded samples, mapped; a read error collects nothing.
    void CollectExcludedRanges(int input, std::vector<RangeRecord>& out) const;
    bool InputHasExcludedData(int input) const;
    bool AnyInputHasExcludedData() const;
    // Whether some sample of the range carries the excluded mark / lacks it.
    bool InputRangeHasExclusion(int input, uint32_t first, uint32_t last) const;
    bool InputRangeHasInclusion(int input, uint32_t first, uint32_t last) const;
    // The first sample above the value (above) or the last below it, passing
    // over samples within 1e-9 and excluded ones; index -1 when none.
    ZData::DataError FindIndexOfValue(int input, const ZDataValue& value, bool above, ZDataValue& found,
                                      ZStringValue& text, int& index, bool& more) const;
    // The largest value count (or count of the column above) of the inputs.
    uint32_t GetMaxInputCount(bool valueCounts = true) const;
    // The scope whose selections the bundle's edits use; the bundle follows
    // the scope's selection events (a scope the manager does not have: none).
    virtual void SetSelectionScope(const QUuid& scope);
    // The bundle keeps at most one selection adapter on an input, over the
    // set of the input's column in the bundle's scope: it marks what the
    // input reads as selected. Attach puts one on when the input has none and
    // a set is given; Detach takes it off; Refresh takes it off and puts it
    // back when the scope holds a set with selections for the column.
    void AttachSelectionAdapter(int input, const ZSelectionSet* set);
    void DetachSelectionAdapter(int input);
    void RefreshSelectionAdapter(int input);
    // The set the input's selection adapter marks by; null without one.
    ZSelectionSet* FindInputSelectionSet(int input) const;

protected:
    ZBundleEditingBase() = default;
    ZBundleEditingBase(const ZBundleEditingBase&) = delete;
    ZBundleEditingBase& operator=(const ZBundleEditingBase&) = delete;

private:
    // The bundle's collaborator that answers.
    virtual ZBundleEditing& GetEditing() const = 0;
};
