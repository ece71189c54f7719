#pragma once

#include "DataBundles/ZBundleRangeRecord.h"
#include "DataBundles/ZBundleUndoGroup.h"
#include "DataBundles/ZBundleUndoRecord.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"

#include <QUuid>

#include <memory>
#include <vector>

class ZDataBundle;
class ZDataInput;
class ZSelection;
class ZSelectionScope;
class ZSelectionSet;

namespace ZData {
class ZSelectionEventArgs;
class ZSelectionUpdatedEventArgs;
} // namespace ZData

// The edits a bundle makes for its owner through its inputs: per-input
// forwards, grouped deletions and exclusions with their undo stacks, the
// collection of selected and excluded ranges, the exclusion queries and the
// search for the sample nearest to a value. All on the GUI thread.
class ZBundleEditing
{
public:
    // Serves the bundle it is made for; the bundle owns it.
    explicit ZBundleEditing(ZDataBundle& bundle);
    ZBundleEditing(const ZBundleEditing&) = delete;
    ZBundleEditing& operator=(const ZBundleEditing&) = delete;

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
    ZData::DataError DeleteRanges(const std::vector<ZBundleRangeRecord>& ranges);
    // Undoes the newest deletion group (0 when there is none); a group whose
    // undo failed stays on the stack.
    ZData::DataError UndoDeleteRanges();
    ZData::DataError ExcludeInputRange(int input, uint32_t first, uint32_t last,
                                       std::vector<ZBundleUndoRecord>& records);
    ZData::DataError IncludeInputRange(int input, uint32_t first, uint32_t last,
                                       std::vector<ZBundleUndoRecord>& records);
    ZData::DataError IncludeInputAll(int input, std::vector<ZBundleUndoRecord>& records);
    // Excludes the index selections of the input in the bundle's scope,
    // marking each applied; stops at the first error.
    ZData::DataError ExcludeInputSelections(int input, std::vector<ZBundleUndoRecord>& records);
    // Includes the internal index selections of the input (the runs a graph
    // region made) again and clears their excluded mark; stops at the first
    // error.
    ZData::DataError IncludeInputSelections(int input, std::vector<ZBundleUndoRecord>& records);
    // Includes everything of every input as one group; the first real error.
    ZData::DataError IncludeAll();
    // Pushes the records as one group on the inclusion stack (none: nothing).
    void PushInclusionGroup(std::vector<ZBundleUndoRecord> records);
    // Re-excludes what the newest inclusion group changed; 14 when the stack
    // is empty. A group whose undo failed stays on the stack.
    ZData::DataError UndoInclude();
    // The index ranges of the input's selections (only internal ones when
    // asked), unmapped; nothing for time and index columns.
    void CollectSelectionRanges(int input, std::vector<ZBundleRangeRecord>& out, bool internalOnly) const;
    // The runs of excluded samples, mapped; a read error collects nothing.
    void CollectExcludedRanges(int input, std::vector<ZBundleRangeRecord>& out) const;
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
    void SetSelectionScope(const QUuid& scope);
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
    // The five selection events (kind 0 added, 1 updated, 2 changed, 3
    // deactivated, 4 removed): raised once when an input shows the column.
    void RaiseSelectionEvent(int kind, ZData::ZSelectionEventArgs& args);
    // Whether the input shows the selection's column (source and data set).
    bool InputShowsSelection(int input, const ZSelection& selection) const;
    void FollowSelectionScope(bool follow);
    // Every input showing the selection's column gets a selection adapter.
    void AttachSelectionAdapters(const ZSelection& selection);
    void OnScopeSelectionAdded(ZSelectionScope& scope, ZData::ZSelectionEventArgs& args);
    void OnScopeSelectionUpdated(ZSelectionScope& scope, ZData::ZSelectionUpdatedEventArgs& args);
    void OnScopeActivationChanged(ZSelectionScope& scope, ZData::ZSelectionEventArgs& args);
    void OnScopeSelectionRemoved(ZSelectionScope& scope, ZData::ZSelectionEventArgs& args);
    uint32_t ToInputIndex(const ZDataInput& input, uint32_t index, bool forward) const;
    ZDataInput* FindInputByToken(const ZDataToken& token) const;
    ZData::DataError MarkInputSelections(int input, bool exclude, std::vector<ZBundleUndoRecord>& records);
    ZData::DataError MarkInputRange(int input, uint32_t first, uint32_t last, bool exclude,
                                    std::vector<ZBundleUndoRecord>& records);

private:
    friend class ZDataBundle;

    ZDataBundle& m_bundle;
    std::vector<std::unique_ptr<ZBundleUndoGroup>> m_deletionStack;
    std::vector<std::unique_ptr<ZBundleUndoGroup>> m_inclusionStack;
};
