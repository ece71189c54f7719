/*
 * Checks a single ZSelection record: how its range setters order and replace bounds, when two
 * records compare equal, and what survives a trip through an XML element. Most tests start from
 * the same fixed id and token, apply setters, and read the record back. Setting one kind of range
 * discards the other, so the order of setter calls decides what a record ends up holding. The last
 * test covers the text form of the token that is saved with a record.
 */
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionSetKey.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QDomElement>

#include <cmath>
#include <limits>

namespace {

// Fixed ids that differ from each other, so a load that swapped the source and data set ids would
// be noticed.
const QUuid kSource("{11111111-2222-3333-4444-555555555555}");
const QUuid kDataSet("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}");

// Returns the same id and token on each call, unlike a random id, so records differ only in what a
// test sets on them.
ZSelection MakeSelection()
{
    return ZSelection(QUuid("{01234567-89ab-cdef-0123-456789abcdef}"),
                      ZDataToken(kSource, kDataSet, 1001, 7));
}

QDomElement ParseElement(QDomDocument& document, const QString& xml)
{
    // EXPECT is needed here, since the ASSERT macros work only in functions returning void. A
    // parse failure is therefore recorded and the test runs on with whatever root the document
    // has.
    EXPECT_TRUE(document.setContent(xml));
    return document.documentElement();
}

} // namespace

TEST(SelectionRecord, ConstructedFromIdAndTokenIsActiveEmptyAndUnindexed)
{
    const ZSelection selection = MakeSelection();
    EXPECT_TRUE(selection.IsActive());
    EXPECT_FALSE(selection.IsInternal());
    EXPECT_EQ(selection.GetType(), ZSelection::None);
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(selection.GetLowIndex(), ZSelection::NoIndex);
    EXPECT_EQ(selection.GetHighIndex(), ZSelection::NoIndex);
    // Only the constructor taking an id and a token yields an active record; a default one starts
    // inactive.
    EXPECT_FALSE(ZSelection().IsActive());
}

TEST(SelectionRecord, ValueRangeIsOrderedAndClearsIndices)
{
    ZSelection selection = MakeSelection();
    selection.SetIndexRange(3, 4);
    // Begin keeps the bound as given, while low and high are sorted: 5 and 2 give begin 5, low 2,
    // high 5. The index range 3 to 4 set before is reset to NoIndex.
    selection.SetValueRange(ZDataValue(5.0), ZDataValue(2.0));
    EXPECT_EQ(selection.GetType(), ZSelection::ValueRange);
    EXPECT_DOUBLE_EQ(selection.GetBeginValue().GetRawValue(), 5.0);
    EXPECT_DOUBLE_EQ(selection.GetLowValue().GetRawValue(), 2.0);
    EXPECT_DOUBLE_EQ(selection.GetHighValue().GetRawValue(), 5.0);
    EXPECT_EQ(selection.GetLowIndex(), ZSelection::NoIndex);
    // Bounds are tested with a small tolerance, so a value 1e-10 below the low bound still counts
    // as inside, while 5.1 does not.
    EXPECT_TRUE(selection.ContainsValue(ZDataValue(2.0 - 1e-10)));
    EXPECT_FALSE(selection.ContainsValue(ZDataValue(5.1)));
    EXPECT_FALSE(selection.ContainsValue(ZDataValue()));
}

TEST(SelectionRecord, UnusableBoundsLeaveTheRangeAlone)
{
    ZSelection selection = MakeSelection();
    selection.SetValueRange(ZDataValue(1.0), ZDataValue(2.0));
    const ZDataValue unusable[] = {ZDataValue(), ZDataValue(std::nan("")), ZDataValue::MakeImaginary(1.0),
                                   ZDataValue::FromRaw(0x10000000u | ZDataValue::Real, 3.0)};
    for (const ZDataValue& bad : unusable) {
        // One unusable bound rejects the whole call. The usable 9.0 is not taken over either, so
        // the high bound stays 2.
        selection.SetValueRange(bad, ZDataValue(9.0));
        EXPECT_DOUBLE_EQ(selection.GetHighValue().GetRawValue(), 2.0);
    }
}

TEST(SelectionRecord, IndexRangeIsOrderedClearsValuesAndTheMappedFlag)
{
    ZSelection selection = MakeSelection();
    selection.SetValueRange(ZDataValue(1.0), ZDataValue(2.0));
    // Set beforehand so the check can show that a new index range drops the flag, along with the
    // old value bounds.
    selection.SetIndicesMapped(true);
    selection.SetIndexRange(7, 3);
    EXPECT_EQ(selection.GetType(), ZSelection::IndexRange);
    EXPECT_EQ(selection.GetLowIndex(), 3u);
    EXPECT_EQ(selection.GetHighIndex(), 7u);
    EXPECT_TRUE(selection.GetLowValue().IsEmpty());
    EXPECT_FALSE(selection.AreIndicesMapped());
}

TEST(SelectionRecord, SelectAllSpansEveryValue)
{
    ZSelection selection = MakeSelection();
    selection.SetValueRange(ZDataValue(1.0), ZDataValue(2.0));
    // Replaces the 1 to 2 range with infinite bounds, and the record no longer counts as empty.
    selection.SelectAll();
    EXPECT_EQ(selection.GetType(), ZSelection::Everything);
    EXPECT_FALSE(selection.IsEmpty());
    EXPECT_EQ(selection.GetLowValue().GetRawValue(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(selection.GetHighValue().GetRawValue(), std::numeric_limits<double>::infinity());
}

TEST(SelectionRecord, EqualityByTypeRangeAndMappedFlag)
{
    ZSelection a = MakeSelection();
    a.SetIndexRange(1, 5);
    ZSelection otherRange = a;
    otherRange.SetIndexRange(1, 6);
    EXPECT_NE(a, otherRange);
    ZSelection loadedOther = otherRange;
    // With the flag on just one side, index bounds are not compared. So a, holding 1 to 5, equals
    // this record yet differs from otherRange, which holds the same 1 to 6 without the flag.
    loadedOther.SetIndicesMapped(true);
    EXPECT_EQ(a, loadedOther) << "exactly one mapped: equal whatever the range";

    ZSelection values = MakeSelection();
    values.SetValueRange(ZDataValue(1.0), ZDataValue(2.0));
    ZSelection nearly = values;
    // A difference of 1e-12 falls within the comparison tolerance, whereas a high bound of 3
    // instead of 2 does not.
    nearly.SetValueRange(ZDataValue(1.0 + 1e-12), ZDataValue(2.0));
    ZSelection wider = values;
    wider.SetValueRange(ZDataValue(1.0), ZDataValue(3.0));
    EXPECT_EQ(values, nearly);
    EXPECT_NE(values, wider);
    EXPECT_NE(values, a) << "different types";
}

// Ids, token, flags, type and value bounds come back from the element. The excluded point and the
// parent id do not: the loaded record reports no point and a null parent. It also reports mapped
// indices, although that flag was not set before saving.
TEST(SelectionRecord, SavesAndLoadsEveryStoredField)
{
    ZSelection selection = MakeSelection();
    selection.SetInternal(true);
    selection.SetActive(false);
    selection.SetValueRange(ZDataValue(4.5), ZDataValue(-1.25));
    selection.SetExcludedPoint(true);
    selection.SetParentID(QUuid::createUuid());

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Selection"));
    selection.Save(element);
    // NoIndex is written as plain decimal text, the largest 32-bit unsigned number, and reads back
    // as NoIndex.
    EXPECT_EQ(element.attribute(QStringLiteral("SelectionBeginIndex")), QStringLiteral("4294967295"));
    EXPECT_EQ(element.attribute(QStringLiteral("SelectionActive")), QStringLiteral("FALSE"));

    ZSelection loaded;
    loaded.Load(element);
    EXPECT_EQ(loaded.GetID(), selection.GetID());
    EXPECT_EQ(loaded.GetToken().GetEUID(), kSource);
    EXPECT_EQ(loaded.GetToken().GetDataSetID(), kDataSet);
    EXPECT_EQ(loaded.GetToken().GetSourceType(), 1001);
    EXPECT_EQ(loaded.GetToken().GetUnitType(), 7);
    EXPECT_FALSE(loaded.IsActive());
    EXPECT_TRUE(loaded.IsInternal());
    EXPECT_EQ(loaded.GetType(), ZSelection::ValueRange);
    EXPECT_DOUBLE_EQ(loaded.GetLowValue().GetRawValue(), -1.25);
    EXPECT_DOUBLE_EQ(loaded.GetHighValue().GetRawValue(), 4.5);
    EXPECT_EQ(loaded.GetBeginIndex(), ZSelection::NoIndex);
    EXPECT_TRUE(loaded.AreIndicesMapped());
    EXPECT_FALSE(loaded.HasExcludedPoint());
    EXPECT_TRUE(loaded.GetParentID().isNull());
}

TEST(SelectionRecord, LoadingMissingOrDamagedAttributes)
{
    QDomDocument document;
    // Each attribute tries one case: a token that cannot be decoded, an active flag written as 1,
    // and type 9, which is not known. The begin index and internal flag are absent. Loading still
    // completes, with a default for each of these except the flag.
    const QDomElement element = ParseElement(
        document, QStringLiteral("<Selection SelectionID='{01234567-89ab-cdef-0123-456789abcdef}' "
                                 "SelectionDataToken='**not base64**' SelectionActive='1' SelectionType='9' "
                                 "SelectionEndIndex='12'/>"));
    ZSelection loaded;
    loaded.Load(element);
    EXPECT_TRUE(loaded.IsActive()) << "\"1\" reads as true";
    EXPECT_FALSE(loaded.IsInternal());
    EXPECT_TRUE(loaded.GetToken().GetEUID().isNull()) << "a damaged token reads as the default token";
    EXPECT_EQ(loaded.GetToken().GetUnitType(), -1);
    EXPECT_EQ(loaded.GetType(), ZSelection::None) << "an unknown type selects nothing";
    EXPECT_EQ(loaded.GetBeginIndex(), 0u) << "an absent index reads as 0, not unset";
    // The begin index read as 0 and the stored end index 12 are ordered like any other pair,
    // giving low 0 and high 12.
    EXPECT_EQ(loaded.GetLowIndex(), 0u);
    EXPECT_EQ(loaded.GetHighIndex(), 12u);
}

TEST(SelectionRecord, ShortBase64TokenReadsAsDefault)
{
    // Valid Base64 of too few bytes for a token.
    EXPECT_TRUE(ZSelectionSetKey::TextToToken(QStringLiteral("AAAA")).GetEUID().isNull());
    const ZDataToken token(kSource, kDataSet, 3, 2);
    const ZDataToken back = ZSelectionSetKey::TextToToken(ZSelectionSetKey::TokenToText(token));
    EXPECT_EQ(back.GetEUID(), kSource);
    EXPECT_EQ(back.GetUnitType(), 2);
}
