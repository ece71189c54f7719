/*
 * Runs user entered columns through typing, deleting, saving, loading and recording, and checks
 * how they settle on numbers or text. Typed texts go in through the data set's edit interface, the
 * column derives its type and decimals from them, and ColumnEvents logs the changes it raises. For
 * the load tests the column is saved and destroyed, its sample files are put back, and a fresh
 * column reads the same element. Where data sets follow runs, AddDataSet hands out a key that
 * differs from the data set's own id, and the last tests depend on that difference.
 */
#include "DataSources/UserColumns/ZUserEnteredDataMeasurement.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "fakes/ScopedNumberLanguage.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QDomDocument>

using namespace datasettest;

namespace {

// The column's type and format events as lines: "type 0->1", "format 2".
class ColumnEvents : public ZEventHandlerHost
{
public:
    // Handlers are attached here, so changes made before construction are not logged. Tests create
    // this object at the point from which they want to see events.
    explicit ColumnEvents(ZData::IUserEnteredDataColumn& column)
    {
        column.UserDataTypeChanged.AddHandler(MakeDelegate(this, &ColumnEvents::OnType));
        column.NumberFormatterChanged.AddHandler(MakeDelegate(this, &ColumnEvents::OnFormat));
    }
    QStringList lines;

private:
    void OnType(ZData::IUserEnteredDataColumn&, ZData::ZUserEnteredDataTypeChangedEventArgs& args)
    {
        lines << QStringLiteral("type %1->%2").arg(args.GetOldType()).arg(args.GetNewType());
    }
    void OnFormat(ZData::IDataSource&, ZData::ZNumberFormatterChangedEventArgs& args)
    {
        // The number is the count of fixed decimals, so "format 2" means that the column now shows
        // two decimals.
        lines << QStringLiteral("format %1").arg(args.GetNewFormatter().GetFixedDecimals());
    }
};

} // namespace

class UserEnteredDataTest : public StagingFolderTest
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

    // Storage type 0 gives user data type 3, the kind that finds out from the typed texts whether
    // it holds numbers or text.
    static std::unique_ptr<ZUserEnteredDataMeasurement> Automatic()
    {
        return ZUserEnteredDataMeasurement::ForStorageType(QUuid::createUuid(), 0, 2, false, true);
    }
    // Types the texts one by one at the end of the data set.
    static void Type(ZUserEnteredDataMeasurement& column, const QUuid& id, const QStringList& texts)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ZData::IDataEdit* edit = column.GetDataEdit(id);
        ASSERT_NE(edit, nullptr);
        // The first value is the same 0.0 for each entry, as only the text matters to these tests.
        for (const QString& text : texts)
            ASSERT_EQ(edit->AppendData(ZDataValue(0.0), ZStringValue(text)), DataError::NoError)
                << text.toStdString();
    }
    static QStringList Texts(ZUserEnteredDataMeasurement& column, const QUuid& id)
    {
        QStringList texts;
        ZData::IDataRead* read = column.GetDataRead(id);
        // Without a read interface the loop does not start and the list stays empty, so a missing
        // data set shows up as a failed comparison, not as a crash.
        for (uint32_t i = 0; read && i < read->GetDataCount(); ++i) {
            ZStringValue value;
            read->GetStringAtIndex(i, value);
            texts << value.Text();
        }
        return texts;
    }
    // The column saved with its sample files, which come back into the
    // staging folder after it is gone.
    QDomElement SaveAndDrop(std::unique_ptr<ZUserEnteredDataMeasurement> column)
    {
        QDomElement element = m_document.createElement(QStringLiteral("DataSource"));
        m_document.appendChild(element);
        column->Save(element);
        // The files are read into memory while the column still exists. Unpacking after the reset
        // makes good whatever its destruction did to the folder.
        const QMap<QString, QByteArray> files = PackDataFiles();
        column.reset();
        UnpackDataFiles(files);
        return element;
    }

    ScopedNumberLanguage english{"enu"};
    QDomDocument m_document;
};

TEST_F(UserEnteredDataTest, TheStorageTypeChoosesTheDataType)
{
    const struct
    {
        // Storage -1 gives type 2 and storage 1 gives type 1. Other values, here 0 and 7, give
        // type 3.
        int storage;
        int dataType;
    } cases[] = {{-1, 2}, {1, 1}, {0, 3}, {7, 3}};
    for (const auto& c : cases) {
        auto column =
            ZUserEnteredDataMeasurement::ForStorageType(QUuid::createUuid(), c.storage, 2, false, true);
        EXPECT_EQ(column->GetUserDataType(), c.dataType) << c.storage;
        // A new column starts with zero fixed decimals, from which typing can widen the format.
        EXPECT_EQ(column->GetNumberFormatter().GetOutputFormatMode(), int(ZNumberFormatter::FixedDecimals));
        EXPECT_EQ(column->GetNumberFormatter().GetFixedDecimals(), 0);
        EXPECT_EQ(column->GetDataGroup(), 2);
        EXPECT_TRUE(column->IsEditable());
    }
}

TEST_F(UserEnteredDataTest, NumbersTheDataSetsItAddsAndGivesTheLastNumberBack)
{
    auto column = Automatic();
    QList<QUuid> ids;
    // The "%1" in a name is replaced by the data set's number, so the first one is called "A 1".
    // Names without it are taken as they are.
    for (const char* name : {"A %1", "B", "C"}) {
        QUuid id;
        ZData::IDataInfo* added = column->AddDataSet(id, QString::fromLatin1(name));
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->GetDataSetID(), id);
        ids << id;
    }
    EXPECT_EQ(column->GetDataSet(ids[0])->GetDataGroupNumber(), 1u);
    EXPECT_EQ(column->GetDataSet(ids[0])->GetName(), QStringLiteral("A 1"));
    EXPECT_EQ(column->GetDataSet(ids[2])->GetDataGroupNumber(), 3u);

    // With true the data set is only parked. Its number 3 was the last one, so it becomes the next
    // number again, and undeleting takes it back and moves the next number to 4.
    column->DeleteUserDataSet(ids[2], true);
    EXPECT_EQ(column->GetDataSet(ids[2]), nullptr);
    EXPECT_EQ(column->GetNextDataSetNumber(), 3);
    column->UndeleteUserDataSet(ids[2]);
    EXPECT_NE(column->GetDataSet(ids[2]), nullptr);
    EXPECT_EQ(column->GetNextDataSetNumber(), 4);

    // With false nothing is kept for undeleting, and the data set added next gets the freed number
    // 3.
    column->DeleteUserDataSet(ids[2], false);
    QUuid again;
    column->AddDataSet(again, QString());
    EXPECT_EQ(column->GetDataSet(again)->GetDataGroupNumber(), 3u);
}

TEST_F(UserEnteredDataTest, TypingFindsOutNumbersOrTextAndWidensTheFormat)
{
    auto column = Automatic();
    QUuid id;
    column->AddDataSet(id, QString());
    ColumnEvents events(*column);

    // The first entry settles the type from 0 to 1, numbers, and its two decimals widen the format
    // from 0 to 2.
    Type(*column, id, {QStringLiteral("1.25")});
    EXPECT_EQ(events.lines, (QStringList{"type 0->1", "format 2"}));
    EXPECT_EQ(column->GetNumberFormatter().GetFixedDecimals(), 2);
    EXPECT_EQ(column->GetSourceState(), 1);

    events.lines.clear();
    // One text among numbers makes the whole column text. The column remembers where it is, here
    // index 1, behind "1.25".
    Type(*column, id, {QStringLiteral("abc")});
    EXPECT_EQ(events.lines, QStringList{"type 1->2"});
    EXPECT_EQ(column->GetSourceState(), 2);
    EXPECT_EQ(column->GetTextEntryIndex(), 1);

    events.lines.clear();
    // With the only text gone, just "1.25" is left, so the column turns back into numbers.
    ASSERT_EQ(column->GetDataSet(id)->DeleteDataAtIndex(1), DataError::NoError);
    EXPECT_EQ(events.lines, QStringList{"type 2->1"});
    EXPECT_EQ(column->GetSourceState(), 1);
}

TEST_F(UserEnteredDataTest, DeletingTheOnlyEntryRaisesNothing)
{
    auto column = Automatic();
    QUuid id;
    column->AddDataSet(id, QString());
    ColumnEvents events(*column);
    Type(*column, id, {QStringLiteral("abc")});
    EXPECT_EQ(events.lines, QStringList{"type 0->2"});
    events.lines.clear();
    // No entry remains to decide the type from, so no event is raised. In the test above a number
    // was left, which did change the type.
    ASSERT_EQ(column->GetDataSet(id)->DeleteDataAtIndex(0), DataError::NoError);
    EXPECT_TRUE(events.lines.isEmpty());
}

TEST_F(UserEnteredDataTest, TextInAnotherDataSetKeepsTheColumnText)
{
    auto column = Automatic();
    QUuid first, second;
    column->AddDataSet(first, QString());
    column->AddDataSet(second, QString());
    // The first data set holds a text and a number, the second only a text, so there are two
    // reasons for the column to be text.
    Type(*column, first, {QStringLiteral("x"), QStringLiteral("1")});
    Type(*column, second, {QStringLiteral("y")});
    ColumnEvents events(*column);
    // Removing "x" leaves "1" in the first data set, but "y" in the second still makes the column
    // text. No event is raised, and the remembered text entry moves to the second data set.
    ASSERT_EQ(column->GetDataSet(first)->DeleteDataAtIndex(0), DataError::NoError);
    EXPECT_TRUE(events.lines.isEmpty());
    EXPECT_EQ(column->GetTextEntryDataSet(), second);
    // The data set holding the text goes: the column holds numbers again.
    column->DeleteUserDataSet(second, true);
    EXPECT_EQ(events.lines, QStringList{"type 2->1"});
}

TEST_F(UserEnteredDataTest, SettingAFormatEndsItsDetection)
{
    auto column = Automatic();
    QUuid id;
    column->AddDataSet(id, QString());
    ZNumberFormatter format = column->GetNumberFormatter();
    format.SetFixedDecimals(1);
    // Handing in a formatter switches the detection off, even though only the decimals differ.
    column->SetNumberFormatter(format);
    EXPECT_FALSE(column->GetAutoDetectNumberFormat());
    // Three decimals would widen a detected format to 3, but the chosen one stays at 1.
    Type(*column, id, {QStringLiteral("1.125")});
    EXPECT_EQ(column->GetNumberFormatter().GetFixedDecimals(), 1);
}

TEST_F(UserEnteredDataTest, ANumberColumnStaysNumbersAfterSaveAndLoad)
{
    auto column = ZUserEnteredDataMeasurement::ForStorageType(QUuid::createUuid(), 1, 2, false, true);
    QUuid id;
    column->AddDataSet(id, QString());
    // Appends a number value, not a string, because storage type 1 keeps real numbers.
    ASSERT_EQ(column->GetDataEdit(id)->AppendData(ZDataValue(0.0), ZDataValue(2.5)), DataError::NoError);
    const QDomElement element = SaveAndDrop(std::move(column));
    EXPECT_EQ(element.attribute(QStringLiteral("UserBuffStorageType")), QStringLiteral("1"));

    ZUserEnteredDataMeasurement loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetMeasurementDataType(), 1);
    EXPECT_EQ(loaded.GetUserDataType(), 1);
    QUuid added;
    // A data set added after loading must store numbers as well, so the loaded storage type has to
    // apply to new data sets and not just to the saved one.
    loaded.AddDataSet(added, QString());
    EXPECT_EQ(loaded.GetDataEdit(added)->AppendData(ZDataValue(0.0), ZDataValue(4.0)), DataError::NoError);
    ZDataValue value;
    ASSERT_EQ(loaded.GetDataRead(added)->GetDataAtIndex(0, value), DataError::NoError);
    EXPECT_EQ(value.GetState(), ZDataValue::Real);
    EXPECT_EQ(value.GetRawValue(), 4.0);
    // One data set was loaded and one added, so the next number is 3.
    EXPECT_EQ(loaded.GetNextDataSetNumber(), 3);
}

TEST_F(UserEnteredDataTest, RewritesTheDecimalSeparatorOnlyWhenTheDocumentNamesIt)
{
    struct Case
    {
        const char* what;
        const char* savedType;  // "UserDataEvaluatedType"; null for none
        const char* savedPoint; // "UEDDecimalSeparator"; null for none
        QStringList typed;
        QStringList expected;
        // The source state after loading: 1 when all texts read as numbers, 2 when one of them is
        // text.
        int state;
    };
    // The Arabic decimal separator, which the last case names by its two UTF-8 bytes. This is why
    // the attribute is set with fromUtf8 further down.
    const QString arabic(QChar(0x066B));
    // A text is rewritten only if the document names a separator and the text reads as a number
    // with it. With "," named, "3,5" becomes "3.5". With none named, "7,25" stays and makes the
    // column text. "1.000,5" has two separators and stays as typed, while "4,25" next to it still
    // becomes "4.25".
    const Case cases[] = {
        {"comma named", "1", ",", {"3,5", "2"}, {"3.5", "2"}, 1},
        {"no separator named", nullptr, nullptr, {"2.5", "7,25"}, {"2.5", "7,25"}, 2},
        {"thousands not guessed", "2", nullptr, {"1,000"}, {"1,000"}, 2},
        {"mixed separators kept", "1", ",", {"1.000,5", "4,25"}, {"1.000,5", "4.25"}, 2},
        {"a digit is no separator", "1", "5", {"15"}, {"15"}, 1},
        {"arabic separator", "1", "\xd9\xab", {QStringLiteral("6") + arabic + "5"}, {"6.5"}, 1},
    };
    for (const Case& c : cases) {
        auto column = Automatic();
        QUuid id;
        column->AddDataSet(id, QString());
        Type(*column, id, c.typed);
        QDomElement element = SaveAndDrop(std::move(column));
        // Saving may have written both attributes, so they are removed first and each case sets
        // only what it names.
        element.removeAttribute(QStringLiteral("UserDataEvaluatedType"));
        element.removeAttribute(QStringLiteral("UEDDecimalSeparator"));
        if (c.savedType)
            element.setAttribute(QStringLiteral("UserDataEvaluatedType"), QString::fromLatin1(c.savedType));
        if (c.savedPoint)
            element.setAttribute(QStringLiteral("UEDDecimalSeparator"), QString::fromUtf8(c.savedPoint));

        ZUserEnteredDataMeasurement loaded;
        loaded.Load(element);
        EXPECT_EQ(Texts(loaded, id), c.expected) << c.what;
        EXPECT_EQ(loaded.GetSourceState(), c.state) << c.what;
    }
}

TEST_F(UserEnteredDataTest, ADocumentInACommaLanguageReadsInADotLanguage)
{
    QDomElement element;
    QUuid id;
    {
        // The comma is the decimal separator only within this block, for typing and saving. After
        // it the fixture's English applies again, so the load has to translate.
        ScopedNumberLanguage german("dex");
        auto column = Automatic();
        column->AddDataSet(id, QString());
        Type(*column, id, {QStringLiteral("3,5"), QStringLiteral("0,125")});
        EXPECT_EQ(column->GetSourceState(), 1);
        element = SaveAndDrop(std::move(column));
    }
    EXPECT_EQ(element.attribute(QStringLiteral("UEDDecimalSeparator")), QStringLiteral(","));
    ZUserEnteredDataMeasurement loaded;
    loaded.Load(element);
    EXPECT_EQ(Texts(loaded, id), (QStringList{"3.5", "0.125"}));
    EXPECT_EQ(loaded.GetSourceState(), 1);
    // The widest text, "0.125", has three decimals and decides the format.
    EXPECT_EQ(loaded.GetNumberFormatter().GetFixedDecimals(), 3);
}

TEST_F(UserEnteredDataTest, TheOlderRunAttributeSetsAllThreeFlags)
{
    auto column = Automatic();
    QDomElement element = SaveAndDrop(std::move(column));
    // The column was made with runs not followed, so the three flags can only come from this
    // attribute. Its value is recognized in capitals too.
    element.setAttribute(QStringLiteral("DataSetsTrackRuns"), QStringLiteral("TRUE"));
    ZUserEnteredDataMeasurement loaded;
    loaded.Load(element);
    EXPECT_TRUE(loaded.GetDataSetCreationFollowsRuns());
    EXPECT_TRUE(loaded.GetDataSetDeletionFollowsRuns());
    EXPECT_TRUE(loaded.GetNewDataSetCopiesPriorDataSet());
    // The column was made in data group 2, but a column that follows runs loads into group 1.
    EXPECT_EQ(loaded.GetDataGroup(), 1);
}

TEST_F(UserEnteredDataTest, GarbledAttributesLoadAsDefaults)
{
    auto column = Automatic();
    QUuid id;
    column->AddDataSet(id, QString());
    Type(*column, id, {QStringLiteral("4")});
    QDomElement element = SaveAndDrop(std::move(column));
    // Each unreadable setting falls back on its own: data type 3, storage -1, flags false and
    // group 2.
    for (const char* name : {"UserDataType2", "UserBuffStorageType", "UserDataEvaluatedType",
                             "DataSetCreationFollowsRuns", "AutoDetectNumberFormat", "DataGroup"})
        element.setAttribute(QString::fromLatin1(name), QStringLiteral("\xc3\xa9\x01zz"));
    element.setAttribute(QStringLiteral("UEDDecimalSeparator"), QString());
    ZUserEnteredDataMeasurement loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetUserDataType(), 3);
    EXPECT_EQ(loaded.GetMeasurementDataType(), -1);
    EXPECT_FALSE(loaded.GetDataSetCreationFollowsRuns());
    EXPECT_EQ(loaded.GetDataGroup(), 2);
    // The data set loads all the same, and the state is worked out from the text "4", not from the
    // garbled attributes.
    EXPECT_EQ(Texts(loaded, id), QStringList{"4"});
    EXPECT_EQ(loaded.GetSourceState(), 1);
}

TEST_F(UserEnteredDataTest, WhileDeletionFollowsRunsOnlyKeysDelete)
{
    auto column = Automatic();
    column->SetDataSetCreationFollowsRuns(true);
    column->SetDataSetDeletionFollowsRuns(true);
    QUuid key;
    ASSERT_NE(column->AddDataSet(key, QString()), nullptr);
    ASSERT_EQ(column->GetAddedDataSets().size(), 1u);
    // AddDataSet returned a key, so the id of the data set itself has to be read from the list of
    // added ones.
    const QUuid dataSetId = column->GetAddedDataSets().front().dataSetId;
    EXPECT_NE(key, dataSetId);
    EXPECT_NE(column->GetDataSet(key), nullptr);

    // While deletion follows runs, a delete by the data set's own id has no effect. Only the key
    // given out by AddDataSet works.
    column->DeleteUserDataSet(dataSetId, true);
    EXPECT_NE(column->GetDataSet(dataSetId), nullptr);
    column->DeleteUserDataSet(key, true);
    EXPECT_EQ(column->GetDataSet(dataSetId), nullptr);
    column->UndeleteUserDataSet(key);
    // The key and the id lead to the same object, also after undeleting.
    EXPECT_EQ(column->GetDataSet(key), column->GetDataSet(dataSetId));
    EXPECT_NE(column->GetDataSet(dataSetId), nullptr);
}

TEST_F(UserEnteredDataTest, ARunStartingOverTypedValuesKeepsThem)
{
    auto column = Automatic();
    column->SetDataSetCreationFollowsRuns(true);
    column->SetDataSetDeletionFollowsRuns(true);
    QUuid key;
    column->AddDataSet(key, QString());
    const QUuid typed = column->GetAddedDataSets().front().dataSetId;
    // The key serves for editing as well, so the values land in the data set whose id is in typed.
    Type(*column, key, {QStringLiteral("1"), QStringLiteral("2")});

    const QUuid runId = QUuid::createUuid();
    // The run gets a data set of its own under runId, which starts with the typed values. The
    // typed one moves to the deleted data sets.
    column->BeginRecording(runId, 1, 1, 2, 0.0, false, 0.0, true);
    ZDataSet* run = column->GetDataSet(runId);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(column->GetRecordingDataSet(), run);
    EXPECT_EQ(Texts(*column, runId), (QStringList{"1", "2"}));
    // The typed data set is parked, not destroyed.
    EXPECT_EQ(column->GetDataSet(typed), nullptr);
    ASSERT_NE(column->GetDeletedDataSet(typed), nullptr);
    // Ends the recording, after which the column no longer reports a recording data set.
    column->ClearRecordingState(0.0);
    EXPECT_EQ(column->GetRecordingDataSet(), nullptr);
}

TEST_F(UserEnteredDataTest, AColumnNotFollowingRunsIgnoresRecording)
{
    auto column = Automatic();
    const QUuid runId = QUuid::createUuid();
    // The column was made with runs not followed, so starting a run returns 0, adds no data set
    // and leaves the recording state at 0.
    EXPECT_EQ(column->BeginRecording(runId, 1, 1, 2, 0.0, false, 0.0, true), 0);
    EXPECT_EQ(column->CountDataSets(13), 0);
    EXPECT_EQ(column->GetRecordingState(), 0);
}

TEST_F(UserEnteredDataTest, AKeyDeletesItsDataSetAlsoWhenDeletionDoesNotFollowRuns)
{
    auto column = Automatic();
    // Only creation follows runs here. That is enough for AddDataSet to give out a key, and the
    // key must be accepted for deleting too.
    column->SetDataSetCreationFollowsRuns(true);
    QUuid key;
    ASSERT_NE(column->AddDataSet(key, QString()), nullptr);
    const QUuid dataSetId = column->GetAddedDataSets().front().dataSetId;
    column->DeleteUserDataSet(key, false);
    EXPECT_EQ(column->GetDataSet(dataSetId), nullptr);
    EXPECT_EQ(column->CountDataSets(13), 0);
}
