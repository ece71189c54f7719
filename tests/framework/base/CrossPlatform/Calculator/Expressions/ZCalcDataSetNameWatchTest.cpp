#include "Calculator/Expressions/ZCalcDataSetNameWatch.h"
#include "DataStore/DataSet/ZDataSetNameChangedEventArgs.h"
#include "fakes/FakeDataInfo.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A watch over two data sets a test holds, logging each renaming handed on
// as "source/dataSet" (by the data sets' index in the test).
class DataSetNameWatchTest : public ::testing::Test
{
protected:
    void Rename(FakeDataInfo& dataSet)
    {
        ZData::ZDataSetNameChangedEventArgs args(QStringLiteral("new name"));
        dataSet.NameChanged.Raise(dataSet, args);
    }
    QString Index(const QUuid& id) const
    {
        for (int i = 0; i < 2; ++i) {
            if (dataSets[i] && dataSets[i]->id == id)
                return QString::number(i);
        }
        return QStringLiteral("?");
    }

    const QUuid source = QUuid::createUuid();
    FakeDataInfo first;
    FakeDataInfo second;
    FakeDataInfo* dataSets[2] = {&first, &second};
    QStringList renamed;
    ZCalcDataSetNameWatch watch{
        [this](const QUuid& from, const QUuid& dataSet) -> ZData::IDataInfo* {
            if (from != source)
                return nullptr;
            for (FakeDataInfo* candidate : dataSets) {
                if (candidate && candidate->id == dataSet)
                    return candidate;
            }
            return nullptr;
        },
        [this](const QUuid& from, const QUuid& dataSet) {
            renamed.append((from == source ? QStringLiteral("source/") : QStringLiteral("other/")) +
                           Index(dataSet));
        }};
};

// Renamings are handed on while one binding follows the data set, and only
// for the data set renamed.
TEST_F(DataSetNameWatchTest, RenamingIsHandedOnWhileOneBindingFollows)
{
    watch.Follow(source, first.id);
    watch.Follow(source, first.id);
    watch.Follow(source, second.id);
    EXPECT_EQ(watch.GetCount(source, first.id), 2);
    watch.Release(source, first.id);
    Rename(first);
    EXPECT_EQ(renamed, QStringList{QStringLiteral("source/0")});

    watch.Release(source, first.id);
    EXPECT_EQ(watch.GetCount(source, first.id), 0);
    Rename(first);
    Rename(second);
    EXPECT_EQ(renamed, (QStringList{QStringLiteral("source/0"), QStringLiteral("source/1")}));

    watch.ReleaseAll();
    Rename(second);
    EXPECT_EQ(renamed.size(), 2);
    EXPECT_EQ(watch.GetCount(source, second.id), 0);
}

// A data set the finder does not know is not followed, and releasing one
// never followed changes nothing.
TEST_F(DataSetNameWatchTest, UnknownDataSetsAreNotFollowed)
{
    watch.Follow(QUuid::createUuid(), first.id);
    watch.Follow(source, QUuid::createUuid());
    watch.Release(source, second.id);
    EXPECT_EQ(watch.GetCount(source, first.id), 0);
    Rename(first);
    EXPECT_TRUE(renamed.isEmpty());
}

// A data set destroyed while followed took its event along: the last
// release forgets it without reaching for it.
TEST_F(DataSetNameWatchTest, ADataSetGoneFirstIsForgottenWithoutBeingTouched)
{
    {
        FakeDataInfo shortLived;
        dataSets[1] = &shortLived;
        watch.Follow(source, shortLived.id);
        const QUuid id = shortLived.id;
        dataSets[1] = nullptr;
        EXPECT_EQ(watch.GetCount(source, id), 1);
        second.id = id;
    }
    // The finder now answers a different data set of that id: not the one followed.
    dataSets[1] = &second;
    watch.Release(source, second.id);
    EXPECT_EQ(watch.GetCount(source, second.id), 0);
    Rename(second);
    EXPECT_TRUE(renamed.isEmpty());
}

} // namespace
