// The built-in function table, the Greek letters, the calculator language and
// the registration of the names in the parser.
#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"
#include "Calculator/Tree/CalcSymbol.h"
#include "Calculator/Tree/ZCalcLocalization.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace calctest;

namespace {

// One expected record. The length of kinds is the expected argument count, so the two cannot
// disagree.
struct FunctionCase
{
    qint32 id;
    const char* name;
    qint32 group;
    std::vector<qint32> kinds;
    qint32 category;
    const char* mathml;
};

// Functions are addressed by id or by index, and the two are not interchangeable. Each case goes
// from id to index and back before the index is used for the group, kinds and category.
TEST(FunctionTable, RecordsAsTheLanguageDefinesThem)
{
    const FunctionCase cases[] = {
        {0, "+", 1, {3, 3}, 3, "+"},
        {7, ">=", 1, {3, 3}, 3, "&GreaterEqual;"},
        {11, "sin", 1, {3}, 3, "sin"},
        {25, "sqrt", 1, {3}, 3, "&Sqrt;"},
        {28, "not", 1, {3}, 3, "&not;"},
        {36, "avg", 3, {2}, 2, "avg"},
        {40, "integral", 4, {2, 8}, 2, "&int;"},
        {41, "derivative", 4, {6, 2, 8}, 2, "&dd;"},
        {44, "period", 7, {4, 4, 4, 2}, 1, "period"},
        {49, "smooth", 8, {7, 2}, 2, "smooth"},
        {53, "random", 1, {}, 1, "random"},
        {55, "inrange", 2, {4, 4, 2}, 2, "inrange"},
        {59, "timeAtValue", 5, {2, 4}, 2, "timeAtValue"},
        {62, "outputstate", 0, {1, 1, 3}, 3, "outputstate"},
        {64, "diff", 4, {5, 2}, 2, "diff"},
    };
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(c.id);
        const int index = ZCalcFunctionTable::IndexOf(c.id);
        // An unknown id gets an index outside the table, and the checks below would then compare
        // fallback answers, so the case stops here.
        ASSERT_LT(index, ZCalcFunctionTable::kFunctionCount);
        EXPECT_EQ(ZCalcFunctionTable::IdAt(index), c.id);
        EXPECT_STREQ(ZCalcFunctionTable::Name(c.id), c.name);
        EXPECT_EQ(ZCalcFunctionTable::GroupAt(index), c.group);
        EXPECT_EQ(ZCalcFunctionTable::ArgumentCount(c.id), int(c.kinds.size()));
        // All four slots are read, and those past the last argument must be 0: sin reads 3, 0, 0,
        // 0, while period fills all four with 4, 4, 4, 2.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(ZCalcFunctionTable::ArgumentKindAt(index, k), k < int(c.kinds.size()) ? c.kinds[k] : 0);
        EXPECT_EQ(ZCalcFunctionTable::CategoryAt(index), c.category);
        EXPECT_STREQ(ZCalcFunctionTable::MathmlEntity(c.id), c.mathml);
    }
}

TEST(FunctionTable, IdsOutsideTheTableHaveFixedAnswers)
{
    // 27 is a gap between known ids and 65 lies just above the highest one checked, 64; the other
    // two are far out on either side.
    for (const qint32 id : {27, 65, -1, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ZCalcFunctionTable::IndexOf(id), 64);
        EXPECT_EQ(ZCalcFunctionTable::ArgumentCount(id), 0);
        EXPECT_EQ(ZCalcFunctionTable::Name(id), nullptr);
        EXPECT_EQ(ZCalcFunctionTable::MathmlEntity(id), nullptr);
    }
    // The fallbacks fit together: an unknown id gives index 64, index 64 gives id 65, and 65 is
    // again an unknown id.
    EXPECT_EQ(ZCalcFunctionTable::IdAt(64), 65);
    EXPECT_EQ(ZCalcFunctionTable::IdAt(-1), 65);
    EXPECT_EQ(ZCalcFunctionTable::GroupAt(64), 0);
    EXPECT_FALSE(ZCalcFunctionTable::IsTransformAt(64));
    EXPECT_EQ(ZCalcFunctionTable::ArgumentKindAt(64, 0), 0);
}

TEST(FunctionTable, TransformsAreTheColumnFunctions)
{
    std::vector<qint32> transforms;
    // The ids are gathered in index order and compared with an ascending list, so the order of the
    // table is checked along with the flags.
    for (int index = 0; index < ZCalcFunctionTable::kFunctionCount; ++index) {
        if (ZCalcFunctionTable::IsTransformAt(index))
            transforms.push_back(ZCalcFunctionTable::IdAt(index));
    }
    std::vector<qint32> expected;
    // The ranges hold 19 and 5 ids, and with 64 that makes 25 transforms. An id such as 53
    // (random) or 62 (outputstate) must not appear.
    for (qint32 id = 34; id <= 52; ++id)
        expected.push_back(id);
    for (qint32 id = 55; id <= 59; ++id)
        expected.push_back(id);
    expected.push_back(64);
    EXPECT_EQ(transforms, expected);
}

// The odd-window rule of smooth is at least 5, as the check enforces it.
TEST(FunctionTable, ArgumentKindTexts)
{
    EXPECT_EQ(ZCalcFunctionTable::ArgumentKindText(CalcArgumentKind::OddIntegerAtLeast5),
              QByteArray("odd integer literal >= 5\n"));
    // The texts are compared byte for byte, including the leading space and the line break at the
    // end.
    EXPECT_EQ(ZCalcFunctionTable::ArgumentKindText(3), QByteArray(" both allowed\n"));
    EXPECT_EQ(ZCalcFunctionTable::ArgumentKindText(9), QByteArray());
}

// A capital first letter is enough for the capital Greek letter, so Omega and OMEGA agree. The
// whole name has to match: alphabet and omega2 give nothing, although each begins with a letter's
// name.
TEST(FunctionTable, GreekLetters)
{
    const struct
    {
        const char* name;
        const char* letter;
    } cases[] = {{"omega", "\xCF\x89"}, {"OMEGA", "\xCE\xA9"}, {"Omega", "\xCE\xA9"}, {"pi", "\xCF\x80"},
                 {"PI", "\xCE\xA0"},    {"sigma", "\xCF\x83"}, {"Tau", "\xCE\xA4"},   {"rho", "\xCF\x81"},
                 {"alpha", "\xCE\xB1"}, {"alphabet", ""},      {"omega2", ""},        {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ZCalcFunctionTable::GreekLetter(c.name), QByteArray(c.letter)) << c.name;
}

TEST(CalculatorLanguage, LocalisedNamesComeFromTheStringTables)
{
    // The resource folder has to be in place before the strings are loaded, and stays so until the
    // test ends.
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    ZResourceManager strings;
    ASSERT_TRUE(strings.LoadStrings(QStringLiteral("Kinetra"), QStringLiteral("frf")));
    ZCalcLocalization language;
    language.ReadFromStrings(strings);
    // The language id packs two numbers: 0x0C in the low ten bits and 1 above them, 1036 in all.
    EXPECT_EQ(language.GetLanguageId(), 0x0C + 1024 * 0x01);
    EXPECT_EQ(language.GetLocalisedName(39), QByteArray("somme"));
    EXPECT_EQ(language.GetDisplayName(39), QByteArray("somme"));
    EXPECT_EQ(language.GetDisplayName(11), QByteArray("sin"));
    // No function has id 27, so there is no built-in name to fall back on either.
    EXPECT_EQ(language.GetDisplayName(27), QByteArray());

    // Registered, "somme" is found (also as typed in capitals) and "sum" is not.
    ZCalcParser parser;
    parser.RegisterBuiltInFunctions(language);
    const CalcSymbol* somme = parser.LookupFunction("somme");
    ASSERT_NE(somme, nullptr);
    EXPECT_EQ(somme->functionId, 39);
    EXPECT_EQ(somme->languageId, 0x0C + 1024);
    EXPECT_NE(parser.LookupFunction("SOMME"), nullptr);
    EXPECT_EQ(parser.LookupFunction("sum"), nullptr);

    // An empty token takes the localised name away, and the display name falls back to the
    // built-in one.
    language.SetFunctionToken(39, QString());
    EXPECT_EQ(language.GetDisplayName(39), QByteArray("sum"));
}

// An empty localisation registers the built-in names. Disabling an id hides a registered function
// from LookupFunction, and enabling it brings it back without a new registration.
TEST(CalculatorLanguage, RegistrationAddsLowerCaseFormsAndHonoursDisabledIds)
{
    ZCalcParser parser;
    // A new parser knows no functions at all, so whatever is found below comes from the
    // registration.
    EXPECT_EQ(parser.LookupFunction("abs"), nullptr);
    parser.RegisterBuiltInFunctions(ZCalcLocalization());
    // The table is searched directly because LookupFunction also accepts other capitalisation and
    // would not prove that valueat has an entry of its own.
    for (const char* name : {"abs", "valueAt", "valueat", "timeatvalue", "neg"}) {
        const CalcSymbol* symbol = parser.GetFunctionTable().Find(name);
        ASSERT_NE(symbol, nullptr) << name;
        EXPECT_EQ(symbol->kind, CalcSymbolKind::BuiltinFunction);
        EXPECT_EQ(symbol->scope, -1);
    }
    EXPECT_EQ(parser.GetFunctionTable().Find("valueat")->argumentCount, 2);
    parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, true);
    EXPECT_EQ(parser.LookupFunction("neg"), nullptr);
    // Typing the name in capitals must not get around the disabled id.
    EXPECT_EQ(parser.LookupFunction("NEG"), nullptr);
    parser.SetFunctionDisabled(ZCalcFunctionTable::kNegId, false);
    EXPECT_NE(parser.LookupFunction("neg"), nullptr);
}

} // namespace
