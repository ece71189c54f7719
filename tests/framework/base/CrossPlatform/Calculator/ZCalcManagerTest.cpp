/*
 * Exercises the calculation manager from creation to teardown: the functions its parser knows,
 * saving and loading of the scopes, the single open transaction, and what an extension adds. The
 * manager registers itself with the data repository, so the fixture creates the repository first
 * and destroys it last. Tests obtain the manager through Made and then call Reset, because until
 * then the parser knows no functions. The scopes are told apart by number: 1 is the document, 2
 * the globals, and 5 exists only while a transaction is open.
 */
#include "Calculator/ZCalcManager.h"
#include "Calculator/CalcManagerAccess.h"
#include "Calculator/CalcSymbol.h"
#include "Calculator/ICalculationExtension.h"
#include "Calculator/ZCalcParser.h"
#include "Calculator/ZCalcScopeContainer.h"
#include "Calculator/ZCalcScopeSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "fakes/ScopedStagingFolder.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

class ManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override { ZDataRepository::CreateInstance(); }
    void TearDown() override
    {
        // The manager goes first, because its destruction also clears its entry in the repository.
        // The call must cope with no manager being there, since one test has already destroyed it.
        DestroyCalcManager();
        ZDataRepository::DestroyInstance();
    }
    // Needs the repository made in SetUp. A further call would return the same manager, as a
    // second creation keeps the first.
    static ZCalcManager& Made()
    {
        CreateCalcManager();
        return *GetCalcManager();
    }
    // As a member it is constructed before SetUp and destroyed after TearDown, so the folder is
    // there for the manager's whole life.
    ScopedStagingFolder staging;
};

// Offers a single function and claims to hold exactly one source, whose id is drawn anew for each
// stub.
struct ExtensionStub : ICalculationExtension
{
    bool ListFunctions(QList<CalcExtensionFunction>& functions) const override
    {
        // 21 is also the id of the built-in abs, so the test can tell removal by name from removal
        // by id.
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
    EXPECT_EQ(manager.GetParserObject()->LookupFunction("sin"), nullptr);
    manager.Reset();
    for (const char* name : {"sin", "avg", "inrange", "abs", "smooth"})
        EXPECT_NE(manager.GetParserObject()->LookupFunction(name), nullptr) << name;
    // Registering the built-ins on a bare parser makes neg known, but the manager's parser keeps
    // it hidden even after Reset.
    EXPECT_EQ(manager.GetParserObject()->LookupFunction("neg"), nullptr);
    // A second creation keeps the first manager.
    CreateCalcManager();
    EXPECT_EQ(GetCalcManager(), &manager);
    DestroyCalcManager();
    EXPECT_EQ(GetCalcManager(), nullptr);
    EXPECT_EQ(ZDataRepository::Instance()->GetCalculationServices(), nullptr);
}

// Saves into an element the caller supplies, then loads that same element after one constant has
// been spoilt.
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
    // Exactly two containers are written, and their order counts: scope 2, the globals, comes
    // before scope 1, the document.
    EXPECT_EQ(scopes, QStringList({"2", "1"}));

    // Damage the constants, then load: they come back; a container of a scope
    // the set does not hold, or without a scope, is skipped.
    manager.GetScopeSet()->GetContainer(2)->FindSymbol("e")->value = 0;
    QDomElement stray = document.createElement(QStringLiteral("Container"));
    stray.setAttribute("Scope", "7");
    element.appendChild(stray);
    element.appendChild(document.createElement(QStringLiteral("Container")));
    manager.Load(element);
    // The constant is stored under the Greek letter, given here as its two UTF-8 bytes, and not as
    // "pi". Both symbols are looked up again after the load instead of keeping pointers from
    // before it.
    const CalcSymbol* pi = manager.GetScopeSet()->GetContainer(2)->FindSymbol("\xCF\x80");
    const CalcSymbol* e = manager.GetScopeSet()->GetContainer(2)->FindSymbol("e");
    ASSERT_NE(pi, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(pi->value, 3.141592653589793);
    EXPECT_EQ(e->value, 2.718281828459045);
    EXPECT_EQ(e->kind, CalcSymbolKind::Constant);
    EXPECT_EQ(manager.GetScope(7), nullptr);
}

// Opening a transaction moves the parser to scope 5, and closing it either way returns the parser
// to the scope it came from.
TEST_F(CalcManagerTest, OneTransactionAtATime)
{
    ZCalcManager& manager = Made();
    manager.Reset();
    ZCalcParser& parser = *manager.GetParserObject();
    // Scope 2 is chosen so that the return can be told from both the transaction's scope 5 and its
    // target 1.
    parser.SetCurrentScope(2);
    // A refused target must leave nothing open, or the valid call on the next line would fail.
    EXPECT_FALSE(manager.BeginTransaction(3, false, true)) << "no such target";
    ASSERT_TRUE(manager.BeginTransaction(1, true, false));
    EXPECT_EQ(parser.GetCurrentScope(), 5);
    ASSERT_NE(manager.GetScope(5), nullptr);
    EXPECT_FALSE(manager.BeginTransaction(1, false, false));
    EXPECT_EQ(manager.GetTransactionTarget(), 1) << "the first stays open";
    EXPECT_TRUE(manager.RollbackTransaction());
    EXPECT_EQ(parser.GetCurrentScope(), 2);
    EXPECT_EQ(manager.GetScope(5), nullptr);
    // With no transaction open, rollback and commit both answer false and do nothing else.
    EXPECT_FALSE(manager.RollbackTransaction());
    QMap<int, QUuid> results;
    EXPECT_FALSE(manager.CommitTransaction({}, results));
    ASSERT_TRUE(manager.BeginTransaction(1, false, false));
    // A commit without any entries still counts as a success and closes the transaction; a target
    // of -1 then says that none is open.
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
    manager.AddExtension(&extension);
    EXPECT_EQ(manager.GetExtensions().size(), 1u);
    ASSERT_NE(manager.GetParserObject()->LookupFunction("extfn"), nullptr);
    EXPECT_TRUE(manager.IsSourceHeld(extension.held));
    EXPECT_FALSE(manager.IsSourceHeld(QUuid::createUuid()));
    QUuid identity;
    int value = -1;
    // 4 is the answer for an extension's function, with its id 21 passed out through value; an
    // unknown name answers 0.
    EXPECT_EQ(manager.LookupNameKind("extfn", identity, value), 4);
    EXPECT_EQ(value, 21);
    EXPECT_EQ(manager.LookupNameKind("nothing", identity, value), 0);
    manager.RemoveExtension(&extension);
    EXPECT_EQ(manager.GetParserObject()->LookupFunction("extfn"), nullptr);
    EXPECT_NE(manager.GetParserObject()->LookupFunction("abs"), nullptr) << "the built-in of that id stays";
}
