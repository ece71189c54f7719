/*
 * Checks ZSelectionManager: creating and removing selections, moving index ranges when rows are
 * deleted and restored, and saving and loading the tree of scopes, sets and selections. The
 * manager finds a selection's set and scope by the selection's id, and many tests check that this
 * index agrees with what the sets really hold. The fixture has one scope, whose events go to a
 * recorder. Later tests build XML documents from small helpers and load them, mainly to see what
 * repeated ids and replaced scopes do to the index.
 */
#include "DataStore/Selections/ZSelectionManager.h"
#include "DataStore/Selections/ZSelectionScope.h"
#include "DataStore/Selections/ZSelectionSet.h"

#include "SelectionColumnToken.h"
#include "SelectionEventRecorder.h"
#include "support/MessageCapture.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>

#include <map>

namespace {

// Differs from kColumn in the first id alone, which is enough to make it a different column with a
// set of its own.
const ZDataToken kOtherColumn(QUuid("{99999999-2222-3333-4444-555555555555}"),
                              QUuid("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"), 1001, 3);

class SelectionManagerTest : public ::testing::Test
{
protected:
    SelectionManagerTest() : scopeId(QUuid::createUuid())
    {
        manager.AddScope(scopeId);
        recorder = std::make_unique<SelectionEventRecorder>(*manager.FindScope(scopeId));
    }

    // A user index selection created through the manager.
    QUuid CreateIndexSelection(uint32_t low, uint32_t high)
    {
        // The selection is changed as a copy, so without the update below the manager would keep
        // one that has no range.
        const QUuid id = manager.CreateSelection(kColumn, scopeId);
        ZSelection selection = manager.FindSelection(id);
        selection.SetIndexRange(low, high);
        manager.UpdateOrAddSelection(selection, false, true, ZSelectionResult());
        return id;
    }

    // Looks the set up on each call instead of keeping a pointer, because the manager deletes a
    // set together with its last user selection. The result is null in that case.
    ZSelectionSet* ColumnSet() { return manager.FindSelectionSet(scopeId, ZSelectionSetKey(kColumn)); }

    ZSelectionManager manager;
    QUuid scopeId;
    // Declared after the manager and so destroyed before it, since it is subscribed to events of a
    // scope the manager holds. Tests that make the manager drop or replace that scope reset the
    // recorder first.
    std::unique_ptr<SelectionEventRecorder> recorder;
};

} // namespace

TEST_F(SelectionManagerTest, CreateSelectionNeedsAnExistingScope)
{
    // An unknown scope is reported by a null id or a null pointer; the manager does not create the
    // scope on the way.
    EXPECT_TRUE(manager.CreateSelection(kColumn, QUuid::createUuid()).isNull());
    EXPECT_FALSE(manager.HasScope(QUuid::createUuid()));
    EXPECT_EQ(manager.FindOrCreateSelectionSet(kColumn, QUuid::createUuid()), nullptr);
}

TEST_F(SelectionManagerTest, FirstSelectionCreatesTheSetAndRemovingItDeletesTheSet)
{
    const QUuid id = manager.CreateSelection(kColumn, scopeId);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(recorder->Kinds(), std::vector<QString>({"added"}));
    ZSelectionSet* set = manager.FindSetOfSelection(id);
    ASSERT_NE(set, nullptr);
    // The index by selection id and the lookup by scope and column must lead to the same object.
    EXPECT_EQ(set, ColumnSet());
    EXPECT_EQ(manager.ScopeOfSelection(id), scopeId);
    const ZSelection created = manager.FindSelection(id);
    EXPECT_TRUE(created.IsActive());
    // A new selection is active but has no type until a range is set on it.
    EXPECT_EQ(created.GetType(), ZSelection::None);

    manager.RemoveSelection(id);
    EXPECT_EQ(recorder->Kinds(), std::vector<QString>({"added", "removed"}));
    EXPECT_EQ(ColumnSet(), nullptr);
    // Looking up an id that is gone gives a selection with a null id, which is how a caller can
    // tell that nothing was found.
    EXPECT_EQ(manager.FindSelection(id).GetID(), QUuid());
}

TEST_F(SelectionManagerTest, SetStaysWhileAUserSelectionRemains)
{
    const QUuid a = manager.CreateSelection(kColumn, scopeId);
    const QUuid b = manager.CreateSelection(kColumn, scopeId);
    manager.RemoveSelection(a);
    ASSERT_NE(ColumnSet(), nullptr);
    EXPECT_EQ(ColumnSet()->UserSelectionCount(), 1);
    EXPECT_EQ(manager.FindSelection(b).GetID(), b);
}

// Produces a state in which the manager can find the set for an id while the set no longer holds
// the selection. The update then has to add it first, and the new range is announced as an update
// after that.
TEST_F(SelectionManagerTest, NewIndexRangeIsAnnouncedAddedThenUpdated)
{
    const QUuid id = manager.CreateSelection(kColumn, scopeId);
    ZSelectionSet* set = manager.FindSetOfSelection(id);
    set->ClearSelections(); // the index still names the set
    recorder->entries.clear();
    ZSelection selection(id, kColumn);
    selection.SetIndexRange(2, 5);
    manager.UpdateOrAddSelection(selection, false, true, ZSelectionResult());
    EXPECT_EQ(recorder->Kinds(), std::vector<QString>({"added", "updated"}));
}

// A range before the deletion and what is expected of it afterwards, with both ends included. The
// new bounds are not looked at when the range is to be removed.
struct DeletionCase
{
    uint32_t low, high;
    bool removed;
    uint32_t newLow, newHigh;
};

TEST_F(SelectionManagerTest, DeletedRowsMoveShrinkOrRemoveIndexRanges)
{
    // Rows 10 to 19 are deleted, ten in total. The range 25-30 moves down by ten; 12-25 loses 12
    // to 19, and its remaining rows 20 to 25 become 10 to 15; 5-30 has 26 rows, keeps 16 and ends
    // at 20.
    const DeletionCase cases[] = {
        {25, 30, false, 15, 20}, // after the deleted rows
        {5, 12, false, 5, 9},    // ends inside them
        {12, 25, false, 10, 15}, // begins inside them
        {12, 15, true, 0, 0},    // wholly inside
        {5, 30, false, 5, 20},   // spans them
        {10, 19, true, 0, 0},    // exactly the deleted rows
        {0, 5, false, 0, 5},     // before them: untouched
    };
    std::vector<QUuid> ids;
    for (const DeletionCase& c : cases)
        ids.push_back(CreateIndexSelection(c.low, c.high));
    // A selection without an index range sits in the same set and must come through the deletion
    // unchanged.
    const QUuid valueId = manager.CreateSelection(kColumn, scopeId);
    // Drops the events from creating the selections, so the counts below cover the deletion alone.
    recorder->entries.clear();

    const QUuid record = manager.AdjustForDeletedRows(kColumn, scopeId, 10, 19);
    ASSERT_FALSE(record.isNull());
    for (size_t i = 0; i < ids.size(); ++i) {
        const ZSelection now = ColumnSet()->GetSelection(ids[i]);
        const DeletionCase& c = cases[i];
        if (c.removed) {
            // The rest of the row is skipped, because a removed selection has no bounds to
            // compare.
            EXPECT_TRUE(now.GetID().isNull()) << c.low << "-" << c.high;
            continue;
        }
        EXPECT_EQ(now.GetLowIndex(), c.newLow) << c.low << "-" << c.high;
        EXPECT_EQ(now.GetHighIndex(), c.newHigh) << c.low << "-" << c.high;
    }
    EXPECT_EQ(ColumnSet()->GetSelection(valueId).GetType(), ZSelection::None);
    int updated = 0, removed = 0;
    for (const auto& entry : recorder->entries) {
        updated += entry.kind == "updated";
        removed += entry.kind == "removed";
    }
    // Four ranges changed and two lay wholly in the deleted rows. The range 0-5 is in neither
    // count, so an untouched selection must not be announced.
    EXPECT_EQ(updated, 4);
    EXPECT_EQ(removed, 2);

    recorder->entries.clear();
    // Has to bring back the exact old bounds. They cannot be computed from the new ones: 5-9 alone
    // does not tell that the range once ended at 12.
    manager.RestoreDeletedRows(record);
    for (size_t i = 0; i < ids.size(); ++i) {
        const ZSelection now = ColumnSet()->GetSelection(ids[i]);
        EXPECT_EQ(now.GetLowIndex(), cases[i].low);
        EXPECT_EQ(now.GetHighIndex(), cases[i].high);
    }
    int added = 0;
    for (const auto& entry : recorder->entries)
        added += entry.kind == "added";
    EXPECT_EQ(added, 2) << "removed ranges come back announced as added";
    // The record is used up by the restore.
    EXPECT_EQ(manager.GetDeletionRecordCount(), 0);
}

TEST_F(SelectionManagerTest, DeletionWithBadRangeOrUnknownColumnDoesNothing)
{
    // This range spans most of the rows tried below, so a call that wrongly went ahead would
    // change its upper end from 30.
    const QUuid id = CreateIndexSelection(5, 30);
    EXPECT_TRUE(manager.AdjustForDeletedRows(kColumn, scopeId, 19, 10).isNull()) << "reversed range";
    EXPECT_TRUE(manager.AdjustForDeletedRows(kColumn, scopeId, ZSelection::NoIndex, 10).isNull());
    EXPECT_TRUE(manager.AdjustForDeletedRows(kOtherColumn, scopeId, 1, 2).isNull());
    EXPECT_TRUE(manager.AdjustForDeletedRows(kColumn, QUuid::createUuid(), 1, 2).isNull());
    // A refused call must not leave a record behind, because records are undone from the most
    // recent one and an extra one would block those below it.
    EXPECT_EQ(manager.GetDeletionRecordCount(), 0);
    EXPECT_EQ(ColumnSet()->GetSelection(id).GetHighIndex(), 30u);
}

TEST_F(SelectionManagerTest, RestoreOnlyUndoesTheMostRecentRecordWithItsId)
{
    const QUuid id = CreateIndexSelection(20, 30);
    // Each call removes five rows in front of the range, so it moves from 20-30 to 15-25 and then
    // to 10-20.
    const QUuid first = manager.AdjustForDeletedRows(kColumn, scopeId, 0, 4);  // -> 15..25
    const QUuid second = manager.AdjustForDeletedRows(kColumn, scopeId, 0, 4); // -> 10..20
    ASSERT_EQ(ColumnSet()->GetSelection(id).GetLowIndex(), 10u);

    // Undoing the older deletion first would put back bounds that were taken before the newer one,
    // so the call is ignored and both records stay.
    manager.RestoreDeletedRows(first);
    EXPECT_EQ(ColumnSet()->GetSelection(id).GetLowIndex(), 10u) << "not the top record: nothing restored";
    EXPECT_EQ(manager.GetDeletionRecordCount(), 2);

    manager.RestoreDeletedRows(second);
    EXPECT_EQ(ColumnSet()->GetSelection(id).GetLowIndex(), 15u);
    manager.RestoreDeletedRows(first);
    EXPECT_EQ(ColumnSet()->GetSelection(id).GetLowIndex(), 20u);
    // The id has been used already and no record is left, so this call has nothing to do.
    manager.RestoreDeletedRows(first);
    EXPECT_EQ(manager.GetDeletionRecordCount(), 0);
}

TEST_F(SelectionManagerTest, ResetForgetsEverySelectionButKeepsDeletionRecords)
{
    const QUuid id = CreateIndexSelection(1, 2);
    // Deletes row 0 in front of the range to create one record, which has to outlive the reset
    // below.
    manager.AdjustForDeletedRows(kColumn, scopeId, 0, 0);
    // Unsubscribes before the reset takes the scope away.
    recorder.reset();
    manager.Reset();
    EXPECT_EQ(manager.FindSetOfSelection(id), nullptr);
    EXPECT_TRUE(manager.ScopeOfSelection(id).isNull());
    EXPECT_FALSE(manager.HasScope(scopeId));
    EXPECT_EQ(manager.GetDeletionRecordCount(), 1);
}

TEST_F(SelectionManagerTest, SavesAndLoadsTheTreeAsItsOwnElement)
{
    const QUuid value = manager.CreateSelection(kColumn, scopeId);
    ZSelection selection = manager.FindSelection(value);
    selection.SetValueRange(ZDataValue(1.0), ZDataValue(2.0));
    manager.UpdateOrAddSelection(selection, false, true, ZSelectionResult());
    // An internal selection, tied to the user's selection as its parent in the way a found run
    // would be. It is added to the set directly and not through the manager.
    ZSelection run(QUuid::createUuid(), kColumn);
    run.SetInternal(true);
    run.SetParentID(value);
    run.SetIndexRange(3, 4);
    ColumnSet()->AddSelection(run, false);
    manager.FindOrCreateSelectionSet(kOtherColumn, scopeId); // an empty set
    const QUuid emptyScope = QUuid::createUuid();
    manager.AddScope(emptyScope);

    QDomDocument document;
    // The manager's element is placed inside a larger document, to show that saving and loading
    // work on the element they are given and not on the document's root.
    QDomElement repository = document.createElement(QStringLiteral("DataRepository"));
    document.appendChild(repository);
    QDomElement element = document.createElement(QStringLiteral("SelectionManager"));
    repository.appendChild(element);
    manager.Save(element);
    EXPECT_EQ(element.attributes().size(), 0);
    // The tree has two scopes, one of them empty, two sets, one of them empty, and two selections,
    // the user's and the internal one. Empty scopes and sets must be written too, or they would be
    // lost on loading.
    EXPECT_EQ(element.elementsByTagName(QStringLiteral("SelectionScope")).size(), 2);
    EXPECT_EQ(element.elementsByTagName(QStringLiteral("SelectionSet")).size(), 2);
    EXPECT_EQ(element.elementsByTagName(QStringLiteral("Selection")).size(), 2);

    QDomDocument reread;
    ASSERT_TRUE(reread.setContent(document.toString()));
    // Loads into a fresh manager, so that whatever is found there came from the text.
    ZSelectionManager loaded;
    loaded.Load(reread.documentElement().firstChildElement(QStringLiteral("SelectionManager")));
    EXPECT_TRUE(loaded.HasScope(emptyScope));
    ZSelectionSet* set = loaded.FindSetOfSelection(value);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(loaded.ScopeOfSelection(value), scopeId);
    EXPECT_DOUBLE_EQ(loaded.FindSelection(value).GetHighValue().GetRawValue(), 2.0);
    std::vector<ZSelection> all;
    set->CopySelections(all);
    // An ASSERT, because the next line reads the second element. The internal selection is
    // expected after the user's one.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[1].IsInternal());
    EXPECT_EQ(loaded.FindSetOfSelection(run.GetID()), nullptr) << "internal selections are not indexed";
    ZSelectionSet* empty = loaded.FindSelectionSet(scopeId, ZSelectionSetKey(kOtherColumn));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->UserSelectionCount(), 0);
}

TEST_F(SelectionManagerTest, LoadingSurvivesDamagedTokensAndReplacesAScope)
{
    QDomDocument document;
    // The damage is spread over several places: both tokens are unreadable, the begin index 9 is
    // larger than the end index 4, and the last scope has no id.
    ASSERT_TRUE(document.setContent(
        QStringLiteral(
            "<SelectionManager>"
            "<SelectionScope SelectionScopeID='%1'>"
            "<SelectionSet SelectionDataToken='@@@'>"
            "<Selection SelectionID='{01234567-89ab-cdef-0123-456789abcdef}' SelectionDataToken='!!' "
            "SelectionActive='TRUE' SelectionType='2' SelectionBeginIndex='9' SelectionEndIndex='4'/>"
            "</SelectionSet></SelectionScope><SelectionScope/></SelectionManager>")
            .arg(scopeId.toString())));
    // Gives the existing scope a set for kColumn, so its absence after the load proves that the
    // scope was replaced and not merged.
    CreateIndexSelection(1, 2);
    recorder.reset();
    manager.Load(document.documentElement());
    const QUuid id("{01234567-89ab-cdef-0123-456789abcdef}");
    const ZSelection loaded = manager.FindSelection(id);
    // The bounds come back in order, 4 to 9, although the document has them reversed.
    EXPECT_EQ(loaded.GetLowIndex(), 4u);
    EXPECT_EQ(loaded.GetHighIndex(), 9u);
    // The unreadable token costs the selection its column ids but not its place: it is still
    // loaded and found by its id.
    EXPECT_TRUE(loaded.GetToken().GetEUID().isNull());
    EXPECT_EQ(manager.FindSelectionSet(scopeId, ZSelectionSetKey(kColumn)), nullptr)
        << "the loaded scope replaced the old one";
    EXPECT_TRUE(manager.HasScope(QUuid())) << "a scope without id loads under the null id";
}

namespace {

// Ids of the documents below: scopes, selections and two columns' set keys.
const QString kScopeA = QStringLiteral("{5c000000-0000-4000-8000-00000000000a}");
const QString kScopeB = QStringLiteral("{5c000000-0000-4000-8000-00000000000b}");
const QString kFirst = QStringLiteral("{38827cba-1807-4287-9078-f69ab85685e7}");
const QString kSecond = QStringLiteral("{b6831afb-b438-4c33-8a88-0e9db595e382}");
const QString kSetOne = QStringLiteral("AAAD6RAAAAAAAAAAAAAAAAAAAAJeehwAAABAAIAAAAAAAAACAAAAAA==");
const QString kSetTwo = QStringLiteral("AAAD6BAAAAAAAAAAAAAAAAAAAAFeehwAAABAAIAAAAAAAAABAAAABw==");

// Writes an active selection with an index range. The low index also serves as a mark, because the
// documents give different ranges to selections that share an id.
QString Selection(const QString& id, int low, int high)
{
    return QStringLiteral("<Selection SelectionID='%1' SelectionActive='TRUE' SelectionType='2' "
                          "SelectionBeginIndex='%2' SelectionEndIndex='%3'/>")
        .arg(id)
        .arg(low)
        .arg(high);
}

QString Set(const QString& key, const QString& selections)
{
    // Both texts are inserted by one call to arg, so a percent sign within the inserted selections
    // would not be taken for a place marker.
    return QStringLiteral("<SelectionSet SelectionDataToken='%1'>%2</SelectionSet>").arg(key, selections);
}

QString Scope(const QString& id, const QString& sets)
{
    return QStringLiteral("<SelectionScope SelectionScopeID='%1'>%2</SelectionScope>").arg(id, sets);
}

struct RepeatedIdCase
{
    const char* name;
    QString document; // the children of "SelectionManager"
    size_t visible;   // user selections left in the scopes
    bool logged;      // a repeated id was refused with a message
};

// A repeated id may count once. In the first case, scope B takes kFirst before scope A can, and
// the second element for scope A adds nothing, so its kSecond is not counted and 1 remains. In the
// case with two scopes, the refusal of the second kFirst must not cost its neighbour kSecond, so 2
// remain.
const RepeatedIdCase kRepeatedIds[] = {
    {"ScopeIdRepeatedAfterItsSelectionWasTakenElsewhere",
     Scope(kScopeB, Set(kSetOne, Selection(kFirst, 1, 2))) +
         Scope(kScopeA, Set(kSetOne, Selection(kFirst, 3, 4))) +
         Scope(kScopeA, Set(kSetTwo, Selection(kSecond, 5, 6))),
     1, true},
    {"SelectionIdRepeatedInTwoSetsOfAScope",
     Scope(kScopeA, Set(kSetOne, Selection(kFirst, 1, 2)) + Set(kSetTwo, Selection(kFirst, 3, 4))), 1, true},
    {"SelectionIdRepeatedInOneSet",
     Scope(kScopeA, Set(kSetOne, Selection(kFirst, 1, 2) + Selection(kFirst, 3, 4))), 1, true},
    {"SelectionIdRepeatedInTwoScopes",
     Scope(kScopeA, Set(kSetOne, Selection(kFirst, 1, 2))) +
         Scope(kScopeB, Set(kSetOne, Selection(kFirst, 3, 4) + Selection(kSecond, 5, 6))),
     2, true},
    {"DistinctIds",
     Scope(kScopeA, Set(kSetOne, Selection(kFirst, 1, 2))) +
         Scope(kScopeB, Set(kSetTwo, Selection(kSecond, 3, 4))),
     2, false},
};

class SelectionManagerRepeatedIds : public SelectionManagerTest,
                                    public ::testing::WithParamInterface<RepeatedIdCase>
{
};

} // namespace

// Walks from the scopes down to the selections and asks the index for each one found, so a
// selection that is held by a set but missing from the index, or indexed under another set, fails
// the test.
TEST_P(SelectionManagerRepeatedIds, EveryLoadedSelectionIsFoundByItsId)
{
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral("<SelectionManager>%1</SelectionManager>").arg(GetParam().document)));
    // Has to exist before the load, since the messages checked at the end are written during it.
    MessageCapture capture;
    manager.Load(document.documentElement());
    size_t visible = 0;
    for (const QString& scope : {kScopeA, kScopeB}) {
        ZSelectionScope* found = manager.FindScope(QUuid(scope));
        // Some of the documents have no scope B, so a missing scope is skipped here and the count
        // at the end decides whether too little was loaded.
        if (!found)
            continue;
        QList<ZSelectionSet*> sets;
        found->GetSelectionSets(sets);
        for (ZSelectionSet* set : sets) {
            std::vector<ZSelection> selections;
            set->CopyUserSelections(selections);
            for (const ZSelection& selection : selections) {
                SCOPED_TRACE(selection.GetID().toString().toStdString());
                EXPECT_EQ(manager.FindSetOfSelection(selection.GetID()), set);
                EXPECT_EQ(manager.ScopeOfSelection(selection.GetID()), QUuid(scope));
                // Two selections with the same id have different low indices in these documents,
                // so this tells whether the index leads to the copy that is really in the set.
                EXPECT_EQ(manager.FindSelection(selection.GetID()).GetLowIndex(), selection.GetLowIndex());
                ++visible;
            }
        }
    }
    // Without this count, a load that dropped everything would pass, because the loops above would
    // have nothing to check.
    EXPECT_EQ(visible, GetParam().visible);
    EXPECT_EQ(capture.GetLines().filter(QStringLiteral("repeat")).isEmpty(), !GetParam().logged)
        << capture.GetLines().join(QLatin1Char('\n')).toStdString();
}

// The case names become parts of the test names, so they must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Documents, SelectionManagerRepeatedIds, ::testing::ValuesIn(kRepeatedIds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionManagerTest, AReplacedScopeTakesItsSelectionsOutOfTheIndex)
{
    // The scope that the document replaces held a selection whose id the
    // document gives to another scope's selection: that one is found.
    const QUuid old = CreateIndexSelection(1, 2);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QStringLiteral("<SelectionManager>%1%2</SelectionManager>")
                                        .arg(Scope(scopeId.toString(), Set(kSetOne, Selection(kFirst, 3, 4))),
                                             Scope(kScopeB, Set(kSetTwo, Selection(old.toString(), 5, 6))))));
    recorder.reset();
    manager.Load(document.documentElement());
    // If replacing the first scope left its old entry in the index, this id would lead to a set
    // that is gone, or would be refused as a repeat in scope B.
    EXPECT_EQ(manager.ScopeOfSelection(old), QUuid(kScopeB));
    EXPECT_EQ(manager.FindSelection(old).GetLowIndex(), 5u);
    EXPECT_EQ(manager.FindSelection(QUuid(kFirst)).GetLowIndex(), 3u);

    // A scope replaced by a document without that selection forgets it.
    QDomDocument again;
    ASSERT_TRUE(again.setContent(QStringLiteral("<SelectionManager>%1</SelectionManager>")
                                     .arg(Scope(kScopeB, Set(kSetTwo, Selection(kSecond, 1, 1))))));
    // Replaces scope B with one that holds kSecond alone, so the old id has no selection left and
    // both lookups must come back empty.
    manager.Load(again.documentElement());
    EXPECT_EQ(manager.FindSetOfSelection(old), nullptr);
    EXPECT_TRUE(manager.ScopeOfSelection(old).isNull());
}

TEST(SelectionManagerInstance, CreatedOnFirstUseAndDeleted)
{
    ZSelectionManager::CreateInstance();
    ZSelectionManager& instance = ZSelectionManager::Instance();
    EXPECT_EQ(&instance, &ZSelectionManager::Instance());
    const QUuid scope = QUuid::createUuid();
    instance.AddScope(scope);
    ZSelectionManager::DeleteInstance();
    // Asking for the instance after it was deleted creates a new one, which knows nothing of the
    // scope added before.
    EXPECT_FALSE(ZSelectionManager::Instance().HasScope(scope));
    // Deletes the instance that the line above has just created, so none is left over for other
    // tests.
    ZSelectionManager::DeleteInstance();
}
