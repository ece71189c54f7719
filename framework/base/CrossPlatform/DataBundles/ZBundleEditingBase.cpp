/*
 * Passes sample edits, exclusions, undo, value search and selection calls on a bundle to the
 * ZBundleEditing that GetEditing() returns. Nothing is kept or checked here: arguments go on as
 * they came, and result codes and out parameters come back as the collaborator left them.
 * GetEditing() is pure virtual and is asked again on each call, so the derived bundle must have
 * its collaborator in place before the first one. ZBundleEditing.h is included here because the
 * header only declares that class.
 */
#include "DataBundles/ZBundleEditingBase.h"

#include "DataBundles/ZBundleEditing.h"

ZData::DataError ZBundleEditingBase::SetInputValue(int input, uint32_t index, double value)
{
    // The input number and the sample index are not tested on this side; a bad one shows only in
    // the returned code.
    return GetEditing().SetInputValue(input, index, value);
}

ZData::DataError ZBundleEditingBase::SetInputText(int input, uint32_t index, const ZStringValue& text)
{
    return GetEditing().SetInputText(input, index, text);
}

ZData::DataError ZBundleEditingBase::InsertInputValue(int input, uint32_t index, double value)
{
    return GetEditing().InsertInputValue(input, index, value);
}

ZData::DataError ZBundleEditingBase::InsertInputText(int input, uint32_t index, const ZStringValue& text)
{
    return GetEditing().InsertInputText(input, index, text);
}

ZData::DataError ZBundleEditingBase::ClearInputRange(int input, uint32_t first, uint32_t last)
{
    return GetEditing().ClearInputRange(input, first, last);
}

ZData::DataError ZBundleEditingBase::DeleteInputRange(int input, uint32_t first, uint32_t last)
{
    return GetEditing().DeleteInputRange(input, first, last);
}

ZData::DataError ZBundleEditingBase::DeleteRanges(const std::vector<RangeRecord>& ranges)
{
    return GetEditing().DeleteRanges(ranges);
}

ZData::DataError ZBundleEditingBase::UndoDeleteRanges()
{
    return GetEditing().UndoDeleteRanges();
}

// The records come back through the caller's vector instead of going onto the undo stack. A caller
// can therefore gather what several inputs did in one vector and hand it to PushInclusionGroup
// once, so that a single UndoInclude takes the whole action back.
ZData::DataError ZBundleEditingBase::ExcludeInputRange(int input, uint32_t first, uint32_t last,
                                                       std::vector<UndoRecord>& records)
{
    return GetEditing().ExcludeInputRange(input, first, last, records);
}

ZData::DataError ZBundleEditingBase::IncludeInputRange(int input, uint32_t first, uint32_t last,
                                                       std::vector<UndoRecord>& records)
{
    return GetEditing().IncludeInputRange(input, first, last, records);
}

ZData::DataError ZBundleEditingBase::IncludeInputAll(int input, std::vector<UndoRecord>& records)
{
    return GetEditing().IncludeInputAll(input, records);
}

ZData::DataError ZBundleEditingBase::ExcludeInputSelections(int input, std::vector<UndoRecord>& records)
{
    return GetEditing().ExcludeInputSelections(input, records);
}

ZData::DataError ZBundleEditingBase::IncludeInputSelections(int input, std::vector<UndoRecord>& records)
{
    return GetEditing().IncludeInputSelections(input, records);
}

ZData::DataError ZBundleEditingBase::IncludeAll()
{
    return GetEditing().IncludeAll();
}

// The vector is taken by value, so a caller that passes a named vector keeps its own records
// unchanged.
void ZBundleEditingBase::PushInclusionGroup(std::vector<UndoRecord> records)
{
    GetEditing().PushInclusionGroup(records);
}

ZData::DataError ZBundleEditingBase::UndoInclude()
{
    return GetEditing().UndoInclude();
}

// GetEditing() is const yet returns a non-const reference, so const on these queries binds the
// bundle's interface and not the collaborator behind it.
void ZBundleEditingBase::CollectSelectionRanges(int input, std::vector<RangeRecord>& out,
                                                bool internalOnly) const
{
    GetEditing().CollectSelectionRanges(input, out, internalOnly);
}

void ZBundleEditingBase::CollectExcludedRanges(int input, std::vector<RangeRecord>& out) const
{
    GetEditing().CollectExcludedRanges(input, out);
}

bool ZBundleEditingBase::InputHasExcludedData(int input) const
{
    return GetEditing().InputHasExcludedData(input);
}

bool ZBundleEditingBase::AnyInputHasExcludedData() const
{
    return GetEditing().AnyInputHasExcludedData();
}

bool ZBundleEditingBase::InputRangeHasExclusion(int input, uint32_t first, uint32_t last) const
{
    return GetEditing().InputRangeHasExclusion(input, first, last);
}

// Not the opposite of InputRangeHasExclusion: for a range of five samples with two excluded, both
// answer true. To learn that a whole range is excluded, test that this one is false.
bool ZBundleEditingBase::InputRangeHasInclusion(int input, uint32_t first, uint32_t last) const
{
    return GetEditing().InputRangeHasInclusion(input, first, last);
}

ZData::DataError ZBundleEditingBase::FindIndexOfValue(int input, const ZDataValue& value, bool above,
                                                      ZDataValue& found, ZStringValue& text, int& index,
                                                      bool& more) const
{
    return GetEditing().FindIndexOfValue(input, value, above, found, text, index, more);
}

uint32_t ZBundleEditingBase::GetMaxInputCount(bool valueCounts) const
{
    return GetEditing().GetMaxInputCount(valueCounts);
}

// The one virtual forward in the class. An override that still wants the collaborator to learn the
// scope has to call this body.
void ZBundleEditingBase::SetSelectionScope(const QUuid& scope)
{
    GetEditing().SetSelectionScope(scope);
}

void ZBundleEditingBase::AttachSelectionAdapter(int input, const ZSelectionSet* set)
{
    GetEditing().AttachSelectionAdapter(input, set);
}

void ZBundleEditingBase::DetachSelectionAdapter(int input)
{
    GetEditing().DetachSelectionAdapter(input);
}

void ZBundleEditingBase::RefreshSelectionAdapter(int input)
{
    GetEditing().RefreshSelectionAdapter(input);
}

// Hands out a pointer the caller may write through, even from a const bundle; null has to be
// expected.
ZSelectionSet* ZBundleEditingBase::FindInputSelectionSet(int input) const
{
    return GetEditing().FindInputSelectionSet(input);
}
