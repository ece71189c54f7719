// The data-source symbols: one per source, kept in step with the repository
// through additions, renames, deletions, restorations and replacements, with
// the lines that use them kept pointing at the right source.
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "DataSources/SingleValues/ZExperimentalConstant.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "framework/base/CrossPlatform/Calculator/CalcSourceFixture.h"

#include <map>
#include <random>

using namespace calctest;

namespace {

using ManagerTest = SourceFixture;

// Each source is added to the repository only, and its symbol is then looked up by the bracketed
// name, so a source named "source 1000" has to answer to "[source 1000]". The manager is never
// told of a source directly.
TEST_F(ManagerTest, EverySourceGetsASymbolOfItsKind)
{
    // Types 1003 and 1011 share one kind, as do 100 and 101. The later check of GetSourceType
    // therefore tells apart what the kind alone cannot.
    const struct
    {
        int32_t type;
        qint32 kind;
    } cases[] = {
        {1000, CalcSymbolKind::SensorColumn},     {1001, CalcSymbolKind::UserEnteredColumn},
        {1002, CalcSymbolKind::TimeColumn},       {1003, CalcSymbolKind::OtherColumn},
        {1005, CalcSymbolKind::ModelRangeColumn}, {1007, CalcSymbolKind::CalculatedColumn},
        {1011, CalcSymbolKind::OtherColumn},      {100, CalcSymbolKind::Constant},
        {101, CalcSymbolKind::Constant},
    };
    for (const auto& c : cases) {
        const QString name = QStringLiteral("source %1").arg(c.type);
        ZData::IDataSource* source = AddSource(name, c.type);
        CalcSymbol* symbol = manager->FindSymbol(QByteArray("[") + name.toUtf8() + "]");
        ASSERT_NE(symbol, nullptr) << c.type;
        EXPECT_EQ(symbol->kind, c.kind) << c.type;
        EXPECT_EQ(symbol->scope, 4);
        EXPECT_EQ(symbol->dataSourceName, 1);
        EXPECT_EQ(symbol->euid, source->GetEUID());
        // The lookup by name and the lookup by EUID have to lead to the same object, not to two
        // equal ones, since lines hold the symbol by pointer.
        EXPECT_EQ(manager->FindSymbolByEUID(source->GetEUID()), symbol);
        EXPECT_EQ(manager->GetSourceType(symbol), c.type);
        EXPECT_EQ(manager->FindConstantSymbol(symbol->name) != nullptr, c.kind == CalcSymbolKind::Constant);
    }
    // A constant's symbol carries its value and follows it.
    auto* constant = SourceAs<FakeCalcSingleValueKind>(AddSource("g", 100)->GetEUID());
    // The symbol was made when the source was added, before this value was set, so 9.81 can reach
    // it only through the source's change notice.
    constant->SetValue(ZDataValue(9.81));
    CalcSymbol* g = manager->FindSymbol("[g]");
    EXPECT_EQ(g->value, 9.81);
    EXPECT_TRUE(scopes.log.contains(QStringLiteral("value of [g] in 1 (1)")));
    // A second value shows that the symbol goes on following the constant and did not just take
    // one late reading.
    constant->SetValue(ZDataValue(1.5));
    EXPECT_EQ(g->value, 1.5);
}

// Jobs that note the value of a symbol when they are stopped and resumed.
class SymbolWatchingJobs : public ICalcEvaluationJobs
{
public:
    // The symbol is not owned and is read at each call, so it has to outlive its use by these
    // jobs.
    explicit SymbolWatchingJobs(const CalcSymbol* symbol) : m_symbol(symbol) {}
    // The value goes into the text at the moment of the call. A change from 0 to 4 therefore reads
    // "stop(0) resume(4) " only if the symbol is written between the two calls.
    void StopEvaluationJobs() override { events += "stop(" + QByteArray::number(m_symbol->value) + ") "; }
    void ResumeEvaluationJobs() override { events += "resume(" + QByteArray::number(m_symbol->value) + ") "; }
    QByteArray events;

private:
    const CalcSymbol* m_symbol;
};

// Two lines each get their own jobs, and only one of the lines reads the constant. The recorded
// events show both the order around the write and which lines are disturbed by it.
TEST_F(ManagerTest, ASymbolChangesOnlyWhileTheLinesReadingItAreStopped)
{
    auto* constant = SourceAs<FakeCalcSingleValueKind>(AddSource("k", 100)->GetEUID());
    AddSource("A");
    ZCalcExpression* readsK = Line("[k] * 2 + [A]");
    ZCalcExpression* readsA = Line("[A] + 1");
    CalcSymbol* k = manager->FindSymbol("[k]");
    ASSERT_NE(k, nullptr);
    SymbolWatchingJobs kJobs(k);
    // These jobs watch k as well, although their line reads only [A], so a needless stop of that
    // line would show up here with the value of k.
    SymbolWatchingJobs aJobs(k);
    readsK->AddEvaluationJobs(&kJobs);
    readsA->AddEvaluationJobs(&aJobs);

    // Nothing was set before, so the symbol still holds 0 when the jobs stop, and it holds 4 by
    // the time they resume.
    constant->SetValue(ZDataValue(4.0));
    EXPECT_EQ(kJobs.events, "stop(0) resume(4) ");
    EXPECT_EQ(aJobs.events, "") << "a line that does not read the constant runs on";
    kJobs.events.clear();
    constant->SetValue(ZDataValue(4.0));
    EXPECT_EQ(kJobs.events, "") << "the same value writes nothing";

    // The jobs live on this test's stack while the lines stay with the fixture. A line stops its
    // registered jobs when it goes, so jobs left registered would be called after their own end.
    readsK->RemoveEvaluationJobs(&kJobs);
    readsA->RemoveEvaluationJobs(&aJobs);
}

TEST_F(ManagerTest, AnExperimentalConstantsValueReachesItsSymbol)
{
    // A real ZExperimentalConstant is used here instead of the fixture's fake. It gets its name
    // and value before it joins the repository, so 1.25 has to be read from it when the symbol is
    // made.
    auto owned = std::make_unique<ZExperimentalConstant>(QUuid::createUuid(), true);
    // Ownership moves into the repository below; this pointer stays usable because the repository
    // keeps the object alive.
    ZExperimentalConstant* constant = owned.get();
    constant->SetLongName(QStringLiteral("c0"));
    constant->SetValue(ZDataValue(1.25));
    Repository().AddDataSource(std::move(owned));
    CalcSymbol* symbol = manager->FindSymbol("[c0]");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->kind, CalcSymbolKind::Constant);
    EXPECT_EQ(symbol->value, 1.25) << "read when the symbol is made";
    constant->SetValue(ZDataValue(2.5));
    EXPECT_EQ(symbol->value, 2.5) << "followed after";
}

TEST_F(ManagerTest, SourcesThatExistFirstAreFoundByTheScan)
{
    ZData::IDataSource* early = AddSource("early");
    // This manager is built after the source was added, so it saw no notice of the addition and
    // can know the source only by scanning the repository.
    ZCalcDataSourceManager second(scopes);
    CalcSymbol* symbol = second.FindSymbol("[early]");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->euid, early->GetEUID());
    EXPECT_NE(symbol, manager->FindSymbol("[early]")) << "each manager keeps its own";
    // The name has to be found again after a rebuild, but the symbol may be a new object, so only
    // its presence is checked.
    second.Rebuild();
    EXPECT_NE(second.FindSymbol("[early]"), nullptr);
}

TEST_F(ManagerTest, TwoSourcesOfOneNameKeepTwoSymbols)
{
    // The manager may already map symbols before the first source is added, so the count is
    // compared with this starting value and not with 2.
    const int builtIn = manager->GetMappedCount();
    ZData::IDataSource* first = AddSource("Position");
    ZData::IDataSource* second = AddSource("Position");
    CalcSymbol* a = manager->FindSymbolByEUID(first->GetEUID());
    CalcSymbol* b = manager->FindSymbolByEUID(second->GetEUID());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Both symbols carry the same name. Only the pointer and the EUID tell them apart, and the
    // lookup by name can give just one of them.
    EXPECT_EQ(a->name, b->name);
    EXPECT_EQ(manager->FindSymbol("[Position]"), a) << "the name finds the first";
    EXPECT_EQ(manager->GetMappedCount(), builtIn + 2);

    // The first leaves: the second takes the name over.
    Repository().DeleteDataSource(first->GetEUID(), false);
    // Had the deletion only removed the name, the second source would still be found by EUID but
    // no longer by "[Position]".
    EXPECT_EQ(manager->FindSymbol("[Position]"), b);
    EXPECT_EQ(manager->FindSymbolByEUID(second->GetEUID()), b);
}

// The lines are not parsed again by the test. Their printed trees show that the rename itself
// moved the references to the new symbol.
TEST_F(ManagerTest, RenamingASourceRenamesItInEveryLine)
{
    ZData::IDataSource* source = AddSource("A");
    ZData::IDataSource* other = AddSource("C");
    ZCalcExpression* one = Line("[A] * 2");
    ZCalcExpression* two = Line("s = avg([A]) + avg([C])");
    // This check builds the hidden expressions, one for each average, so the rename below has to
    // deal with their references as well as with the visible tree.
    two->Recheck(nullptr);
    ASSERT_EQ(Tree(one), "(* [A]{1280} 2)");
    // Kept only to be compared with the symbol after the rename. Nothing reads through it, because
    // a rename makes a new symbol in place of the old one.
    CalcSymbol* before = manager->FindSymbol("[A]");

    source->SetLongName(QStringLiteral("B"));
    EXPECT_EQ(Tree(one), "(* [B]{1280} 2)");
    // Only the reference to the renamed source changes; the one to [C] in the same line has to
    // stay as it was.
    EXPECT_EQ(Tree(two), "(= s (+ (avg [B]{1280}) (avg [C]{1280})))");
    EXPECT_EQ(manager->FindSymbol("[A]"), nullptr);
    CalcSymbol* after = manager->FindSymbol("[B]");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->euid, source->GetEUID());
    EXPECT_EQ(manager->FindSymbolByEUID(source->GetEUID()), after);
    EXPECT_NE(after, before);
    EXPECT_EQ(manager->FindSymbol("[C]")->euid, other->GetEUID());
    // The hidden expressions follow too: a re-check binds the renamed column.
    two->Recheck(nullptr);
    EXPECT_EQ(two->GetCheckResult().status, CalcStatus::Valid);
    EXPECT_EQ(two->GetInternalExpressionCount(), 2);

    // A changed notice with the same name changes nothing.
    dynamic_cast<ZDataSource&>(*source).RaiseDataSourceChanged();
    EXPECT_EQ(manager->FindSymbol("[B]"), after);
}

TEST_F(ManagerTest, ARenameToANameInUseKeepsTheSourcesApart)
{
    ZData::IDataSource* a = AddSource("A");
    ZData::IDataSource* b = AddSource("B");
    ZCalcExpression* readsB = Line("[B] + 1");
    readsB->Recheck(nullptr);
    CalcSymbol* aSymbol = manager->FindSymbol("[A]");

    // From here on both sources are called A, and the name "[A]" alone no longer says which one a
    // line reads.
    b->SetLongName(QStringLiteral("A"));
    EXPECT_EQ(manager->FindSymbol("[A]"), aSymbol) << "A keeps its name in the table";
    CalcSymbol* bSymbol = manager->FindSymbolByEUID(b->GetEUID());
    ASSERT_NE(bSymbol, nullptr);
    EXPECT_NE(bSymbol, aSymbol);
    EXPECT_EQ(bSymbol->name, QByteArray("[A]"));
    EXPECT_EQ(FirstReference(readsB)->left.symbol, bSymbol);
    // The check has to bind through the symbol that the reference holds. Looking up "[A]" by name
    // would give the other source, and the line would silently read the wrong column.
    readsB->Recheck(nullptr);
    ASSERT_EQ(readsB->GetBindings().size(), 1u);
    EXPECT_EQ(readsB->GetBindings()[0].source, b->GetEUID());

    // A goes for good; B's line is untouched and B takes the name.
    Repository().DeleteDataSource(a->GetEUID(), false);
    EXPECT_EQ(FirstReference(readsB)->left.symbol, bSymbol);
    EXPECT_EQ(manager->FindSymbol("[A]"), bSymbol);
    readsB->Recheck(nullptr);
    EXPECT_EQ(readsB->GetCheckResult().status, CalcStatus::Valid);
}

// The second argument of DeleteDataSource asks for a deletion that can be undone. The symbol then
// leaves both lookups but is kept as pending, which is what lets the same pointer come back.
TEST_F(ManagerTest, DeleteThenUndoGivesBackTheSameSymbol)
{
    ZData::IDataSource* source = AddSource("A");
    const QUuid euid = source->GetEUID();
    ZCalcExpression* line = Line("[A] + 1");
    line->Recheck(nullptr);
    CalcSymbol* symbol = manager->FindSymbol("[A]");

    ASSERT_TRUE(Repository().DeleteDataSource(euid, true));
    EXPECT_EQ(manager->FindSymbol("[A]"), nullptr);
    EXPECT_EQ(manager->FindSymbolByEUID(euid), nullptr);
    EXPECT_EQ(manager->GetPendingCount(), 1);
    // The line was not checked again by the test, so this status comes from the deletion itself,
    // which marks the lines that use the symbol.
    EXPECT_EQ(line->GetCheckResult().status, CalcStatus::UnresolvedName);
    EXPECT_EQ(FirstReference(line)->valueState, CalcValueState::Invalid);
    EXPECT_EQ(FirstReference(line)->left.symbol, symbol) << "kept bound while it can come back";

    ASSERT_TRUE(Repository().UndeleteDataSource(euid));
    EXPECT_EQ(manager->FindSymbol("[A]"), symbol);
    EXPECT_EQ(manager->FindSymbolByEUID(euid), symbol);
    EXPECT_EQ(manager->GetPendingCount(), 0);
    // The line becomes valid again without a call to Recheck here: bringing the source back is
    // enough.
    EXPECT_EQ(line->GetCheckResult().status, CalcStatus::Valid);
    EXPECT_EQ(FirstReference(line)->left.symbol, symbol);
    EXPECT_TRUE(scopes.log.contains(QStringLiteral("redefined [A]")));
}

// With false as the second argument there is no way back. Nothing stays pending, and the
// references must not keep a pointer to a symbol that is going away.
TEST_F(ManagerTest, ASourceDeletedForGoodWhileReferenced)
{
    ZData::IDataSource* source = AddSource("A");
    const QUuid euid = source->GetEUID();
    // The column is read by two functions, so the deletion has to reach more than one reference,
    // and the hidden expressions besides.
    ZCalcExpression* line = Line("s = avg([A]) + avg([A]) * 2");
    line->CreateResultSource(true);
    ASSERT_FALSE(line->GetResultEuid().isNull());
    line->Recheck(nullptr);

    ASSERT_TRUE(Repository().DeleteDataSource(euid, false));
    EXPECT_EQ(manager->FindSymbolByEUID(euid), nullptr);
    EXPECT_EQ(manager->GetPendingCount(), 0);
    EXPECT_EQ(line->GetCheckResult().status, CalcStatus::UnresolvedName);
    // The references let the symbol go and show the name they had.
    CalcPointerList<CalcNode> references;
    CollectNodesOfType(line->GetRoot(), CalcNodeType::Reference, -1, references);
    for (const CalcNode* reference : references) {
        // A bound reference has its symbol on the left and leads to its unit node on the right.
        // Once let go, the left is null and the right holds the text to show.
        EXPECT_EQ(reference->left.symbol, nullptr);
        EXPECT_STREQ(reference->right.text, "[A]");
    }
    // Checking again finds nothing to read, and nothing breaks.
    line->Recheck(nullptr);
    // Either outcome is accepted, a status that is not acceptable or an empty list of bindings.
    // What must not happen is a line that passes as usable and still binds the deleted column.
    EXPECT_FALSE(CalcCheckResult::IsStatusAcceptable(line->GetCheckResult().status) &&
                 !line->GetBindings().empty());
    // This also drops whatever the manager had mapped before the source was added, so the count
    // falls to 0 and not to the starting count.
    manager->ClearAll();
    EXPECT_EQ(manager->GetMappedCount(), 0);
}

TEST_F(ManagerTest, RemappingAnEuidMovesTheReferencesBeforeTheOldSymbolGoes)
{
    ZData::IDataSource* source = AddSource("A");
    ZCalcExpression* line = Line("[A] * 3");
    CalcSymbol* old = manager->FindSymbol("[A]");
    ASSERT_EQ(FirstReference(line)->left.symbol, old);

    // The scope set binds the column by EUID under another name.
    CalcSymbol* bound = manager->AddColumnSymbol("[A again]", source->GetEUID(), source,
                                                 CalcSymbolKind::UserEnteredColumn, false);
    // An EUID leads to one symbol at a time, so adding a second symbol for the same source
    // replaces the first. References to the old one have to move before it goes, or they would be
    // left dangling.
    ASSERT_NE(bound, nullptr);
    EXPECT_NE(bound, old);
    EXPECT_EQ(manager->FindSymbolByEUID(source->GetEUID()), bound);
    EXPECT_EQ(FirstReference(line)->left.symbol, bound);
    EXPECT_EQ(Tree(line), "(* [A again]{1280} 3)");
    line->Recheck(nullptr);
    EXPECT_EQ(line->GetCheckResult().status, CalcStatus::Valid);
}

TEST_F(ManagerTest, AReplacedSourceHandsItsLinesOver)
{
    ZData::IDataSource* oldSource = AddSource("old");
    ZData::IDataSource* newSource = AddSource("new");
    ZCalcExpression* line = Line("[old] + 1");
    Repository().ReplaceDataSource(oldSource->GetEUID(), newSource->GetEUID(), false);
    // The expected symbol is looked up after the replacement, because the new source takes over
    // the old one's name and its symbol may change with it.
    EXPECT_EQ(FirstReference(line)->left.symbol, manager->FindSymbolByEUID(newSource->GetEUID()));

    // Unknown EUIDs change nothing.
    ZCalcExpression* other = Line("[new] + 2");
    const std::string before = Tree(other);
    // The EUID is unknown first as the source to be replaced and then as the replacement, so both
    // sides of the call are tried.
    Repository().ReplaceDataSource(QUuid::createUuid(), newSource->GetEUID(), false);
    Repository().ReplaceDataSource(newSource->GetEUID(), QUuid::createUuid(), false);
    EXPECT_EQ(Tree(other), before);
}

TEST_F(ManagerTest, LookupsAnswerNothingForUnknownSources)
{
    ZData::IDataSource* source = AddSource("A");
    const QUuid unknown = QUuid::createUuid();
    EXPECT_EQ(manager->FindSymbolByEUID(unknown), nullptr);
    EXPECT_EQ(manager->FindSymbolByEUID(QUuid()), nullptr);
    EXPECT_EQ(manager->FindSymbol("[nothing]"), nullptr);
    // The stranger has the name of a known source but an EUID that no source has. The lookups
    // below have to go by the EUID, or they would answer with the data of A.
    CalcSymbol stranger("[A]");
    stranger.euid = unknown;
    EXPECT_EQ(manager->FindUnitCode(&stranger, "m"), -1);
    EXPECT_EQ(manager->GetDefaultUnit(&stranger), -1);
    EXPECT_EQ(manager->GetSourceType(&stranger), 0);
    EXPECT_TRUE(manager->FindDataSetIdentity(&stranger, "Run 1").isNull());
    qint32 group = 0;
    qint32 number = 0;
    EXPECT_FALSE(manager->FindColumn(true, unknown, QUuid(), group, number));
    // Here the source is known and only the data set is not, so each of the two EUIDs is tried as
    // the reason for failing.
    EXPECT_FALSE(manager->FindColumn(true, source->GetEUID(), unknown, group, number));
    double value = 2.0;
    // The value is both input and output. When the conversion fails it has to stay at 2, so that a
    // caller can still use it.
    EXPECT_FALSE(manager->ConvertToUnit(unknown, kCentimetre, value));
    EXPECT_EQ(value, 2.0);
    EXPECT_FALSE(manager->LinkSymbol(&stranger));

    // The known source: its units, and a value converted from its unit.
    CalcSymbol* symbol = manager->FindSymbol("[A]");
    EXPECT_EQ(manager->FindUnitCode(symbol, "cm"), kCentimetre);
    EXPECT_EQ(manager->FindUnitCode(symbol, "parsec"), -1);
    EXPECT_EQ(manager->GetDefaultUnit(symbol), kMetre);
    // Two metres become 200 centimetres in place, which is why the value is set back to 2 before
    // the next conversion.
    EXPECT_TRUE(manager->ConvertToUnit(source->GetEUID(), kCentimetre, value));
    EXPECT_DOUBLE_EQ(value, 200.0);
    value = 2.0;
    EXPECT_FALSE(manager->ConvertToUnit(source->GetEUID(), 7936, value)) << "no hertz from metres";
    EXPECT_EQ(value, 2.0);
}

TEST_F(ManagerTest, AScopeSymbolPairsWithItsSource)
{
    ZData::IDataSource* source = AddSource("v");
    CalcSymbol* named = scopes.FindOrCreateSymbol("v", 1);
    EXPECT_TRUE(manager->LinkSymbol(named));
    CalcSymbol* symbol = manager->FindSymbol("[v]");
    // The pairing has to hold in both directions, so that a change on the source's side can be
    // traced back to the symbol that the defining line assigns.
    EXPECT_EQ(named->twin, symbol);
    EXPECT_EQ(symbol->twin, named);
    // The unit of a paired source changing marks the line that defines it.
    source->ChangeGenericTypeAndUnit(0, kCentimetre, true, 0);
    EXPECT_TRUE(scopes.log.contains(QStringLiteral("unit of v in 1")));
}

TEST_F(ManagerTest, DataSetNamesAreFollowedWhileCounted)
{
    // The source needs a type that also implements IDataMeasurement, because data sets are created
    // and named through that interface.
    ZData::IDataSource* source = AddSource("A", 1001);
    auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(source);
    ASSERT_NE(measurement, nullptr);
    QUuid dataSet;
    measurement->CreateDataSet(dataSet, QStringLiteral("Run 1"), 1, 1);
    ASSERT_FALSE(dataSet.isNull());
    ZData::IDataInfo* info = measurement->GetDataSetInfo(dataSet);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(manager->FindDataSetIdentity(manager->FindSymbol("[A]"), "Run 1"), dataSet);

    manager->SubscribeDataSet(source->GetEUID(), dataSet);
    manager->SubscribeDataSet(source->GetEUID(), dataSet);
    manager->UnsubscribeDataSet(source->GetEUID(), dataSet);
    // Subscriptions are counted: two taken and one given back leave one, so the data set is still
    // followed.
    EXPECT_EQ(manager->GetDataSetSubscriptionCount(source->GetEUID(), dataSet), 1);
    info->SetName(QStringLiteral("First run"));
    // A renaming is reported once, however many subscriptions were taken, and the log entry shows
    // that the lines were marked.
    EXPECT_EQ(scopes.log.count(QStringLiteral("bound lines marked in 1")), 1);
    manager->UnsubscribeDataSet(source->GetEUID(), dataSet);
    EXPECT_EQ(manager->GetDataSetSubscriptionCount(source->GetEUID(), dataSet), 0);
    info->SetName(QStringLiteral("Renamed again"));
    EXPECT_EQ(scopes.log.count(QStringLiteral("bound lines marked in 1")), 1) << "no longer followed";
    // A data set the source does not have is not followed.
    manager->SubscribeDataSet(source->GetEUID(), QUuid::createUuid());
    EXPECT_EQ(manager->GetDataSetSubscriptionCount(source->GetEUID(), QUuid()), 0);
}

// The manager against a model of the repository: random additions, renames
// (names from a small pool, so that they collide), deletions with and without
// undo, restorations and replacements. After every step each live source has
// its own symbol of its current name, each name in use finds a symbol of one
// of its sources, and the line made for a source still reads that source.
TEST_F(ManagerTest, FollowsARandomHistoryOfSources)
{
    // A Live source is in the repository, a Kept one was deleted with undo and can come back, and
    // a Gone one was deleted for good. Gone entries stay in the model but are not picked or
    // checked again.
    enum State
    {
        Live,
        Kept,
        Gone
    };
    struct Model
    {
        QString name;
        State state;
        // Null when the source has no line of its own, either because an older source held its
        // name when it was added or because a replacement moved or dropped the line.
        ZCalcExpression* line;
    };
    std::map<QUuid, Model> model;
    const QStringList names = {"P", "Q", "R", "S"};
    // The seed is fixed and the numbers are reduced by a plain modulo, so the history is the same
    // on each run and a failing step can be reached again.
    std::mt19937 random(20261212);
    // The count must not be 0. The steps below see to that by adding a source while fewer than two
    // are live and by testing that the kept list is not empty.
    const auto pick = [&random](int count) { return int(random() % unsigned(count)); };
    const auto inState = [&model](State state) {
        std::vector<QUuid> euids;
        for (const auto& entry : model) {
            if (entry.second.state == state)
                euids.push_back(entry.first);
        }
        return euids;
    };
    const int32_t types[] = {1001, 1007, 101, 1011};

    for (int step = 0; step < 600; ++step) {
        // 0 adds, 1 and 2 rename, 3 deletes with undo, 4 restores and 5 deletes for good. 6
        // replaces, and so does 4 when nothing is kept.
        const int action = pick(7);
        const std::vector<QUuid> live = inState(Live);
        const std::vector<QUuid> kept = inState(Kept);
        std::string did;
        if (action == 0 || live.size() < 2) {
            const QString name = names.at(pick(names.size()));
            ZData::IDataSource* source = AddSource(name, types[pick(4)]);
            ZCalcExpression* line = Line("[" + name.toUtf8() + "] + 1");
            // A name shared with an older source reads that one.
            if (FirstReference(line)->left.symbol->euid != source->GetEUID()) {
                DropLine(line);
                line = nullptr;
            }
            model[source->GetEUID()] = {name, Live, line};
            did = "add " + name.toStdString();
        } else if (action == 1 || action == 2) {
            const QUuid euid = live[std::size_t(pick(int(live.size())))];
            const QString name = names.at(pick(names.size()));
            // The new name may be the one the source already has, so renames that change nothing
            // are part of the history too.
            Repository().FindDataSource(euid)->SetLongName(name);
            model[euid].name = name;
            did = "rename to " + name.toStdString();
        } else if (action == 3) {
            const QUuid euid = live[std::size_t(pick(int(live.size())))];
            ASSERT_TRUE(Repository().DeleteDataSource(euid, true));
            // The line stays in the entry while the source is away. After a restoration it is
            // checked again and has to read the same source as before.
            model[euid].state = Kept;
            did = "delete kept";
        } else if (action == 4 && !kept.empty()) {
            const QUuid euid = kept[std::size_t(pick(int(kept.size())))];
            ASSERT_TRUE(Repository().UndeleteDataSource(euid));
            model[euid].state = Live;
            did = "undelete";
        } else if (action == 5) {
            const QUuid euid = live[std::size_t(pick(int(live.size())))];
            ASSERT_TRUE(Repository().DeleteDataSource(euid, false));
            model[euid].state = Gone;
            did = "delete for good";
        } else {
            const QUuid from = live[std::size_t(pick(int(live.size())))];
            const QUuid to = live[std::size_t(pick(int(live.size())))];
            // Both picks may be the same source. The model is then left alone, so replacing a
            // source by itself has to change nothing.
            Repository().ReplaceDataSource(from, to, false);
            if (from != to) {
                // The replacement takes the name over; the line follows it.
                model[to].name = model[from].name;
                if (model[from].line && !model[to].line) {
                    model[to].line = model[from].line;
                    model[from].line = nullptr;
                } else if (model[from].line) {
                    // An entry holds one line. When both sources have one, the line of the
                    // replaced source is dropped, since it now reads the other source.
                    DropLine(model[from].line);
                    model[from].line = nullptr;
                }
            }
            did = "replace";
        }
        SCOPED_TRACE(testing::Message() << "step " << step << ": " << did);

        std::map<QString, std::vector<QUuid>> byName;
        for (const auto& entry : model) {
            const QUuid& euid = entry.first;
            const Model& m = entry.second;
            if (m.state != Live)
                continue;
            byName[m.name].push_back(euid);
            CalcSymbol* symbol = manager->FindSymbolByEUID(euid);
            ASSERT_NE(symbol, nullptr);
            EXPECT_EQ(symbol->euid, euid);
            EXPECT_EQ(symbol->name, "[" + m.name.toUtf8() + "]");
            if (m.line) {
                ASSERT_NE(FirstReference(m.line)->left.symbol, nullptr);
                EXPECT_EQ(FirstReference(m.line)->left.symbol, symbol);
            }
        }
        for (const QString& name : names) {
            CalcSymbol* symbol = manager->FindSymbol("[" + name.toUtf8() + "]");
            const auto it = byName.find(name);
            if (it == byName.end()) {
                EXPECT_EQ(symbol, nullptr) << name.toStdString();
                continue;
            }
            ASSERT_NE(symbol, nullptr) << name.toStdString();
            // The model does not track which of several sources holds a shared name, so any live
            // source of that name is accepted as the answer.
            EXPECT_NE(std::find(it->second.begin(), it->second.end(), symbol->euid), it->second.end())
                << name.toStdString();
        }
        // Each deletion with undo leaves one symbol pending and each restoration takes one away;
        // deletions for good leave none.
        EXPECT_EQ(manager->GetPendingCount(), int(inState(Kept).size()));
        // An EXPECT failure does not end the test, so it stops here at the first bad step; later
        // steps would only repeat the same fault.
        if (HasFailure())
            return;
    }
}

} // namespace
