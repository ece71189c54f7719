// Editing a working copy of the document scope and applying it at once: a
// renamed line keeps its text and renames its column, a changed formula keeps
// the old name, deleted working lines leave the target, and a commit or a copy
// that would lose a line fails before anything changes.

#include "Calculator/Expressions/CalcSourceLinks.h"
#include "Calculator/Expressions/ZCalcExpression.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "fakes/FakeCalcSourceKinds.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDomDocument units;
        units.setContent(QStringLiteral("<Index><Units><UnitGroup ID='5'><Unit ID='0' Tag='m' Scale='1'/>"
                                        "</UnitGroup></Units></Index>"));
        ZUnitRegistry::Load(units);
        ZDataRepository::CreateInstance();
        CreateCalcManager();
        manager = GetCalcManager();
        manager->Reset();
        parser = manager->GetParserObject();
        document = static_cast<ZCalcScopeContainer*>(manager->GetScope(1));
        std::unique_ptr<ZData::IDataSource> source = ZDataSourceFactory::CreateSource(1001, QUuid());
        source->SetLongName(QStringLiteral("Position"));
        source->ChangeGenericTypeAndUnit(0, 1280, true, 0);
        ZDataRepository::Instance()->AddDataSource(std::move(source));
    }
    void TearDown() override
    {
        DestroyCalcManager();
        ZDataRepository::DestroyInstance();
        ZUnitRegistry::Reset();
    }

    // The text placed at the line of the scope.
    void Put(ZCalcScopeContainer* scope, int index, const QByteArray& text)
    {
        parser->Reset();
        const int current = parser->GetCurrentScope();
        parser->SetCurrentScope(scope->GetScope());
        parser->Parse(text, false);
        ZCalcExpression* expression = parser->TakeCurrentExpression();
        parser->SetCurrentScope(current);
        int placed = -1;
        if (index == scope->GetExpressionCount())
            index = -1;
        ASSERT_EQ(scope->AssignExpression(index, expression, true, QUuid(), nullptr, placed), 0)
            << text.data();
    }
    ZCalcScopeContainer* Working() const { return static_cast<ZCalcScopeContainer*>(manager->GetScope(5)); }
    QStringList Texts(ZCalcScopeContainer* scope) const
    {
        QStringList texts;
        for (int i = 0; i < scope->GetExpressionCount(); ++i)
            texts << scope->GetLine(i)->GetText(0);
        return texts;
    }
    static QString SourceName(const QUuid& euid)
    {
        const ZData::IDataSource* source = CalcSourceFind(euid);
        return source ? source->GetLongName() : QString();
    }

    ScopedStagingFolder staging;
    ScopedFakeCalcSourceKinds kinds;
    ZCalcManager* manager = nullptr;
    ZCalcParser* parser = nullptr;
    ZCalcScopeContainer* document = nullptr;
};

TEST_F(TransactionTest, ARenamedLineKeepsItsTextAndRenamesItsColumn)
{
    Put(document, 0, "A=[Position]*2");
    Put(document, 1, "C=5");
    const QUuid column = document->GetLine(0)->GetEUID();
    ASSERT_FALSE(column.isNull());
    ASSERT_EQ(SourceName(column), QStringLiteral("A"));

    ASSERT_TRUE(manager->BeginTransaction(1, true, true));
    EXPECT_EQ(Texts(Working()).mid(0, 2), Texts(document));
    Put(Working(), 0, "B=[Position]*2");
    QMap<int, QUuid> results;
    ASSERT_TRUE(manager->CommitTransaction({}, results));
    // The line keeps its formula and its column; the column's new name
    // comes back into the line as its assigned name.
    EXPECT_EQ(document->GetLine(0)->GetEUID(), column);
    EXPECT_EQ(SourceName(column), QStringLiteral("B"));
    EXPECT_EQ(document->GetLine(0)->GetText(0), QStringLiteral("B=[Position (m)]*2"));

    // A changed formula goes to the line under its old name first.
    ASSERT_TRUE(manager->BeginTransaction(1, true, true));
    Put(Working(), 0, "D=[Position]*3");
    ASSERT_TRUE(manager->CommitTransaction({}, results));
    EXPECT_EQ(document->GetLine(0)->GetEUID(), column);
    EXPECT_EQ(document->GetLine(0)->GetText(0), QStringLiteral("D=[Position (m)]*3"));
    EXPECT_EQ(SourceName(column), QStringLiteral("D"));
    EXPECT_EQ(document->GetLine(1)->GetText(0), QStringLiteral("C=5"));
}

TEST_F(TransactionTest, ADeletedWorkingLineLeavesTheTarget)
{
    Put(document, 0, "A=[Position]*2");
    Put(document, 1, "C=5");
    ASSERT_TRUE(manager->BeginTransaction(1, true, true));
    ASSERT_TRUE(Working()->RemoveExpression(1, false, nullptr));
    QMap<int, QUuid> results;
    ASSERT_TRUE(manager->CommitTransaction({}, results));
    EXPECT_FALSE(Texts(document).contains(QStringLiteral("C=5")));
    EXPECT_EQ(document->GetLine(0)->GetText(0), QStringLiteral("A=[Position (m)]*2"));
}

TEST_F(TransactionTest, ALineThatWouldNoLongerParseFailsTheCommitBeforeAnythingChanges)
{
    Put(document, 0, "A=[Position]*2");
    Put(document, 1, "C=5");
    const QUuid column = document->GetLine(0)->GetEUID();
    const QStringList before = Texts(document);

    ASSERT_TRUE(manager->BeginTransaction(1, true, true));
    // A new name holding "=": the old name put before the text from its
    // first "=" on would not parse.
    Put(Working(), 0, "\"B=x\"=[Position]*2");
    ASSERT_TRUE(CalcCheckResult::IsStatusAcceptable(Working()->GetLine(0)->GetStatus()))
        << Working()->GetLine(0)->GetStatus() << " "
        << qPrintable(Texts(Working()).join(QStringLiteral(" | ")));
    ASSERT_TRUE(Working()->RemoveExpression(1, false, nullptr));
    QMap<int, QUuid> results;
    EXPECT_FALSE(manager->CommitTransaction({}, results));

    EXPECT_EQ(Texts(document), before);
    EXPECT_EQ(SourceName(column), QStringLiteral("A"));
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(manager->GetScope(5), nullptr);
    EXPECT_EQ(parser->GetCurrentScope(), 1);
}

TEST_F(TransactionTest, ACopyMissingALineIsRefused)
{
    Put(document, 0, "A=[Position]*2");
    parser->SetCurrentScope(2);
    // Without a text writer no line can be copied by its text.
    ICalcExpressionFormatter* writer = ZCalcScopedExpression::GetFormatter();
    ZCalcScopedExpression::SetFormatter(nullptr);
    EXPECT_FALSE(manager->BeginTransaction(1, true, true));
    ZCalcScopedExpression::SetFormatter(writer);
    EXPECT_EQ(manager->GetScope(5), nullptr);
    EXPECT_EQ(manager->GetTransactionTarget(), -1);
    EXPECT_EQ(parser->GetCurrentScope(), 2);
    // Nothing was left half open: the next transaction begins.
    EXPECT_TRUE(manager->BeginTransaction(1, true, true));
    EXPECT_TRUE(manager->RollbackTransaction());
    EXPECT_EQ(document->GetLine(0)->GetText(0), QStringLiteral("A=[Position (m)]*2"));
}

} // namespace
