/*
 * Exercises the calculation manager as a whole: its global lifetime, the function table, saving
 * and loading of scopes, transactions, extensions, curve fit formulas and smoothed sources. The
 * manager is reached through CreateCalcManager, GetCalcManager and DestroyCalcManager, and it
 * registers itself with the data repository, which therefore has to exist first. A new manager has
 * a parser but knows no functions until Reset has run, so the tests call Reset before they use it.
 * Scope 2 holds the global constants, scope 1 the document's lines, and scope 5 exists while a
 * transaction is open.
 */
#include "Calculator/Scopes/ZCalcManager.h"
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Scopes/ICalculationExtension.h"
#include "Calculator/Parsing/ZCalcParser.h"
#include "Calculator/Scopes/ZCalcScopeContainer.h"
#include "Calculator/Scopes/ZCalcScopeSet.h"
#include "Calculator/Scopes/ZCalcScopedExpression.h"
#include "Calculator/Expressions/ZUserCurveFitExpression.h"
#include "DataStore/Contracts/IUserCurveFitExpressionService.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "fakes/FakeCalcSourceKinds.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>
#include <QElapsedTimer>

#include <cmath>

#include <vector>

#include <gtest/gtest.h>

namespace {

// Gives each test a new repository and takes down the manager before it, since the repository
// hands out the manager as its calculation services. The teardown also runs when a test has
// destroyed the manager itself, so destroying twice has to be harmless.
class ManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override { ZDataRepository::CreateInstance(); }
    void TearDown() override
    {
        DestroyCalcManager();
        ZDataRepository::DestroyInstance();
    }
    // Creates the global manager but leaves out Reset, so that a test can also look at the state
    // before it.
    static ZCalcManager& Made()
    {
        CreateCalcManager();
        return *GetCalcManager();
    }
    ScopedStagingFolder staging;
};

// A minimal extension: it offers one function, extfn with id 21, describes no source and claims
// exactly one random EUID as held.
struct ExtensionStub : ICalculationExtension
{
    bool ListFunctions(QList<CalcExtensionFunction>& functions) const override
    {
        functions.append({QStringLiteral("extfn"), 21, 0});
        return true;
    }
    bool DescribeSource(const QUuid&, qint32&, qint32&, bool&) const override { return false; }
    bool IsSourceHeld(const QUuid& source) const override { return source == held; }
    QUuid held = QUuid::createUuid();
};

} // namespace

using CalcManagerTest = ManagerFixture;

TEST_F(CalcManagerTest, FunctionsAreKnownOnlyAfterTheFirstReset)
{
    ZCalcManager& manager = Made();
    EXPECT_EQ(ZDataRepository::Instance()->GetCalculationServices(), &manager);
    ASSERT_NE(manager.GetParserObject(), nullptr);
    // The parser object is there from the start, but its function table is filled by Reset; the
    // same lookup succeeds below.
    EXPECT_EQ(manager.GetParserObject()->LookupFunction("sin"), nullptr);
    manager.Reset();
    for (const char* name : {"sin", "avg", "inrange", "abs", "smooth"})
        EXPECT_NE(manager.GetParserObject()->LookupFunction(name), nullptr) << name;
    // Not every operation is a named function: neg stays unknown to the lookup even after the
    // reset.
    EXPECT_EQ(manager.GetParserObject()->LookupFunction("neg"), nullptr);
    // A second creation keeps the first manager.
    CreateCalcManager();
    EXPECT_EQ(GetCalcManager(), &manager);
    DestroyCalcManager();
    EXPECT_EQ(GetCalcManager(), nullptr);
    EXPECT_EQ(ZDataRepository::Instance()->GetCalculationServices(), nullptr);
}

TEST_F(CalcManagerTest, AFreshSaveWritesTheGlobalsFirstAndLoadsBackPiAndE)
{
    ZCalcManager& manager = Made();
    manager.Reset();
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("CalculationManager"));
    document.appendChild(element);
    manager.Save(element);
    QStringList scopes;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        EXPECT_EQ(c.tagName(), "Container");
        EXPECT_EQ(c.attribute("RulesVersion"), "1.1");
        scopes << c.attribute("Scope");
    }
    // The order counts, not just the content: the container with the constants comes first in the
    // element, ahead of the document's lines.
    EXPECT_EQ(scopes, QStringList({"2", "1"}));

    // Damage the constants, then load: they come back; a container of a scope
    // the set does not hold, or without a scope, is skipped.
    manager.GetScopeSet()->GetContainer(2)->FindSymbol("e")->value = 0;
    QDomElement stray = document.createElement(QStringLiteral("Container"));
    stray.setAttribute("Scope", "7");
    element.appendChild(stray);
    element.appendChild(document.createElement(QStringLiteral("Container")));
    manager.Load(element);
    // The two bytes are the UTF-8 form of the Greek letter pi, the name under which the constant
    // is stored.
    const CalcSymbol* pi = manager.GetScopeSet()->GetContainer(2)->FindSymbol("\xCF\x80");
    const CalcSymbol* e = manager.GetScopeSet()->GetContainer(2)->FindSymbol("e");
    ASSERT_NE(pi, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(pi->value, 3.141592653589793);
    EXPECT_EQ(e->value, 2.718281828459045);
    EXPECT_EQ(e->kind, CalcSymbolKind::Constant);
    EXPECT_EQ(manager.GetScope(7), nullptr);
}

TEST_F(CalcManagerTest, OneTransactionAtATime)
{
    ZCalcManager& manager = Made();
    manager.Reset();
    ZCalcParser& parser = *manager.GetParserObject();
    // A scope other than the transaction's own is chosen first, so the test can see it replaced by
    // 5 and restored to 2 after both a rollback and a commit.
    parser.SetCurrentScope(2);
    EXPECT_FALSE(manager.BeginTransaction(3, false, true)) << "no such target";
    ASSERT_TRUE(manager.BeginTransaction(1, true, false));
    EXPECT_EQ(parser.GetCurrentScope(), 5);
    ASSERT_NE(manager.GetScope(5), nullptr);
    // A refused second begin must not disturb the open transaction: its target stays 1 and it can
    // still be rolled back.
    EXPECT_FALSE(manager.BeginTransaction(1, false, false));
    EXPECT_EQ(manager.GetTransactionTarget(), 1) << "the first stays open";
    EXPECT_TRUE(manager.RollbackTransaction());
    EXPECT_EQ(parser.GetCurrentScope(), 2);
    EXPECT_EQ(manager.GetScope(5), nullptr);
    // With nothing open, rollback and commit both answer false instead of acting on an old
    // transaction.
    EXPECT_FALSE(manager.RollbackTransaction());
    QMap<int, QUuid> results;
    EXPECT_FALSE(manager.CommitTransaction({}, results));
    ASSERT_TRUE(manager.BeginTransaction(1, false, false));
    // A commit without any lines still succeeds and closes the transaction, after which the target
    // reads -1.
    EXPECT_TRUE(manager.CommitTransaction({}, results));
    EXPECT_EQ(parser.GetCurrentScope(), 2);
    EXPECT_EQ(manager.GetTransactionTarget(), -1);
}

TEST_F(CalcManagerTest, ExtensionsRegisterTheirFunctionsOnceAndAnswerForSources)
{
    ZCalcManager& manager = Made();
    manager.Reset();
    ExtensionStub extension;
    manager.AddExtension(&extension);
    // Adding the same extension again is ignored; otherwise it would be listed twice and its
    // function registered twice.
    manager.AddExtension(&extension);
    EXPECT_EQ(manager.GetExtensions().size(), 1u);
    ASSERT_NE(manager.GetParserObject()->LookupFunction("extfn"), nullptr);
    EXPECT_TRUE(manager.IsSourceHeld(extension.held));
    EXPECT_FALSE(manager.IsSourceHeld(QUuid::createUuid()));
    QUuid identity;
    int value = -1;
    // Kind 4 stands for an extension function here, and value receives the id the extension
    // listed, 21. An unknown name gives kind 0.
    EXPECT_EQ(manager.LookupNameKind("extfn", identity, value), 4);
    EXPECT_EQ(value, 21);
    EXPECT_EQ(manager.LookupNameKind("nothing", identity, value), 0);
    // The id of extfn is also used by a built-in function, so the removal must take out the
    // extension's name without dropping everything that has the id 21.
    manager.RemoveExtension(&extension);
    EXPECT_EQ(manager.GetParserObject()->LookupFunction("extfn"), nullptr);
    EXPECT_NE(manager.GetParserObject()->LookupFunction("abs"), nullptr) << "the built-in of that id stays";
}

TEST_F(CalcManagerTest, AScopeWithOneFarLineLoadsAtOnceWithoutMakingItsPadding)
{
    ZCalcManager& manager = Made();
    manager.Reset();
    QDomDocument document;
    // A single element at index 99999 makes the scope 100000 lines long, of which 99999 are
    // padding.
    ASSERT_TRUE(document.setContent(QStringLiteral("<CalculationManager><Container Scope=\"1\">"
                                                   "<Expression Index=\"99999\"/>"
                                                   "</Container></CalculationManager>")));
    ZCalcScopeContainer* scope = manager.GetScopeSet()->GetContainer(1);
    std::vector<int> changed;
    // Appends over all notices without clearing, so a line reported twice during the load would
    // push the size above 100000.
    struct Receiver : ZEventHandlerHost
    {
        std::vector<int>* lines;
        void OnChanged(ZCalcParserLib::ICalculationScopeContainer* container)
        {
            for (int i = 0; i < container->GetChangedCount(); ++i)
                lines->push_back(container->GetChangedIndex(i));
        }
    } receiver;
    receiver.lines = &changed;
    scope->Changed.AddHandler(MakeDelegate(&receiver, &Receiver::OnChanged));
    QElapsedTimer timer;
    timer.start();
    manager.Load(document.documentElement());
    // Quadratic marking took minutes here; a linear load takes milliseconds
    // even under the sanitizers.
    EXPECT_LT(timer.elapsed(), 5000);
    // Detached before the ASSERT lines below, because a failing one returns from the test at once
    // and would leave the scope pointing at the local receiver.
    scope->Changed.RemoveHandler(MakeDelegate(&receiver, &Receiver::OnChanged));

    ASSERT_EQ(scope->GetExpressionCount(), 100000);
    EXPECT_EQ(scope->GetMadeLineCount(), 1) << "the padding stays placeholders";
    ASSERT_EQ(changed.size(), 100000u) << "every line is reported changed once";
    EXPECT_EQ(changed.front(), 0);
    EXPECT_EQ(changed.back(), 99999);
    // A placeholder asked for is an empty line without expression.
    EXPECT_TRUE(scope->IsExpressionEmpty(500));
    // Asking for a line object makes it, so the count of made lines goes from 1 to 2, but the line
    // still has no expression.
    ASSERT_NE(scope->GetLine(500), nullptr);
    EXPECT_EQ(scope->GetLine(500)->GetExpressionObject(), nullptr);
    EXPECT_EQ(scope->GetMadeLineCount(), 2);

    // Saving writes the full count but only the loaded line.
    QDomDocument out;
    QDomElement saved = out.createElement(QStringLiteral("CalculationManager"));
    out.appendChild(saved);
    manager.Save(saved);
    // Relies on the save order: the first container is scope 2 with the globals, the next one is
    // scope 1.
    QDomElement container = saved.firstChildElement("Container").nextSiblingElement("Container");
    EXPECT_EQ(container.attribute("Scope"), "1");
    EXPECT_EQ(container.attribute("Count"), "100000");
    EXPECT_EQ(container.elementsByTagName("Expression").size(), 1);
}

TEST_F(CalcManagerTest, CurveFitFormulasAreMadeDeletedAndKeptAcrossAReset)
{
    ZCalcManager& manager = Made();
    manager.Reset();
    ZCalculationSupport::IUserCurveFitExpressionService* service =
        manager.GetCalculationServices()->GetUserCurveFitExpressionService();
    // The manager is its own service for curve fit formulas; there is no separate object to keep
    // alive.
    ASSERT_EQ(service, &manager);
    ZCalculationSupport::IUserCurveFitExpression* fit = service->CreateUserCurveFitExpression();
    ZCalculationSupport::IUserCurveFitExpression* other = service->CreateUserCurveFitExpression();
    ASSERT_NE(fit, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(manager.GetUserCurveFitExpressionCount(), 2);
    // The same formula seen through the parser's interface: its text is set here, while the fit
    // pointer evaluates it. Null gives null.
    ZCalcParserLib::IUserCurveFitExpressionAccess* access = manager.GetUserCurveFitExpressionAccess(fit);
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(manager.GetUserCurveFitExpressionAccess(nullptr), nullptr);

    // A formula reading a global constant, with its independent variable.
    access->SetExpression(QString::fromUtf8("A*\xCF\x80*t+B"));
    // Comes after SetExpression and is repeated for each new text, since the variable is looked up
    // in the formula that is set at that time.
    ASSERT_EQ(access->SetIndependentVariable(QStringLiteral("t")), 1);
    // A takes slot 0 and B slot 2; slot 1 keeps its default. At t = 0.5 the formula gives 2 * pi *
    // 0.5 + 1, which is pi + 1.
    QVector<ZData::CurveFit::Params> parameters(3);
    parameters[0].value = 2.0;
    parameters[2].value = 1.0;
    double before = 0.0;
    ASSERT_TRUE(fit->EvaluateExpression(0.5, parameters, before));
    EXPECT_NEAR(before, M_PI + 1.0, 1e-12);

    // The reset builds a new parser and new constants: the formula the curve
    // fit holds still answers, with its independent variable.
    manager.Reset();
    EXPECT_EQ(manager.GetUserCurveFitExpressionCount(), 2);
    double after = 0.0;
    ASSERT_TRUE(fit->EvaluateExpression(0.5, parameters, after));
    // Compared exactly, because the formula, the constant and the parameters are the same as
    // before the reset.
    EXPECT_EQ(after, before);
    EXPECT_EQ(access->GetExpressionText(false), QString::fromUtf8("A*\xCF\x80*t+B"));
    // The template is the text with the independent variable t replaced by the placeholder %1.
    EXPECT_EQ(access->GetExpressionTemplate(), QString::fromUtf8("A*\xCF\x80*%1+B"));
    // And it is parsed by the new parser from now on.
    access->SetExpression(QStringLiteral("A*t^2"));
    ASSERT_EQ(access->SetIndependentVariable(QStringLiteral("t")), 1);
    // A is still 2 from the parameters above, so the result is 2 * 3 * 3 = 18.
    ASSERT_TRUE(fit->EvaluateExpression(3.0, parameters, after));
    EXPECT_DOUBLE_EQ(after, 18.0);

    // Deleting: a stranger or null does nothing; each formula goes once.
    service->DeleteUserCurveFitExpression(nullptr);
    // This one lives on the stack and was not made by the service, so the manager has to look a
    // pointer up among its own formulas before it deletes anything.
    ZUserCurveFitExpression stranger(*manager.GetParserObject());
    service->DeleteUserCurveFitExpression(&stranger);
    EXPECT_EQ(manager.GetUserCurveFitExpressionCount(), 2);
    service->DeleteUserCurveFitExpression(other);
    EXPECT_EQ(manager.GetUserCurveFitExpressionCount(), 1);
    // The formula is already gone, so the pointer may only be compared with the manager's list,
    // not followed.
    service->DeleteUserCurveFitExpression(other);
    EXPECT_EQ(manager.GetUserCurveFitExpressionCount(), 1);
    // The rest go with the manager (the sanitizers see a leak or a late use).
}

TEST_F(CalcManagerTest, SmoothedSourcesLiveInTheirOwnScopeUnderTheirEuids)
{
    ScopedFakeCalcSourceKinds kinds;
    ZCalcManager& manager = Made();
    manager.Reset();
    std::unique_ptr<ZData::IDataSource> made = ZDataSourceFactory::CreateSource(1001, QUuid());
    ASSERT_NE(made, nullptr);
    made->SetLongName(QStringLiteral("Position"));
    // Read before the source is moved into the repository, because made is empty afterwards.
    const QUuid position = made->GetEUID();
    ZDataRepository::Instance()->AddDataSource(std::move(made));
    const ZDataToken column(position, QUuid(), 1001, 1280);
    const QUuid smoothedEuid = QUuid::createUuid();

    // No source, or one the calculator does not know: nothing, and no scope.
    EXPECT_EQ(manager.AddSmoothedSource(5, ZDataToken(QUuid(), QUuid(), 1001, 1280), smoothedEuid), nullptr);
    EXPECT_EQ(manager.GetSmoothingScope(), nullptr);
    EXPECT_EQ(
        manager.AddSmoothedSource(5, ZDataToken(QUuid::createUuid(), QUuid(), 1001, 1280), smoothedEuid),
        nullptr);

    // The line gets the EUID passed in, not one of its own, which is what the update and the
    // removal later search for.
    ZCalcParserLib::ICalculationExpressionAccess* line = manager.AddSmoothedSource(5, column, smoothedEuid);
    ASSERT_NE(line, nullptr);
    ZCalcScopeContainer* scope = manager.GetSmoothingScope();
    ASSERT_NE(scope, nullptr);
    EXPECT_EQ(scope->GetScope(), 0);
    // Installed nowhere: the document's scopes do not see it.
    EXPECT_NE(manager.GetScope(0), scope);
    int scopeNumber = -1;
    EXPECT_EQ(line->GetIndex(scopeNumber), 0);
    EXPECT_EQ(line->GetEUID(), smoothedEuid);
    EXPECT_TRUE(line->GetText(0).contains(QStringLiteral("smooth(5")));
    EXPECT_TRUE(line->GetText(0).contains(QStringLiteral("Position")));
    // A second source goes on the next line.
    const QUuid otherEuid = QUuid::createUuid();
    ZCalcParserLib::ICalculationExpressionAccess* other = manager.AddSmoothedSource(9, column, otherEuid);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetIndex(scopeNumber), 1);

    // A new window rebuilds the line found by the source's EUID, in place.
    FakeCalcCalculationKind smoothed(smoothedEuid);
    smoothed.inputTokens = {column};
    manager.UpdateSmoothedSource(&smoothed, 11);
    EXPECT_EQ(scope->FindExpressionByEUID(smoothedEuid), 0);
    EXPECT_TRUE(scope->GetExpressionAccess(0)->GetText(0).contains(QStringLiteral("smooth(11")));
    EXPECT_TRUE(scope->GetExpressionAccess(1)->GetText(0).contains(QStringLiteral("smooth(9")));
    // Null has to be ignored; the call simply must return.
    manager.UpdateSmoothedSource(nullptr, 3);

    EXPECT_TRUE(manager.RemoveSmoothedSource(&smoothed));
    EXPECT_EQ(scope->FindExpressionByEUID(smoothedEuid), -1);
    // Only its presence is checked, since removing the line above may shift its index.
    EXPECT_EQ(scope->FindExpressionByEUID(otherEuid) >= 0, true);
    // The line is gone by now, so a repeated removal reports false, as null does.
    EXPECT_FALSE(manager.RemoveSmoothedSource(&smoothed));
    EXPECT_FALSE(manager.RemoveSmoothedSource(nullptr));
    // A reset lets the scope go.
    manager.Reset();
    EXPECT_EQ(manager.GetSmoothingScope(), nullptr);
}
