/*
 * Checks that a calculated column's outputs survive being saved and loaded according to their
 * type. Stored outputs bring their values back, computed ones come back empty to be computed
 * again, and edits to computed ones are held until the rows exist. A case saves into a DOM element
 * and packs the data files, destroys the column, unpacks the files and loads the element into a
 * second column. That order matters, because the column's sample files go when it is destroyed.
 * The last case checks the type an output has after an edit, without saving.
 */
#include "framework/base/CrossPlatform/DataSources/CalculatedColumnFixture.h"

#include "DataSources/Calculated/ZCalcSavedOutputs.h"
#include "DataSources/Calculated/ZCalculationMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "framework/base/CrossPlatform/DataStore/DataSetFixture.h"

#include <QDomDocument>

#include <vector>

using namespace datasettest;

class CalcSavedOutputsTest : public CalculatedColumnTest
{
protected:
    // Run `run` of the sensor, with `samples` values 100 + i.
    static QUuid AddSavedOutputsRun(TestMeasurementKind& sensor, int run, int samples)
    {
        const QUuid id = QUuid::createUuid();
        EXPECT_TRUE(sensor.AddDataSet(
            std::make_unique<ZDataSet>(id, uint32_t(run), RunGroup, false, ZDataSet::TimeVariable,
                                       Numbers(Times(0, samples)), Numbers(Values(0, samples)), &sensor)));
        return id;
    }
    // A DOM document can have one root element, so the root is made at the first call and later
    // elements are added beneath it.
    QDomElement NewElement()
    {
        if (document.documentElement().isNull())
            document.appendChild(document.createElement(QStringLiteral("DataSources")));
        QDomElement element = document.createElement(QStringLiteral("DataSource"));
        document.documentElement().appendChild(element);
        return element;
    }

    // Kept in the fixture, so elements handed out stay part of a living document for the whole
    // test.
    QDomDocument document;
};

TEST_F(CalcSavedOutputsTest, EachKindOfOutputComesBackAsItWasSaved)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid computed = AddSavedOutputsRun(*sensor, 1, 4);
    const QUuid edited = AddSavedOutputsRun(*sensor, 2, 4);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    QUuid edit;
    // Excluding row 1 is what turns this output from computed into edited.
    ASSERT_EQ(column->GetDataSet(edited)->ExcludeRange(edit, 1, 1, false, true), ZData::DataError::NoError);
    // A stored output belongs to no run of the sensor; its values exist nowhere else and have to
    // be written out in full.
    const QUuid stored = column->CreateDataSetWithStorage(9, 1, QUuid(), QStringLiteral("Scope"), 2, false,
                                                          Numbers({1, 2}), Numbers({7, 8}), 0.0);
    QUuid scratch;
    column->CreateDataSet(scratch, QStringLiteral("Scratch"), 1, 2);

    QDomElement element = NewElement();
    ZCalcSavedOutputs(*column).Save(element);
    const QMap<QString, QByteArray> files = PackDataFiles();
    column.reset();
    // The files return after the old column is gone, so what is loaded below can come only from
    // the saved data.
    UnpackDataFiles(files);

    // It has no expression, so nothing computes the empty outputs while they are checked.
    ZCalculationMeasurement loaded;
    ZCalcSavedOutputs(loaded).Load(element);
    EXPECT_EQ(loaded.GetCalcDataType(computed), ZCalculationMeasurement::Computed);
    EXPECT_EQ(loaded.GetCalcDataType(edited), ZCalculationMeasurement::ComputedEdited);
    EXPECT_EQ(loaded.GetCalcDataType(stored), ZCalculationMeasurement::Stored);
    EXPECT_EQ(loaded.GetDataSet(scratch), nullptr) << "a never-saved data set stays out";
    ASSERT_NE(loaded.GetDataSet(computed), nullptr);
    EXPECT_EQ(loaded.GetDataSet(computed)->GetDataCount(), 0u) << "computed ones wait for their computation";
    ASSERT_NE(loaded.GetDataSet(stored), nullptr);
    EXPECT_EQ(DependentValues(*loaded.GetDataSet(stored)), (std::vector<double>{7, 8}));
    EXPECT_TRUE(loaded.HasPendingEdits()) << "the edits wait for the edited output's rows";
}

TEST_F(CalcSavedOutputsTest, AWholeDataSetOfNoReadableTypeStaysStored)
{
    struct Case
    {
        // Replaces the type written by Save, or removes it when null, before the element is
        // loaded.
        const char* attribute; // null: no attribute
        int32_t type;
    };
    for (const Case& c :
         {Case{nullptr, ZCalculationMeasurement::Stored}, Case{"garbled", ZCalculationMeasurement::Stored},
          Case{"1", ZCalculationMeasurement::ComputedEdited}}) {
        // The column was reset at the end of the previous turn, so each turn starts with a new
        // one.
        column = std::make_unique<ZCalculationMeasurement>();
        const QUuid stored = column->CreateDataSetWithStorage(8, 1, QUuid(), QStringLiteral("FFT"), 2, false,
                                                              Numbers({1, 2, 3}), Numbers({4, 5, 6}), 0.0);
        QDomElement element = NewElement();
        ZCalcSavedOutputs(*column).Save(element);
        // Outputs saved with their values use this element name, so finding it shows that the
        // output was written whole.
        QDomElement whole = element.firstChildElement(QStringLiteral("DataSet"));
        ASSERT_FALSE(whole.isNull());
        if (c.attribute)
            whole.setAttribute(QStringLiteral("CalcDataType"), QLatin1String(c.attribute));
        else
            whole.removeAttribute(QStringLiteral("CalcDataType"));
        const QMap<QString, QByteArray> files = PackDataFiles();
        column.reset();
        UnpackDataFiles(files);

        ZCalculationMeasurement loaded;
        ZCalcSavedOutputs(loaded).Load(element);
        ASSERT_NE(loaded.GetDataSet(stored), nullptr) << (c.attribute ? c.attribute : "none");
        // A missing or unreadable type falls back to stored, while a readable 1 is obeyed and
        // gives an edited output.
        EXPECT_EQ(loaded.GetCalcDataType(stored), c.type) << (c.attribute ? c.attribute : "none");
        // The values come back in all three cases, whatever type was read: the form of the element
        // decides that.
        EXPECT_EQ(DependentValues(*loaded.GetDataSet(stored)), (std::vector<double>{4, 5, 6}));
    }
}

TEST_F(CalcSavedOutputsTest, AnEditMakesAComputedOutputEditedAndLeavesAStoredOneStored)
{
    TestMeasurementKind* sensor = AddSensor();
    const QUuid run = AddSavedOutputsRun(*sensor, 1, 4);
    Bind({sensor});
    ASSERT_TRUE(Settled());
    const QUuid stored = column->CreateDataSetWithStorage(9, 1, QUuid(), QStringLiteral("Scope"), 2, false,
                                                          Numbers({1, 2, 3}), Numbers({7, 8, 9}), 0.0);
    QUuid edit;
    // Both outputs get the same edit, so a difference in the result can come only from their types
    // before it.
    ASSERT_EQ(column->GetDataSet(run)->ExcludeRange(edit, 1, 1, false, true), ZData::DataError::NoError);
    ASSERT_EQ(column->GetDataSet(stored)->ExcludeRange(edit, 1, 1, false, true), ZData::DataError::NoError);
    // The column follows its outputs' changes itself; the collaborator is asked again here.
    ZCalcSavedOutputs outputs(*column);
    // Asking a second time must change nothing: an output already marked as edited stays so.
    outputs.FollowEdit(*column->GetDataSet(run));
    outputs.FollowEdit(*column->GetDataSet(stored));
    EXPECT_EQ(column->GetCalcDataType(run), ZCalculationMeasurement::ComputedEdited);
    // A stored output needs no edited form, as its values are its own and are not computed.
    EXPECT_EQ(column->GetCalcDataType(stored), ZCalculationMeasurement::Stored);
}
