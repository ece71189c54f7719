/*
 * Checks how a one-input bundle is written to XML and read back. The tests either save a
 * configured bundle and load the element into another one, or load hand-written XML to see how
 * missing, conflicting and out-of-range attributes are treated. Sources are saved by EUID and
 * looked up again on loading, so the measurements must still exist when Load runs. Loading into a
 * bundle already in use replaces its binding, and may leave settings that the XML does not fully
 * give as they were.
 */
#include "BundleFixture.h"
#include "DataAdapters/ZAdapterOffset.h"
#include "DataBundles/ZDataBundle1D.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

// A saved adapter kind that loading does not make again (smoothing).
class SavedOnlyAdapter : public ZDataAdapter
{
public:
    // Reports type 1010 both directly and in its descriptor, so it is written out like any other
    // adapter and its absence after loading is due to the loader.
    SavedOnlyAdapter() : ZDataAdapter(49) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1010; }
    void GetDescriptor(ZDataAdapterDescriptor& descriptor) const override { descriptor.type = 1010; }
};

class BundlePersistenceTest : public BundleTest
{
protected:
    // Each call replaces the content of the one document of the fixture. Malformed XML marks the
    // test as failed but does not stop it.
    QDomElement Parse(const QString& text)
    {
        EXPECT_TRUE(document.setContent(text));
        return document.documentElement();
    }
    // Makes a detached element for Save to fill; it is not inserted into the document.
    QDomElement NewElement() { return document.createElement(QStringLiteral("Bundle")); }

    QDomDocument document;
};

TEST_F(BundlePersistenceTest, BundleModesFallBackToTheirDefaultsAndOldLockWins)
{
    // The old lock attribute decides over the tracking mode: TRUE gives 3 although the mode says
    // 0, FALSE gives 0 although it says 3. Values that are negative, too large or not numbers fall
    // back to 1, 1, 0 and 3. 4294967296 is 2 to the power 32, which would turn into a valid 0 if
    // it were cut to 32 bits.
    struct Case
    {
        const char* xml;
        uint32_t alignment;
        int genericTokenMode;
        int burstMode;
        int tracking;
    } cases[] = {
        {"<B/>", 1, 1, 0, 3},
        {"<B BundleAllInputLocked=\"TRUE\" AllInputTrackingMode=\"0\"/>", 1, 1, 0, 3},
        {"<B BundleAllInputLocked=\"FALSE\" AllInputTrackingMode=\"3\"/>", 1, 1, 0, 0},
        {"<B AllInputTrackingMode=\"2\" BundleAlignmentMode=\"3\" BundleBurstMode=\"1\"/>", 3, 1, 1, 2},
        {"<B BundleAlignmentMode=\"-1\" BundleGenericTokenMode=\"4294967296\" BundleBurstMode=\"x\"/>", 1, 1,
         0, 3},
        {"<B BundleAlignmentMode=\"9\" AllInputTrackingMode=\"7\" BundleGenericTokenMode=\"0\"/>", 1, 0, 0,
         3},
    };
    for (const Case& c : cases) {
        // A new bundle for each case, so that a default seen here cannot be a leftover of the case
        // before.
        ZDataBundle1D bundle(nullptr);
        bundle.Load(Parse(QString::fromLatin1(c.xml)));
        EXPECT_EQ(c.alignment, bundle.GetAlignmentMode()) << c.xml;
        EXPECT_EQ(c.genericTokenMode, bundle.GetGenericTokenMode()) << c.xml;
        EXPECT_EQ(c.burstMode, bundle.GetBurstMode()) << c.xml;
        EXPECT_EQ(c.tracking, bundle.GetAllInputTrackingMode()) << c.xml;
        EXPECT_FALSE(bundle.IsLoading());
    }
}

TEST_F(BundlePersistenceTest, AnInputSavesItsBindingAccuracyAndAdapters)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1);
    ZDataBundle1D bundle(nullptr);
    bundle.SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    ZDataInput& input = *bundle.GetDataInput(0);
    input.SetAccuracyType(2);
    // Index 1 is saved as MinAccuracy and index 0 as MaxAccuracy. The two amounts differ so that a
    // swap would show.
    input.SetAccuracy(1, 0.25);
    input.SetAccuracy(0, 0.5);
    // The offset becomes an adapter of type 1007, which is looked for in the saved list and again
    // after loading.
    bundle.SetInputOffset(0, 2.0);
    input.AddUpstreamAdapter(new SavedOnlyAdapter());

    QDomElement saved = NewElement();
    bundle.Save(saved);
    const QDomElement element = saved.firstChildElement(QStringLiteral("BundleInput"));
    EXPECT_EQ(sensor->GetEUID().toString(), element.attribute(QStringLiteral("BundleMeasID")));
    EXPECT_EQ(run.toString(), element.attribute(QStringLiteral("BundleDataSetID")));
    EXPECT_EQ(QStringLiteral("0.25"), element.attribute(QStringLiteral("MinAccuracy")));
    EXPECT_EQ(QStringLiteral("0.5"), element.attribute(QStringLiteral("MaxAccuracy")));
    // No error column was bound, so its ids are left out altogether, unlike the ids of an unbound
    // source, which are written as null.
    EXPECT_FALSE(element.hasAttribute(QStringLiteral("MinErrorDataSetID")));
    QStringList types;
    for (QDomElement a = element.firstChildElement(QStringLiteral("DataAdapter")); !a.isNull();
         a = a.nextSiblingElement(QStringLiteral("DataAdapter")))
        types.append(a.attribute(QStringLiteral("DataAdapterType")));
    // The order counts as well as the content. Type 1003 was not added by this test, so it comes
    // with the input itself.
    EXPECT_EQ((QStringList{QStringLiteral("1007"), QStringLiteral("1003"), QStringLiteral("1010")}), types);

    ZDataBundle1D loaded(nullptr);
    loaded.Load(saved);
    ZDataInput& back = *loaded.GetDataInput(0);
    EXPECT_EQ(sensor, back.GetDataSource());
    EXPECT_EQ(run, BoundDataSet(loaded, 0));
    EXPECT_EQ(2, back.GetAccuracyType());
    EXPECT_DOUBLE_EQ(0.25, back.GetAccuracy(1));
    EXPECT_DOUBLE_EQ(0.5, back.GetAccuracy(0));
    EXPECT_NE(nullptr, back.FindAdapterOfType(1007, true));
    // The adapter was saved, as the list above shows, but loading does not bring it back.
    EXPECT_EQ(nullptr, back.FindAdapterOfType(1010, true));
    ZDataValue value;
    ASSERT_EQ(ZData::DataError::NoError, loaded.ReadLastValueAt(value));
    // The last sample of the run is 109 and the restored offset adds 2, so the loaded chain is
    // checked by its result and not only by its presence.
    EXPECT_DOUBLE_EQ(111.0, value.ToDouble());

    // Loading the same element again does not add a second offset.
    loaded.Load(saved);
    int offsets = 0;
    // Walks the whole chain and counts, since a search that stops at the first match could not
    // reveal a duplicate.
    for (ZDataAdapter* a = back.GetUpstreamAdapter(); a; a = a->GetUpstreamAdapter())
        offsets += a->GetAdapterType() == 1007 ? 1 : 0;
    EXPECT_EQ(1, offsets);
}

TEST_F(BundlePersistenceTest, AnUnboundInputSavesNullIdsAndLoadsUnbound)
{
    ZDataBundle1D empty(nullptr);
    QDomElement saved = NewElement();
    empty.Save(saved);
    const QDomElement element = saved.firstChildElement(QStringLiteral("BundleInput"));
    EXPECT_EQ(QUuid().toString(), element.attribute(QStringLiteral("BundleMeasID")));
    EXPECT_EQ(QUuid().toString(), element.attribute(QStringLiteral("BundleDataSetID")));

    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1);
    // Starts out bound, so the test shows that saved null ids clear an existing source instead of
    // leaving it in place.
    ZDataBundle1D bound(nullptr);
    bound.SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    bound.Load(saved);
    EXPECT_TRUE(bound.IsInputUnbound(0));
    EXPECT_EQ(0u, bound.GetValueCount());
}

TEST_F(BundlePersistenceTest, ErrorColumnsKeepTheirFourIds)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1);
    TestMeasurementKind* errors = AddMeasurement();
    const QUuid low = AddRun(errors, 1);
    const QUuid high = AddRun(errors, 2);
    ZDataBundle1D bundle(nullptr);
    bundle.SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    ZDataInput& input = *bundle.GetDataInput(0);
    input.SetAccuracyType(3);
    // The later run goes to index 0 and the earlier one to index 1. Both runs read 100 + i at
    // sample i, so the errors alone cannot reveal a swap; the data set ids compared after loading
    // do.
    input.SetErrorToken(ZDataToken(errors->GetEUID(), high, 0, -1), 0, errors);
    input.SetErrorToken(ZDataToken(errors->GetEUID(), low, 0, -1), 1, errors);
    EXPECT_DOUBLE_EQ(100.0 + 3, input.GetErrorAt(3, 0));

    QDomElement saved = NewElement();
    bundle.Save(saved);
    ZDataBundle1D loaded(nullptr);
    loaded.Load(saved);
    ZDataInput& back = *loaded.GetDataInput(0);
    EXPECT_EQ(3, back.GetAccuracyType());
    EXPECT_EQ(errors->GetEUID(), back.GetErrorToken(0).GetEUID());
    EXPECT_EQ(high, back.GetErrorToken(0).GetDataSetID());
    EXPECT_EQ(errors->GetEUID(), back.GetErrorToken(1).GetEUID());
    EXPECT_EQ(low, back.GetErrorToken(1).GetDataSetID());
    EXPECT_DOUBLE_EQ(104.0, back.GetErrorAt(4, 1));
}

TEST_F(BundlePersistenceTest, InputElementsAreReadDefensively)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 1);
    const QString measured = sensor->GetEUID().toString();
    ZDataBundle1D bundle(nullptr);
    bundle.SetInputToken(0, ZDataToken(sensor->GetEUID(), run, 1000, -1));
    ZDataInput& input = *bundle.GetDataInput(0);
    // Type 2 and 7.0 are set before loading so that they can be recognised afterwards. The first
    // element asks for type 1 but has no MinAccuracy, so neither the type nor the amount may
    // change.
    input.SetAccuracyType(2);
    input.SetAccuracy(0, 7.0);

    // No "MinAccuracy": the accuracy is left alone. A default number format
    // ignores the formatter child. A repeated index: the later wins; an index
    // past the inputs and an unknown adapter type are skipped.
    bundle.Load(
        Parse(QStringLiteral(
                  "<B>"
                  "<BundleInput BundleIndex=\"0\" BundleMeasID=\"%1\" BundleDataSetID=\"%2\" "
                  "AccuracyType=\"1\" InputDataSetTrackingMode=\"1\"/>"
                  "<BundleInput BundleIndex=\"0\" BundleMeasID=\"%1\" BundleDataSetID=\"%2\" "
                  "InputDataSetTrackingMode=\"0\" InputUsingDefaultNumberFormat=\"TRUE\">"
                  "<InputNumberFormatter Digits=\"9\"/>"
                  "<DataAdapter DataAdapterType=\"1013\" DataAdapterRank=\"1\"/>"
                  "<DataAdapter DataAdapterType=\"1012\" DataAdapterRank=\"300\" Offset=\"1\"/>"
                  "</BundleInput>"
                  "<BundleInput BundleIndex=\"1\" BundleMeasID=\"{00000000-0000-0000-0000-000000000001}\"/>"
                  "<BundleInput BundleIndex=\"4294967296\"/>"
                  "</B>")
                  .arg(measured, run.toString())));
    EXPECT_EQ(2, input.GetAccuracyType());
    EXPECT_DOUBLE_EQ(7.0, input.GetAccuracy(0));
    // The first element asks for mode 1 and the second for 0; both name index 0, so the value of
    // the second stays.
    EXPECT_EQ(0, input.GetTrackingMode());
    EXPECT_TRUE(input.IsUsingDefaultNumberFormat());
    EXPECT_EQ(nullptr, input.FindAdapterOfType(1013, true));
    // The unknown type 1013 comes first in the element, so finding 1012 also shows that skipping
    // one adapter does not end the reading of the rest.
    EXPECT_NE(nullptr, input.FindAdapterOfType(1012, true));
    EXPECT_EQ(sensor, input.GetDataSource());
    // Neither index 1 nor 4294967296 creates an input. Cut to 32 bits the latter would be 0, and
    // its element without ids would then be applied to the input still bound to the sensor.
    EXPECT_EQ(1, bundle.GetInputCount());

    // An unknown EUID leaves the input unbound.
    bundle.Load(Parse(QStringLiteral("<B><BundleInput BundleIndex=\"0\" "
                                     "BundleMeasID=\"{00000000-0000-0000-0000-000000000002}\"/></B>")));
    // The input was bound to the sensor until this load, so an id that cannot be resolved does not
    // keep the earlier source.
    EXPECT_TRUE(bundle.IsInputUnbound(0));
}

} // namespace
