/*
 * Checks how tokens, which name a column, a run and a unit, are made, compared and resolved by the
 * repository. Selections reach the same rules through a replaceable service object, which the
 * first tests use, once from a second thread. The later tests attach hand-made data sets to fake
 * columns and go from column and run to token and back. They also fix the answers for failed
 * lookups, which differ from call to call: a default token, a token without a run, or -1.
 */
#include "DataStore/Selections/ZSelectionTokenServices.h"
#include "DataStore/Storage/ZIndexCache.h"
#include "RepositoryFixture.h"

#include <atomic>
#include <thread>

// ---- tokens as the selections reach them ----

TEST_F(RepositoryTest, SelectionsCompareColumnsWithTheRepositorysRules)
{
    FakeDataSource* time1 = Add(1002, QStringLiteral("t1"));
    FakeDataSource* time2 = Add(1002, QStringLiteral("t2"));
    const ZData::ISelectionTokenServices& services = ZSelectionTokenServices::Current();
    // Under flag 0x10 two different columns of type 1002 count as equal; the table in
    // CompareTokensByFlags shows that type 1007 columns do not.
    EXPECT_TRUE(services.CompareTokens(time1->GetDataToken(), time2->GetDataToken(), 0x10));
    EXPECT_EQ(services.GetIndexToken().GetEUID(), ZDataRepository::IndexMeasurementEUID);
    repository.Shutdown();
    // Shutdown must withdraw the repository as the current service. Just the addresses are
    // compared; the old reference is not called again.
    EXPECT_NE(&ZSelectionTokenServices::Current(), &services);
}

// Selections may compare tokens on their own thread, so the lookup has to hold up while the main
// thread adds and deletes columns. The compared column stays in the list all the time.
TEST_F(RepositoryTest, SelectionThreadComparesTokensWhileTheListChanges)
{
    FakeDataSource* time = Add(1002, QStringLiteral("t"));
    // Copied before the thread starts, so the reader does not touch the column object itself.
    const ZDataToken token = time->GetDataToken();
    std::atomic<bool> stop{false};
    std::atomic<int> matches{0};
    std::thread reader([&] {
        while (!stop) {
            if (ZSelectionTokenServices::Current().CompareTokens(token, token, 0x10))
                ++matches;
        }
    });
    // The list grows (moving its storage) and shrinks under the reader.
    for (int round = 0; round < 4; ++round) {
        // IDs are gathered first and deleted afterwards, so the list really reaches a thousand
        // extra entries in each of the four rounds before it shrinks.
        QList<QUuid> added;
        for (int i = 0; i < 1000; ++i)
            added.append(Add(1002, QStringLiteral("o"))->GetEUID());
        for (const QUuid& euid : added)
            repository.DeleteSourceEntry(euid, false);
    }
    // Has to come before the join, or the reader would loop for good.
    stop = true;
    reader.join();
    // Guards against a test that passes because the reader did no comparison at all.
    EXPECT_GT(matches.load(), 0);
    EXPECT_EQ(UserSourceCount(), 1);
}

// ---- tokens of sources and runs ----

TEST_F(RepositoryTest, CompareTokensByFlags)
{
    FakeDataSource* a = Add(1007, QStringLiteral("A"));
    FakeDataSource* b = Add(1007, QStringLiteral("B"));
    a->m_genericType = 4;
    b->m_genericType = 4;
    FakeDataSource* c = Add(1007, QStringLiteral("C"));
    c->m_genericType = 9;
    FakeDataSource* time1 = Add(1002, QStringLiteral("t1"));
    FakeDataSource* time2 = Add(1002, QStringLiteral("t2"));
    FakeDataSource* index = Add(1006, QStringLiteral("i"));
    index->m_independentKind = 3;
    const QUuid run = QUuid::createUuid();
    // The first two tokens share run, type and generic type 4, but differ in column and in the
    // last number, 5 against 6. The third has generic type 9 and is not of that run.
    ZDataToken ta(a->GetEUID(), run, 1007, 5), tb(b->GetEUID(), run, 1007, 6), tc = c->GetDataToken();
    const ZDataToken none;
    const ZDataToken any = repository.GetAnySourceToken();

    struct Case
    {
        ZDataToken first, second;
        int flags;
        bool expected;
    };
    // For the first pair 0x01 and 0x20 pass while 0x10 and 0x40 fail; against the third token 0x01
    // and 0x20 fail as well. With no flags two real tokens match, but a default token matches only
    // another default one. The any-source token passes 0x10, and an unknown column fails 0x01.
    // Time columns match each other under 0x10, but not a column of another independent kind.
    const Case cases[] = {
        {none, none, 0x7F, true},
        {none, ta, 0, false},
        {ta, tb, 0, true},
        {ta, tb, 0x10, false},
        {ta, any, 0x10, true},
        {ta, tb, 0x01, true},
        {ta, tc, 0x01, false},
        {ta, ZDataToken(QUuid::createUuid(), QUuid(), 1007, -1), 0x01, false},
        {ta, tb, 0x20, true},
        {ta, tc, 0x20, false},
        {ta, tb, 0x40, false},
        {time1->GetDataToken(), time2->GetDataToken(), 0x10, true},
        {time1->GetDataToken(), index->GetDataToken(), 0x10, false},
        {time1->GetDataToken(), ta, 0x10, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(repository.CompareTokens(cases[i].first, cases[i].second, cases[i].flags),
                  cases[i].expected)
            << "case " << i;
}

TEST_F(RepositoryTest, TokensMadeFromSourcesAndRuns)
{
    FakeDataSource* calc = Add(1007, QStringLiteral("Calc"));
    const QUuid runId = QUuid::createUuid();
    // Run number 3 in data group 1, as GetRunOfToken reports below.
    calc->m_dataSets.push_back(std::make_unique<ZDataSet>(
        runId, 3, 1, false, 0, std::make_unique<ZIndexCache>(4), std::make_unique<ZIndexCache>(4), nullptr));
    ZDataToken token = repository.MakeTokenWithUnit(calc->GetEUID(), runId, 0x205);
    EXPECT_EQ(token.GetEUID(), calc->GetEUID());
    EXPECT_EQ(token.GetDataSetID(), runId);
    EXPECT_EQ(token.GetUnitType(), 0x205);
    // An unknown run still gives a token for the column, just without a data set; an unknown
    // column gives the default token.
    EXPECT_TRUE(repository.MakeToken(calc->GetEUID(), QUuid::createUuid()).GetDataSetID().isNull());
    EXPECT_EQ(repository.MakeToken(QUuid::createUuid(), runId), ZDataToken::DefaultToken());
    // The placeholder ID is let through although no column stands behind it.
    EXPECT_EQ(repository.MakeToken(ZDataRepository::PlaceholderEUID, runId).GetEUID(),
              ZDataRepository::PlaceholderEUID);
    EXPECT_EQ(repository.GetIndexToken().GetEUID(), ZDataRepository::IndexMeasurementEUID);

    int group = 0, number = 0;
    repository.GetRunOfToken(token, group, number);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(number, 3);
    // The run ID is known here, but the column is not, so the outputs, holding 1 and 3 until now,
    // must be overwritten with 0xFFF and -1.
    repository.GetRunOfToken(ZDataToken(QUuid::createUuid(), runId, 1007, -1), group, number);
    EXPECT_EQ(group, 0xFFF);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(repository.GetDataSetIdOfRun(calc->GetEUID(), 1, 3), runId);
    EXPECT_EQ(repository.GetDataSetOfToken(token), calc->m_dataSets[0].get());
}

// Here the run is picked by data group and number, and the token gets the matching data set's ID.
// Unlike MakeToken, this call answers the default token when the run is not found.
TEST_F(RepositoryTest, RunTokensNameTheColumnsDataSetOfTheSelectedRun)
{
    FakeDataSource* sensor = Add(1000, QStringLiteral("Sensor"));
    FakeDataSource* constant = Add(100, QStringLiteral("g"));
    const QUuid runId = QUuid::createUuid();
    sensor->m_dataSets.push_back(std::make_unique<ZDataSet>(
        runId, 3, 1, false, 0, std::make_unique<ZIndexCache>(2), std::make_unique<ZIndexCache>(2), nullptr));

    // The selector is data group 1, run number 3, the reverse of the order in which the data set
    // above takes them.
    const ZDataToken token = repository.MakeRunToken(sensor->GetEUID(), {1, 3}, 0x205);
    EXPECT_EQ(token.GetEUID(), sensor->GetEUID());
    EXPECT_EQ(token.GetDataSetID(), runId);
    EXPECT_EQ(token.GetSourceType(), 1000);
    EXPECT_EQ(token.GetUnitType(), 0x205);

    const struct
    {
        QUuid euid;
        ZData::ZRunSelector run;
    } misses[] = {
        {sensor->GetEUID(), {1, 4}},                // no such run
        {sensor->GetEUID(), {2, 3}},                // another data group
        {constant->GetEUID(), {1, 3}},              // keeps no runs
        {QUuid::createUuid(), {1, 3}},              // no such column
        {ZDataRepository::PlaceholderEUID, {1, 3}}, // the placeholder names no column
    };
    for (const auto& miss : misses)
        EXPECT_EQ(repository.MakeRunToken(miss.euid, miss.run, 0x205), ZDataToken::DefaultToken())
            << miss.euid.toString().toStdString() << " " << miss.run.dataGroup << "/" << miss.run.groupNumber;
    // The same request succeeded above; marking the column deleted is enough to make it fail.
    sensor->m_deleted = true;
    EXPECT_EQ(repository.MakeRunToken(sensor->GetEUID(), {1, 3}, 0x205), ZDataToken::DefaultToken());
}

// Both searches answer with a row index, and -1 covers an unknown run, an unknown column and a
// value out of reach alike.
TEST_F(RepositoryTest, IndexSearchesFailWithMinusOne)
{
    FakeDataSource* calc = Add(1007, QStringLiteral("Calc"));
    const QUuid runId = QUuid::createUuid();
    calc->m_dataSets.push_back(std::make_unique<ZDataSet>(runId, 1, 1, false, 0,
                                                          std::make_unique<ZIndexCache>(20),
                                                          std::make_unique<ZIndexCache>(20), nullptr));
    // In this data set of 20 rows the value 12.0 is found at index 12, and the first row after
    // 11.5 is 12 as well. Nothing comes after 50.0, hence the -1 at the end.
    EXPECT_EQ(repository.IndexAtValueInDataSet(calc->GetEUID(), runId, 12.0), 12);
    EXPECT_EQ(repository.IndexAfterValueInDataSet(calc->GetEUID(), runId, 11.5), 12);
    EXPECT_EQ(repository.IndexAtValueInDataSet(calc->GetEUID(), QUuid::createUuid(), 12.0), -1);
    EXPECT_EQ(repository.IndexAtValueInDataSet(QUuid::createUuid(), runId, 12.0), -1);
    EXPECT_EQ(repository.IndexAfterValueInDataSet(calc->GetEUID(), runId, 50.0), -1);
}
