/*
 * Moves a user entered column's settings into a QDomElement and back and compares both ends. A
 * parameterized test saves columns made by ForStorageType and reads the attributes. Another saves
 * a column with two data sets, drops it and loads the element into a fresh one. Both go through
 * ZUserColumnPersistence, which is given the column to work on. The fixture sets up the staging
 * folder and repository first and owns the document holding the element.
 */
#include "DataSources/UserColumns/ZUserColumnPersistence.h"

#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "fakes/ScopedNumberLanguage.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QDomDocument>

using namespace datasettest;

class UserColumnPersistenceTest : public StagingFolderTest
{
protected:
    void SetUp() override
    {
        StagingFolderTest::SetUp();
        ZDataRepository::CreateInstance();
    }
    void TearDown() override
    {
        ZDataRepository::DestroyInstance();
        StagingFolderTest::TearDown();
    }
    QDomElement NewElement()
    {
        // A QDomDocument takes one root element, so a test can call this once. The returned
        // QDomElement is a handle to the attached node, not a copy of it.
        QDomElement element = m_document.createElement(QStringLiteral("DataSource"));
        m_document.appendChild(element);
        return element;
    }

    // Fixes the number language for the whole test, so the "." expected for numbers does not
    // depend on the machine.
    ScopedNumberLanguage english{"enu"};
    QDomDocument m_document;
};

struct UserColumnSavedCase
{
    const char* name;
    int storageType;
    bool tracksRuns;
    // The attributes the column's own settings are saved as.
    const char* dataType;
    const char* storage;
    const char* followsRuns;
    const char* evaluated;
    // Null means that the attribute must be missing, not just empty.
    const char* separator;
};

class UserColumnSavedTest : public UserColumnPersistenceTest,
                            public ::testing::WithParamInterface<UserColumnSavedCase>
{
};

TEST_P(UserColumnSavedTest, EachSettingIsSavedAndTheSeparatorOnlyForNumbers)
{
    const UserColumnSavedCase& c = GetParam();
    auto column = ZUserEnteredDataMeasurement::ForStorageType(QUuid::createUuid(), c.storageType, 2,
                                                              c.tracksRuns, true);
    QDomElement element = NewElement();

    ZUserColumnPersistence(*column).Save(element);

    EXPECT_EQ(element.attribute(QStringLiteral("UserDataType2")), QString::fromLatin1(c.dataType));
    EXPECT_EQ(element.attribute(QStringLiteral("UserBuffStorageType")), QString::fromLatin1(c.storage));
    for (const char* name :
         {"DataSetCreationFollowsRuns", "DataSetDeletionFollowsRuns", "NewDataSetCopiesPriorDataSet"})
        EXPECT_EQ(element.attribute(QString::fromLatin1(name)).toLower(), QString::fromLatin1(c.followsRuns))
            << name;
    EXPECT_EQ(element.attribute(QStringLiteral("UserDataEvaluatedType")), QString::fromLatin1(c.evaluated));
    // attribute() returns an empty string for a missing attribute too, so its presence is checked
    // on its own.
    EXPECT_EQ(element.hasAttribute(QStringLiteral("UEDDecimalSeparator")), c.separator != nullptr);
    if (c.separator)
        EXPECT_EQ(element.attribute(QStringLiteral("UEDDecimalSeparator")), QString::fromLatin1(c.separator));
}

INSTANTIATE_TEST_SUITE_P(
    Columns, UserColumnSavedTest,
    ::testing::Values(UserColumnSavedCase{"Numbers", 1, true, "1", "1", "true", "1", "."},
                      UserColumnSavedCase{"Text", -1, false, "2", "-1", "false", "2", nullptr}),
    [](const ::testing::TestParamInfo<UserColumnSavedCase>& info) { return std::string(info.param.name); });

TEST_F(UserColumnPersistenceTest, LoadedColumnTakesBackItsSettingsAndNumbersItsNextDataSet)
{
    auto column = ZUserEnteredDataMeasurement::ForStorageType(QUuid::createUuid(), -1, 2, true, true);
    QUuid first, second;
    column->AddDataSet(first, QString());
    column->AddDataSet(second, QString());
    QDomElement element = NewElement();
    ZUserColumnPersistence(*column).Save(element);
    // Changed in the element after saving, so the load has to take this flag from the document.
    element.setAttribute(QStringLiteral("AutoDetectNumberFormat"), QStringLiteral("false"));
    column.reset();

    ZUserEnteredDataMeasurement loaded;
    ZUserColumnPersistence(loaded).Load(element);

    EXPECT_EQ(loaded.GetUserDataType(), 2);
    EXPECT_EQ(loaded.GetMeasurementDataType(), -1);
    EXPECT_TRUE(loaded.GetDataSetCreationFollowsRuns());
    EXPECT_TRUE(loaded.GetDataSetDeletionFollowsRuns());
    EXPECT_TRUE(loaded.GetNewDataSetCopiesPriorDataSet());
    EXPECT_FALSE(loaded.GetAutoDetectNumberFormat());
    // The two saved data sets have numbers 1 and 2, so the next one is 3.
    EXPECT_EQ(loaded.GetNextDataSetNumber(), 3);
}
