/*
 * Links the X and Y inputs of a two-dimensional bundle to the shared selection manager, through
 * one selection column for each input. A single selection passes through UpdateSelection, which
 * turns aligned rows into the column's own samples, reads the points at its ends and middle and
 * hands all of it to the manager. The pair functions make or place a selection on each of two
 * inputs and then queue both, so that the manager can work out their common result. The manager is
 * given plain pointers to the selection columns, so ForgetReaders has to be called before this
 * object goes.
 */
#include "DataBundles/ZBundleSelectionPair.h"

#include "DataBundles/ZDataBundle2D.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputSelectionColumn.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionResult.h"
#include "DataStore/Selections/ZSelectionSet.h"
#include "DataStore/Selections/ZSelectionSetKey.h"

#include <QDebug>

#include <utility>

using ZData::DataError;

namespace {

// Zero stands for a missing input or an input without a source.
int PairSourceType(const ZDataInput* input)
{
    const ZData::IDataSource* source = input ? input->GetDataSource() : nullptr;
    return source ? source->GetDataSourceType() : 0;
}

} // namespace

// The columns are made once, for the inputs present now, and hold on to those inputs. An input
// that is missing leaves its slot null, which the other functions test for.
ZBundleSelectionPair::ZBundleSelectionPair(ZDataBundle2D& bundle) : m_bundle(bundle)
{
    for (int i : {ZDataBundle2D::XInput, ZDataBundle2D::YInput}) {
        if (ZDataInput* input = bundle.GetDataInput(i))
            m_columns[i] = std::make_unique<ZInputSelectionColumn>(*input);
    }
}

ZBundleSelectionPair::~ZBundleSelectionPair() = default;

void ZBundleSelectionPair::ForgetReaders()
{
    for (const auto& column : m_columns) {
        if (column)
            ZSelectionManager::Instance().ForgetReader(column.get());
    }
}

ZDataInput* ZBundleSelectionPair::X() const
{
    return m_bundle.GetDataInput(ZDataBundle2D::XInput);
}

ZDataInput* ZBundleSelectionPair::Y() const
{
    return m_bundle.GetDataInput(ZDataBundle2D::YInput);
}

// The number is checked before it is used as an array index; any other input gives null.
ZInputSelectionColumn* ZBundleSelectionPair::ColumnOf(int input) const
{
    return input == ZDataBundle2D::XInput || input == ZDataBundle2D::YInput ? m_columns[input].get()
                                                                            : nullptr;
}

// Inputs without a source are skipped. If both read the same column, the one in the lower slot is
// returned. Without a repository to compare the tokens, source id and data-set id must both be
// equal.
ZData::ISelectionInput* ZBundleSelectionPair::FindInputForColumn(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    for (const auto& column : m_columns) {
        if (!column || !column->GetInput().GetDataSource())
            continue;
        const ZDataToken own = column->GetColumnToken();
        const bool match =
            repository ? repository->CompareTokens(own, token, 48)
                       : own.GetEUID() == token.GetEUID() && own.GetDataSetID() == token.GetDataSetID();
        if (match)
            return column.get();
    }
    return nullptr;
}

// Narrows the range to rows that have a sample in this column. For rows 2 to 6 where 2 and 6 have
// none, the first sample comes from row 3 and the last from row 5. The low index must not be above
// the high one, because the first loop ends only on a hit or on reaching the high row.
void ZBundleSelectionPair::MapSelectionToSource(const ZDataInput& input, ZSelection& selection)
{
    // Without aligned caches a row is the column's own sample.
    const auto map = [&input](uint32_t row, bool forward) {
        return input.HasReadCache() ? input.MapToAlignedIndex(row, forward) : row;
    };
    const uint32_t low = selection.GetLowIndex();
    const uint32_t high = selection.GetHighIndex();
    uint32_t first = ZSelection::NoIndex;
    uint32_t i = low;
    // The end is tested inside the loop, after the high row has been tried too, so the counter is
    // never stepped past it.
    for (;; ++i) {
        first = map(i, true);
        if (first != ZSelection::NoIndex || i == high)
            break;
    }
    if (first == ZSelection::NoIndex) {
        // No row of the range has a sample, so the selection is left without a range; callers have
        // to check it again.
        selection.SetIndexRange(ZSelection::NoIndex, ZSelection::NoIndex);
    } else if (i == high) {
        selection.SetIndexRange(first, first);
    } else {
        uint32_t last = ZSelection::NoIndex;
        // Walks down no further than the row that gave the first sample, so j cannot wrap below
        // zero.
        for (uint32_t j = high;; --j) {
            last = map(j, false);
            if (last != ZSelection::NoIndex || j == i)
                break;
        }
        selection.SetIndexRange(first, last == ZSelection::NoIndex ? first : last);
    }
    // Marks the indexes as the column's own samples, which keeps UpdateSelection from mapping them
    // a second time.
    selection.SetIndicesMapped(true);
}

// On failure the selection is replaced by a default one, so the range that could not be read does
// not reach the manager. The text in which serves only the log message.
bool ZBundleSelectionPair::ReadSelectionPoint(const char* which, uint32_t index, ZDataValue& x, ZDataValue& y,
                                              ZSelection& selection) const
{
    const DataError error = m_bundle.ReadPointAt(index, x, y);
    if (error == DataError::NoError)
        return true;
    qDebug().noquote() << QStringLiteral(
                              "ZDataBundle2D::UpdateSelection: Error getting data values for index "
                              "type selection %1: errorr = %2(%3)")
                              .arg(QLatin1String(which), ZData::DataErrorToString(error))
                              .arg(int(error));
    selection = ZSelection();
    return false;
}

void ZBundleSelectionPair::UpdateSelection(int input, ZSelection& selection, bool force)
{
    if (input < 0 || input >= m_bundle.GetInputCount())
        return;
    ZSelectionResult points;
    const ZDataInput* in = m_bundle.GetDataInput(input);
    const int type = PairSourceType(in);
    const bool ownColumn = type != ZData::ToCode(ZData::DataSourceType::Time) &&
                           type != ZData::ToCode(ZData::DataSourceType::Index);
    // Asked twice, since the mapping in between can leave the selection without a range.
    const auto indexSet = [&selection] {
        return selection.GetType() == ZSelection::IndexRange &&
               selection.GetLowIndex() != ZSelection::NoIndex &&
               selection.GetHighIndex() != ZSelection::NoIndex;
    };
    ZDataRepository* repository = ZDataRepository::Instance();
    const bool matches = in->GetDataSource() && repository &&
                         repository->CompareTokens(selection.GetToken(), in->GetToken(), 48);
    // Points are read only for an index range on the input's own column; time and index columns
    // are left out. Other selections still go to the manager, with an empty result.
    if (indexSet() && ownColumn && matches) {
        // Aligned rows are not the column's samples: the selection keeps the latter.
        if (m_bundle.GetEffectiveAlignmentMode() != 1 && !selection.AreIndicesMapped())
            MapSelectionToSource(*in, selection);
        if (indexSet()) {
            uint32_t start = selection.GetLowIndex();
            uint32_t stop = selection.GetHighIndex();
            if (selection.AreIndicesMapped() && in->HasReadCache()) {
                // ReadPointAt takes rows of the bundle, so samples are turned back into aligned
                // rows first. If aligned order runs against sample order, say samples 4 and 9 at
                // rows 7 and 3, the ends are swapped to 3 and 7.
                start = in->FindAlignedIndex(double(start));
                stop = in->FindAlignedIndex(double(stop));
                if (start != ZSelection::NoIndex && stop != ZSelection::NoIndex && stop < start)
                    std::swap(start, stop);
            }
            ZDataValue sx, sy, ex, ey, mx, my;
            // Halving the distance avoids the overflow that start + stop could have: rows 10 to 15
            // give 12.
            const uint32_t middle = start + (stop - start) / 2;
            bool read = ReadSelectionPoint("start point", start, sx, sy, selection);
            // A single row is read once and serves as start, middle and end.
            if (read && stop == start) {
                ex = mx = sx;
                ey = my = sy;
            } else if (read) {
                read = ReadSelectionPoint("stop point", stop, ex, ey, selection) &&
                       ReadSelectionPoint("mid point", middle, mx, my, selection);
            }
            // The result is filled only when all the points were read; otherwise it keeps its
            // defaults.
            if (read && !selection.IsEmpty()) {
                points.count = 1;
                points.firstIndex = start;
                points.lastIndex = stop;
                points.middleIndex = middle;
                points.firstValue1 = sx;
                points.firstValue2 = sy;
                points.lastValue1 = ex;
                points.lastValue2 = ey;
                points.middleValue1 = mx;
                points.middleValue2 = my;
            }
        }
    }
    ZSelectionManager::Instance().UpdateOrAddSelection(selection, force, true, points);
}

// Extends the selection the user already has on the X column; without one nothing is selected.
// Only a is changed beyond its owner.
void ZBundleSelectionPair::SelectAll(ZSelection& a, ZSelection& b)
{
    a.SetOwningBundle(&m_bundle);
    b.SetOwningBundle(&m_bundle);
    if (!X() || !X()->GetDataSource())
        return;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    ZSelectionSet* set =
        manager.FindSelectionSet(m_bundle.GetSelectionScope(), ZSelectionSetKey(X()->GetToken()));
    const ZSelection user = set ? set->FindUserSelectionForColumn(X()->GetToken()) : ZSelection();
    if (user.GetID().isNull())
        return;
    a = manager.FindSelection(user.GetID());
    // The line above replaced a with the manager's copy, so the owner has to be set again.
    a.SetOwningBundle(&m_bundle);
    a.SelectAll();
    UpdateSelection(ZDataBundle2D::XInput, a, false);
}

void ZBundleSelectionPair::SelectValueRanges(int inputA, const ZDataValue& startA, const ZDataValue& stopA,
                                             ZSelection& a, int inputB, const ZDataValue& startB,
                                             const ZDataValue& stopB, ZSelection& b)
{
    const auto make = [this](int input, const ZDataValue& start, const ZDataValue& stop, ZSelection& out) {
        if (input < 0 || input >= m_bundle.GetInputCount())
            return false;
        out = m_bundle.GetInputSelection(input, start, stop);
        out.SetOwningBundle(&m_bundle);
        // A null id means no selection could be made for the values; it is not passed to the
        // manager.
        if (out.GetID().isNull())
            return false;
        UpdateSelection(input, out, false);
        return true;
    };
    // Both calls run before their results are combined, so the second selection is still made when
    // the first one fails.
    const bool madeA = make(inputA, startA, stopA, a);
    const bool madeB = make(inputB, startB, stopB, b);
    if (madeA && madeB)
        ZSelectionManager::Instance().QueueSelectionUpdate(a, b, ColumnOf(inputA), ColumnOf(inputB));
}

void ZBundleSelectionPair::SetSelectionPair(int inputA, ZSelection& a, int inputB, ZSelection& b, bool force)
{
    a.SetOwningBundle(&m_bundle);
    b.SetOwningBundle(&m_bundle);
    if (!ColumnOf(inputA) || !ColumnOf(inputB))
        return;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    // True when the manager already has this selection with the same content and the same active
    // state.
    const auto holds = [&manager](const ZSelection& selection) {
        const ZSelectionSet* set = manager.FindSetOfSelection(selection.GetID());
        if (!set || !set->ContainsSelection(selection.GetID()))
            return false;
        const ZSelection held = set->GetSelection(selection.GetID());
        return held == selection && held.IsActive() == selection.IsActive();
    };
    // An unchanged pair is not placed and queued again unless the caller forces it.
    if (!force && holds(a) && holds(b))
        return;
    // The two stand or fall together: one inactive selection removes both, and the working
    // selection with them.
    if (!a.IsActive() || !b.IsActive()) {
        manager.RemoveSelection(a.GetID());
        manager.RemoveSelection(b.GetID());
        m_bundle.ResetWorkingSelection();
        return;
    }
    if (a.GetType() != ZSelection::ValueRange)
        return;
    const auto place = [&](int input, ZSelection& selection, bool mayBeWorking) {
        // A selection without an id is only a pair of values so far. It is made anew for the input
        // from its begin and end value, which also means setting its owner again.
        if (selection.GetID().isNull() && selection.GetType() == ZSelection::ValueRange) {
            selection = m_bundle.GetInputValueRangeSelection(input, selection.GetBeginValue(),
                                                             selection.GetEndValue());
            selection.SetOwningBundle(&m_bundle);
        }
        m_bundle.AttachSelectionAdapter(
            input,
            manager.FindSelectionSet(m_bundle.GetSelectionScope(), ZSelectionSetKey(selection.GetToken())));
        // Only the first selection, and only on a time column, becomes the bundle's working
        // selection; the others go directly to the manager.
        if (mayBeWorking &&
            PairSourceType(m_bundle.GetDataInput(input)) == ZData::ToCode(ZData::DataSourceType::Time))
            m_bundle.SetWorkingSelection(selection);
        else
            manager.UpdateOrAddSelection(selection, true, true, ZSelectionResult());
    };
    place(inputA, a, true);
    place(inputB, b, false);
    manager.QueueSelectionUpdate(a, b, ColumnOf(inputA), ColumnOf(inputB));
}

// Rebuilds the pair from what the manager holds: for each input, the first value range in its set
// that is not internal. An input without one contributes a default selection, and the pair is
// queued all the same.
void ZBundleSelectionPair::RelinkSelectionPair()
{
    if (!X() || !Y())
        return;
    ZSelectionManager& manager = ZSelectionManager::Instance();
    ZSelection pair[2];
    for (int i : {ZDataBundle2D::XInput, ZDataBundle2D::YInput}) {
        const ZDataInput* input = m_bundle.GetDataInput(i);
        ZSelectionSet* set =
            manager.FindSelectionSet(m_bundle.GetSelectionScope(), ZSelectionSetKey(input->GetToken()));
        // The loop runs over copies, not over the set's own list.
        std::vector<ZSelection> selections;
        if (set)
            set->CopySelections(selections);
        for (const ZSelection& selection : selections) {
            if (!selection.IsInternal() && selection.GetType() == ZSelection::ValueRange) {
                pair[i] = selection;
                pair[i].SetOwningBundle(&m_bundle);
                break;
            }
        }
    }
    manager.QueueSelectionUpdate(pair[ZDataBundle2D::XInput], pair[ZDataBundle2D::YInput],
                                 ColumnOf(ZDataBundle2D::XInput), ColumnOf(ZDataBundle2D::YInput));
}
