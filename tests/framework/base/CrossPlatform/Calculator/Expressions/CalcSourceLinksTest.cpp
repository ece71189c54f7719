// The links between expressions and their result sources: the source
// operations the calculator reaches the repository through, the bindings of
// column references, and the check-result predicates.
#include "Calculator/Expressions/CalcSourceLinks.h"
#include "framework/base/CrossPlatform/Calculator/CalcSourceFixture.h"
#include "Calculator/Tree/CalcNodeWalks.h"
#include "Foundation/Numbers/ZNumberFormatter.h"
#include "fakes/FakeCalcScopedExpression.h"

using namespace calctest;

namespace {

// Feeds the predicates one bit pattern per row, so a mask that is too wide or too narrow shows up
// in a single column. Most of them read only t; the last two take f as well.
TEST(CheckPredicates, ReadTheirBits)
{
    // Compare the rows in pairs. 0x9 and 0x19 differ by bit 0x10, which ends typedNot10 and turns
    // on has1E00Or10. 0x200 in t counts for e00 but not for has1E00Or10, while 0x1000 in f does
    // count there, so the 1E00 part is read from f and the 10 part from t. 0x10000 and 0x1000000
    // mark the two sides of the upper end of the second byte.
    const struct
    {
        quint32 f;
        quint32 t;
        bool typed, secondByte, typedNot10, e00, has1E00Or10, needsSource;
    } cases[] = {
        // typed   2nd    t!0x10  e00    1E00|10 needs
        {0x0, 0x0, false, false, false, false, false, false},
        {0x0, 0x9, true, false, true, false, false, true},
        {0x0, 0x19, true, false, false, false, true, true},
        {0x0, 0x200, false, false, false, true, false, false},
        {0x1000, 0x0, false, false, false, false, true, true},
        {0x1, 0x0, false, false, false, false, false, true},
        {0x0, 0x10000, false, true, false, false, false, false},
        {0x0, 0x1000000, false, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "f=0x" << c.f << " t=0x" << c.t);
        EXPECT_EQ(CheckIsTyped(c.t), c.typed);
        EXPECT_EQ(CheckHasSecondByte(c.t), c.secondByte);
        EXPECT_EQ(CheckIsTypedNotFlag10(c.t), c.typedNot10);
        EXPECT_EQ(CheckHasE00(c.t), c.e00);
        EXPECT_EQ(CheckHas1E00Or10(c.f, c.t), c.has1E00Or10);
        EXPECT_EQ(CheckNeedsSource(c.f, c.t), c.needsSource);
    }
}

class SourceLinksTest : public SourceFixture
{
protected:
    // Makes a source of the given type, registers it and returns its EUID, which is how the tests
    // name it afterwards. Types without a factory of their own here, such as 1001, go through
    // AddSource and return early, past the registration at the end.
    QUuid Made(int type, const QString& name)
    {
        std::unique_ptr<ZData::IDataSource> source;
        if (type == 101)
            source = Repository().CreateImmediateCalculation(name);
        else if (type == 1007)
            source = Repository().CreateCalculation(name);
        else if (type == 1005)
            source = Repository().CreateModelRangeMeasurement(name, 0, 0, 0);
        else
            return AddSource(name, type)->GetEUID();
        // Read the EUID before the move: afterwards the unique_ptr is empty and the repository
        // owns the source.
        const QUuid euid = source->GetEUID();
        Repository().AddDataSource(std::move(source));
        return euid;
    }
};

// Runs the kind queries over one source of four types, an EUID that was never registered and a
// null EUID. The last two must give the answers for "no kind" and must not fail.
TEST_F(SourceLinksTest, ResultKindsAndKindQueriesByType)
{
    const QUuid immediate = Made(101, QStringLiteral("i"));
    const QUuid calculation = Made(1007, QStringLiteral("c"));
    const QUuid range = Made(1005, QStringLiteral("r"));
    const QUuid entered = Made(1001, QStringLiteral("u"));
    const QUuid unknown = QUuid::createUuid();
    const struct
    {
        QUuid euid;
        int kind;
        // An immediate calculation is no measurement, so for it the query returns false and its
        // output is not compared.
        bool isModelRange; // answered only for measurements
        bool measurement;
    } cases[] = {
        {immediate, CalcResultKind::Immediate, false, false},
        {calculation, CalcResultKind::Calculation, false, true},
        {range, CalcResultKind::ModelRange, true, true},
        {entered, CalcResultKind::None, false, true},
        {unknown, CalcResultKind::None, false, false},
        {QUuid(), CalcResultKind::None, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.euid.toString().toStdString());
        EXPECT_EQ(CalcSourceResultKind(c.euid, false), c.kind);
        // With the second argument true the kind is moved up by AssignmentOffset, but None stays 0
        // and is not shifted. Callers can therefore still test for zero in both modes.
        EXPECT_EQ(CalcSourceResultKind(c.euid, true),
                  c.kind == 0 ? 0 : c.kind + int(CalcResultKind::AssignmentOffset));
        // Starts as the opposite of the expected answer, so a query that returns true without
        // writing its output fails the comparison below.
        bool modelRange = !c.isModelRange;
        EXPECT_EQ(CalcSourceIsModelRange(CalcSourceFind(c.euid), modelRange), c.measurement);
        if (c.measurement) {
            EXPECT_EQ(modelRange, c.isModelRange);
        }
    }
    // An untyped check result asks for an immediate calculation (or with option
    // 0x2 a user-entered column); a typed one for a calculation.
    EXPECT_TRUE(CalcSourceIsOfKind(immediate, 0, 0));
    // The same calculation is refused for 0, 0 but accepted once the check result is typed (0x9)
    // or the options are -1. An unknown source is refused even for a typed result.
    EXPECT_FALSE(CalcSourceIsOfKind(calculation, 0, 0));
    EXPECT_TRUE(CalcSourceIsOfKind(entered, 0x2, 0));
    EXPECT_TRUE(CalcSourceIsOfKind(calculation, 0, 0x9));
    EXPECT_TRUE(CalcSourceIsOfKind(calculation, -1, 0));
    EXPECT_FALSE(CalcSourceIsOfKind(unknown, 0, 0x9));
    int type = 0;
    EXPECT_TRUE(CalcSourceTypeOf(range, type));
    EXPECT_EQ(type, 1005);
    EXPECT_FALSE(CalcSourceTypeOf(unknown, type));
}

// Calls the source operations with an EUID the repository does not know. They have to report
// failure through false, 0 or null, so callers need not look the source up first.
TEST_F(SourceLinksTest, UnknownEuidsAnswerNothingAndCreateNothing)
{
    const QUuid unknown = QUuid::createUuid();
    const int before = kinds.created.size();
    // Set to true beforehand, so the check after the query proves that the flag is cleared on
    // failure and not merely left alone.
    bool flag = true;
    EXPECT_EQ(CalcSourceQuery(unknown, flag), 0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(CalcSourceFind(unknown), nullptr);
    EXPECT_EQ(CalcSourceRestore(unknown), nullptr);
    EXPECT_FALSE(CalcSourceRecalculate(unknown));
    EXPECT_FALSE(CalcSourceCalculationChanged(unknown));
    EXPECT_FALSE(CalcSourceModelRangeChanged(unknown, nullptr));
    EXPECT_FALSE(CalcSourceDelete(unknown, true));
    EXPECT_FALSE(CalcSourceDelete(QUuid(), false));
    EXPECT_FALSE(CalcSourceHasRuns(unknown));
    EXPECT_FALSE(CalcSourceRename(unknown, QStringLiteral("n")));
    EXPECT_FALSE(CalcSourceTransfer(unknown, QUuid::createUuid(), QStringLiteral("n"), 0, false));
    EXPECT_FALSE(CalcSourceCommonRecalculate(unknown));
    EXPECT_FALSE(CalcSourceSetCalculationOption(1, unknown));
    EXPECT_FALSE(CalcSourceCopySettings(unknown, nullptr));
    QString text;
    EXPECT_FALSE(CalcSourceFormatValue(unknown, 1.0, text));
    ZNumberFormatter format;
    EXPECT_FALSE(CalcSourceGetNumberFormat(unknown, format));
    EXPECT_EQ(CalcSourceAttachExpression(unknown, nullptr, true), nullptr);
    // Has no result to check; the call only has to return with neither a source nor an expression
    // given.
    CalcSourceRefreshExpression(nullptr, nullptr);
    CalcSymbol symbol("x");
    EXPECT_EQ(CalcSourceMatchAssignment(unknown, &symbol), 0);
    EXPECT_EQ(CalcSourceMatchAssignment(unknown, nullptr), 0);
    // Compares with the count taken at the start: an operation that made a source on demand for
    // the unknown EUID would raise it.
    EXPECT_EQ(kinds.created.size(), before);
}

// A binding is identified by source and unit together. The line has five references but needs
// three bindings, listed in the order in which they first appear.
TEST_F(SourceLinksTest, TheSameColumnInTheSameUnitSharesOneBinding)
{
    ZData::IDataSource* x = AddSource("x");
    ZData::IDataSource* y = AddSource("y");
    ZCalcExpression* line = Line("[x] + [x (m)] * [x (cm)] - [y] / [x]");
    ASSERT_TRUE(CalcCheckResult::IsStatusAcceptable(line->GetCheckResult().status));
    CalcBindingList bindings;
    CalcSourceCollectBindings(line->GetMeasurements(), bindings);
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].source, x->GetEUID());
    // Plain [x] is bound in metres, which is why [x (m)] finds this same binding and only [x (cm)]
    // needs a second one for x.
    EXPECT_EQ(bindings[0].unit, kMetre);
    EXPECT_EQ(bindings[1].source, x->GetEUID());
    EXPECT_EQ(bindings[1].unit, kCentimetre);
    EXPECT_EQ(bindings[2].source, y->GetEUID());
    for (const CalcBinding& binding : bindings) {
        // Collecting settles source and unit only; run, column and flag keep their unset values of
        // null, -1 and 0.
        EXPECT_TRUE(binding.run.isNull());
        EXPECT_EQ(binding.column, -1);
        EXPECT_EQ(binding.flag, 0);
    }
    std::vector<int> positions;
    for (const CalcNode* reference : line->GetMeasurements()) {
        EXPECT_EQ(reference->valueState, CalcValueState::Bound);
        // A bound reference keeps the index of its binding in storedValue, a floating-point field,
        // hence the cast. In reading order x, x (m), x (cm), y, x give 0, 0, 1, 2, 0. Reordering
        // the binding list after this step would make the references point at the wrong columns.
        positions.push_back(int(reference->storedValue));
    }
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 1, 2, 0}));
}

// Follows a source from creation to registration. The two flag words choose its type: 0, 0 gives
// an immediate calculation (101), a typed result or option 0x80 a calculation (1007), and option
// 0x2 a model range (1005).
TEST_F(SourceLinksTest, ACreatedSourceByTheCheckFlags)
{
    ZCalcExpression* constant = Line("2 * 21");
    // The state asserted next is read after this check. The immediate source takes its value from
    // the root, so the root must be a constant by then: 2 * 21 gives the 42 expected below.
    constant->Recheck(nullptr);
    ASSERT_EQ(constant->GetRoot()->valueState, CalcValueState::Constant);
    std::unique_ptr<ZData::IDataSource> immediate =
        CalcSourceCreate(QStringLiteral("answer"), constant->GetRoot(), 0, 0);
    ASSERT_NE(immediate, nullptr);
    EXPECT_EQ(immediate->GetDataSourceType(), 101);
    EXPECT_EQ(immediate->GetLongName(), QStringLiteral("answer"));
    ZDataValue value;
    dynamic_cast<ZData::ISingleValueDataSource&>(*immediate).GetValue(value);
    EXPECT_EQ(value.GetRawValue(), 42.0);
    // Creating leaves the source with the caller. Until it is registered, a lookup by its EUID
    // finds nothing, and dropping the unique_ptr destroys it.
    EXPECT_EQ(Repository().FindDataSource(immediate->GetEUID()), nullptr) << "not registered";

    // The root may be null for these types, since they are made without a constant value to store.
    EXPECT_EQ(CalcSourceCreate(QStringLiteral("c"), nullptr, 0, 0x9)->GetDataSourceType(), 1007);
    EXPECT_EQ(CalcSourceCreate(QStringLiteral("e"), nullptr, 0x80, 0)->GetDataSourceType(), 1007);
    EXPECT_EQ(CalcSourceCreate(QStringLiteral("r"), nullptr, 0x2, 0)->GetDataSourceType(), 1005);

    // Registering hands it to the repository; an assignment's symbol takes its EUID.
    ZCalcExpression* assigned = Line("k = 7");
    assigned->Recheck(nullptr);
    QUuid euid;
    // Returns a plain pointer, because ownership has gone to the repository, and writes the new
    // EUID to its first argument. The root is passed as well so that the symbol on the left of "k
    // = 7" can be given that EUID.
    ZData::IDataSource* registered = CalcSourceRegister(
        euid, CalcSourceCreate(QStringLiteral("k"), assigned->GetRoot(), 0, 0), assigned->GetRoot());
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->GetEUID(), euid);
    EXPECT_EQ(assigned->AssignedSymbol()->euid, euid);
    EXPECT_EQ(CalcSourceFind(euid), registered);
    // Holds a real EUID at first, so the null check shows that registering nothing clears the
    // output.
    QUuid none = QUuid::createUuid();
    EXPECT_EQ(CalcSourceRegister(none, nullptr, nullptr), nullptr);
    EXPECT_TRUE(none.isNull());
}

// Attaches one expression to a calculation and an immediate calculation, then deletes the first
// with undo and the second without. A deleted source that still held the expression could refer to
// it after its line is gone.
TEST_F(SourceLinksTest, DeletingLetsTheExpressionGoFirst)
{
    const QUuid calculation = Made(1007, QStringLiteral("c"));
    const QUuid immediate = Made(101, QStringLiteral("i"));
    ZCalcExpression* line = Line("1 + 1");
    FakeCalcScopedExpression& scoped = Scoped(line);
    for (const QUuid& euid : {calculation, immediate}) {
        auto* common = dynamic_cast<ZData::ICommonCalculationSource*>(CalcSourceFind(euid));
        ASSERT_NE(common, nullptr);
        EXPECT_EQ(CalcSourceAttachExpression(euid, &scoped, false), CalcSourceFind(euid));
        EXPECT_EQ(common->GetExpression(), &scoped);
    }
    auto* column = SourceAs<FakeCalcCalculationKind>(calculation);
    // Attaching with false asks for no rebuild, so no recalculation is recorded. Attaching the
    // same expression again with true records exactly one, carrying true.
    EXPECT_FALSE(column->common.lastRebuild);
    EXPECT_TRUE(column->common.lastKeep);
    EXPECT_TRUE(column->recalculations.isEmpty());
    CalcSourceAttachExpression(calculation, &scoped, true);
    EXPECT_EQ(column->recalculations, QList<bool>{true});

    // Kept for undo, the expression let go before.
    EXPECT_TRUE(CalcSourceDelete(calculation, true));
    // A source deleted with undo leaves the normal lookup but can still be reached among the
    // deleted ones, which is where its released expression can be checked.
    auto* kept = dynamic_cast<FakeCalcCalculationKind*>(Repository().FindDeletedDataSource(calculation));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetExpression(), nullptr);
    ZData::IDataSource* restored = CalcSourceRestore(calculation);
    EXPECT_NE(restored, nullptr);
    EXPECT_EQ(restored, CalcSourceFind(calculation));
    // Purged.
    EXPECT_TRUE(CalcSourceDelete(immediate, false));
    // Deleted with false, the source is not among the deleted ones either, so there is nothing
    // left to restore.
    EXPECT_EQ(Repository().FindDeletedDataSource(immediate), nullptr);
    EXPECT_FALSE(CalcSourceCanRestore(immediate));
}

// Sends requests to a calculation, a model range and a user-entered column. The return value says
// whether the source is of a kind that takes the request, and the counters in the fakes show that
// it arrived.
TEST_F(SourceLinksTest, RequestsReachTheCalculatedSources)
{
    const QUuid calculation = Made(1007, QStringLiteral("c"));
    const QUuid range = Made(1005, QStringLiteral("r"));
    const QUuid other = Made(1001, QStringLiteral("o"));
    auto* column = SourceAs<FakeCalcCalculationKind>(calculation);
    auto* model = SourceAs<FakeCalcModelRangeKind>(range);
    ASSERT_NE(column, nullptr);
    ASSERT_NE(model, nullptr);

    EXPECT_TRUE(CalcSourceRecalculate(calculation));
    // A plain recalculation request arrives with false, unlike an attach with rebuild, which
    // arrives with true.
    EXPECT_EQ(column->recalculations, QList<bool>{false});
    EXPECT_FALSE(CalcSourceRecalculate(range));
    EXPECT_TRUE(CalcSourceCalculationChanged(calculation));
    EXPECT_EQ(column->common.expressionChanges, 1);
    // A null expression is accepted here: the model range still counts the change, while a
    // calculation refuses the same request.
    EXPECT_TRUE(CalcSourceModelRangeChanged(range, nullptr));
    EXPECT_EQ(model->expressionChanges, 1);
    EXPECT_FALSE(CalcSourceModelRangeChanged(calculation, nullptr));
    EXPECT_TRUE(CalcSourceCommonRecalculate(range));
    EXPECT_EQ(model->commonRecalculations, 1);
    EXPECT_FALSE(CalcSourceCommonRecalculate(other));
    EXPECT_TRUE(CalcSourceSetCalculationOption(3, calculation));
    EXPECT_EQ(column->calculationOption, 3);
    EXPECT_FALSE(CalcSourceSetCalculationOption(3, range));
    // The query returns this number and hands the flag back through its second argument. Asked
    // next about the user-entered column, it must give 0 and reset the flag that is still true
    // from this call.
    column->property13 = 8;
    column->common.calculationFlag = true;
    bool flag = false;
    EXPECT_EQ(CalcSourceQuery(calculation, flag), 8);
    EXPECT_TRUE(flag);
    EXPECT_EQ(CalcSourceQuery(other, flag), 0);
    EXPECT_FALSE(flag);
    EXPECT_FALSE(CalcSourceHasRuns(calculation)) << "no run yet";

    // A tree-less expression leaves its source without a valid result.
    ZCalcExpression empty;
    // The expression was never given a text and so has no tree. Refreshing still attaches it, but
    // marks the result as not valid; refreshing with null then detaches it.
    FakeCalcScopedExpression scoped(empty);
    CalcSourceRefreshExpression(CalcSourceFind(calculation), &scoped);
    EXPECT_FALSE(column->common.resultValid);
    EXPECT_EQ(column->GetExpression(), &scoped);
    CalcSourceRefreshExpression(CalcSourceFind(calculation), nullptr);
    EXPECT_EQ(column->GetExpression(), nullptr);
}

TEST_F(SourceLinksTest, NamesTransfersAndSettings)
{
    const QUuid from = Made(1007, QStringLiteral("old"));
    const QUuid to = Made(1007, QStringLiteral("new"));
    const QUuid plain = Made(1001, QStringLiteral("plain"));
    EXPECT_TRUE(CalcSourceRename(plain, QStringLiteral("renamed")));
    EXPECT_EQ(CalcSourceFind(plain)->GetLongName(), QStringLiteral("renamed"));

    ZCalcExpression* line = Line("1");
    FakeCalcScopedExpression& scoped = Scoped(line);
    // Gives the transfer an expression to let go of; without it the null check after the transfer
    // would prove nothing.
    CalcSourceAttachExpression(from, &scoped, false);
    EXPECT_TRUE(CalcSourceTransfer(from, to, QStringLiteral("taken"), 1, false));
    auto* source = SourceAs<FakeCalcCalculationKind>(from);
    EXPECT_EQ(source->common.transferredTo, to);
    EXPECT_EQ(source->common.transferOption, 1);
    EXPECT_EQ(source->GetExpression(), nullptr);
    EXPECT_EQ(CalcSourceFind(to)->GetLongName(), QStringLiteral("taken"));
    // The last argument decides about the name. With false the target was renamed to "taken"; with
    // true it keeps that name and "kept" is ignored.
    EXPECT_TRUE(CalcSourceTransfer(from, to, QStringLiteral("kept"), 0, true));
    EXPECT_EQ(CalcSourceFind(to)->GetLongName(), QStringLiteral("taken"));
    EXPECT_FALSE(CalcSourceTransfer(plain, to, QString(), 0, false)) << "not a calculated source";

    CalcSymbol symbol("taken");
    // The symbol points at the old source throughout. While its name equals the target's long name
    // the match is 1. With the name "old" the target's name no longer agrees and the answer is 2,
    // and the unrelated plain column gives 0.
    symbol.euid = from;
    EXPECT_EQ(CalcSourceMatchAssignment(to, &symbol), 1);
    EXPECT_EQ(CalcSourceMatchAssignment(plain, &symbol), 0);
    symbol.name = "old";
    EXPECT_EQ(CalcSourceMatchAssignment(to, &symbol), 2);

    // The unit settings go over; the number format is read.
    CalcSourceFind(plain)->ChangeGenericTypeAndUnit(3, kCentimetre, true, 0);
    EXPECT_TRUE(CalcSourceCopySettings(plain, CalcSourceFind(to)));
    EXPECT_EQ(CalcSourceFind(to)->GetDefaultUnit(), kCentimetre);
    EXPECT_EQ(CalcSourceFind(to)->GetGenericType(), 3);
    ZNumberFormatter format;
    format.SetFixedDecimals(1);
    CalcSourceFind(plain)->SetNumberFormatter(format);
    QString text;
    EXPECT_TRUE(CalcSourceFormatValue(plain, 2.25, text));
    // The expected text comes from the same formatter, so the test does not depend on whether 2.25
    // rounds up or down at one decimal.
    EXPECT_EQ(text, format.GetText(2.25));
    ZNumberFormatter copy;
    EXPECT_TRUE(CalcSourceGetNumberFormat(plain, copy));
    EXPECT_EQ(copy.GetFixedDecimals(), 1);
}

} // namespace
