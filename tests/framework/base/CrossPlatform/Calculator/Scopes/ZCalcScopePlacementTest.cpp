#include "Calculator/Scopes/ZCalcScopePlacement.h"
#include "framework/base/CrossPlatform/Calculator/CalcScopeFixture.h"

using namespace calctest;

using ScopePlacementTest = ScopeFixture;

// A definition moved to another line takes its column with it; the line it
// left is empty and the name is defined once.
TEST_F(ScopePlacementTest, AMovedDefinitionTakesItsColumnAndEmptiesItsOldLine)
{
    AddSource("x");
    ASSERT_EQ(Put(0, "a = [x] * 2"), 0);
    ASSERT_EQ(document->InsertEmptyExpression(-1), 0);
    const QUuid column = EuidAt(0);
    ASSERT_FALSE(column.isNull());

    ZCalcScopePlacement(*document).Place(ZCalcScopePlacement::Variant::Move, 1, 0, Parse("a = [x] * 3"),
                                         QUuid(), nullptr);
    EXPECT_TRUE(document->IsExpressionEmpty(0));
    EXPECT_EQ(EuidAt(1), column);
    EXPECT_EQ(TypeOf(column), 1007);
    bool isAssignment = false;
    EXPECT_EQ(document->FindDefiningExpression(document->FindSymbol("a"), true, isAssignment), 1);
    EXPECT_EQ(document->FindSymbol("a")->euid, column);
}

// A line that names another symbol now keeps its source, which follows the
// line to the new name; given a source of its own, the old name is undefined.
TEST_F(ScopePlacementTest, ALineThatNamesAnotherSymbolTakesItsSourceAlongUnlessGivenANewOne)
{
    ASSERT_EQ(Put(0, "a = 5"), 0);
    ASSERT_EQ(Put(1, "b = a + 1"), 0);
    const QUuid single = EuidAt(0);

    ZCalcScopePlacement(*document).Place(ZCalcScopePlacement::Variant::Replace, 0, -1, Parse("c = 7"),
                                         QUuid(), nullptr);
    EXPECT_EQ(EuidAt(0), single);
    EXPECT_EQ(document->FindSymbol("c")->euid, single);
    EXPECT_DOUBLE_EQ(document->FindSymbol("c")->value, 7.0);

    const QUuid fresh = QUuid::createUuid();
    ZCalcScopePlacement(*document).Place(ZCalcScopePlacement::Variant::Replace, 0, -1, Parse("d = 8"), fresh,
                                         nullptr);
    EXPECT_EQ(EuidAt(0), fresh);
    EXPECT_DOUBLE_EQ(document->FindSymbol("d")->value, 8.0);
    const CalcSymbol* c = document->FindSymbol("c");
    EXPECT_TRUE(c == nullptr || c->kind == CalcSymbolKind::Undefined) << "the old name lost its definition";
}

// A redefinition with a new value reaches the readers without a new source.
TEST_F(ScopePlacementTest, ARedefinitionKeepsTheSourceAndUpdatesTheReaders)
{
    ASSERT_EQ(Put(0, "a = 5"), 0);
    ASSERT_EQ(Put(1, "b = a * 2"), 0);
    const QUuid single = EuidAt(0);

    ZCalcScopePlacement(*document).Place(ZCalcScopePlacement::Variant::Redefine, 0, -1, Parse("a = 8"),
                                         QUuid(), nullptr);
    EXPECT_EQ(EuidAt(0), single);
    EXPECT_DOUBLE_EQ(document->FindSymbol("a")->value, 8.0);
    EXPECT_DOUBLE_EQ(document->FindSymbol("b")->value, 16.0);
}
