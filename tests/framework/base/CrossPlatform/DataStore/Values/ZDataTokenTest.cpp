/*
 * Checks a token made of two ids, a source type and a unit type: its equality, its unit change and
 * its byte, clipboard and XML forms. Equality ignores the source type, so the round trips compare
 * that field separately. The three readers treat bad input differently: the byte constructor falls
 * back to the default token, ReadFromMimeData returns false and leaves its target alone, and Load
 * resets fields whose attributes are missing. A last test covers the shared registry of sensor
 * names.
 */
#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/SensorNameRegistry.h"
#include "DataStore/Values/ZDataTokenProperty.h"

#include <QDataStream>
#include <QDomDocument>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

// The two ids differ, so a form that swapped them on writing or reading would fail the round
// trips.
const QUuid kEuid(QStringLiteral("{6a1b2c3d-0000-4000-8000-00000000abcd}"));
const QUuid kSet(QStringLiteral("{11111111-2222-4333-8444-555555555555}"));

ZDataToken SampleToken()
{
    return ZDataToken(kEuid, kSet, 1000, 1281);
}

TEST(ZDataToken, DefaultValuesAndEqualityIgnoringTheSourceType)
{
    const ZDataToken token;
    EXPECT_TRUE(token.GetEUID().isNull());
    EXPECT_TRUE(token.GetDataSetID().isNull());
    EXPECT_EQ(0, token.GetSourceType());
    // The default unit is -1, not 0. This matters when loading XML, where a missing unit reads as
    // 0 instead.
    EXPECT_EQ(-1, token.GetUnitType());
    EXPECT_TRUE(token == ZDataToken::DefaultToken());

    struct Case
    {
        const char* name;
        ZDataToken other;
        bool different;
    } cases[] = {
        {"same", SampleToken(), false},
        {"source type only", ZDataToken(kEuid, kSet, 1007, 1281), false},
        {"unit type", ZDataToken(kEuid, kSet, 1000, 1280), true},
        {"data set", ZDataToken(kEuid, QUuid(), 1000, 1281), true},
        {"euid", ZDataToken(kSet, kSet, 1000, 1281), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.different, SampleToken() != c.other) << c.name;
        EXPECT_EQ(!c.different, SampleToken() == c.other) << c.name;
    }
}

TEST(ZDataToken, SourceOnlyClearsTheDataSetAndSetUnitNeedsConvertibleUnits)
{
    const ZDataToken source = SampleToken().SourceOnly();
    EXPECT_EQ(kEuid, source.GetEUID());
    EXPECT_TRUE(source.GetDataSetID().isNull());
    EXPECT_EQ(1000, source.GetSourceType());
    EXPECT_EQ(1281, source.GetUnitType());

    // A unit may change only to one it converts to, which includes period to frequency (256 to
    // 7936). Setting the same unit passes even for -1, while -1 to 256 is refused.
    struct Case
    {
        ZData::UnitType from;
        ZData::UnitType to;
        bool accepted;
    } cases[] = {{1281, 1284, true}, {256, 7936, true}, {256, 1280, false}, {-1, 256, false}, {-1, -1, true}};
    for (const Case& c : cases) {
        ZDataToken token(kEuid, kSet, 1000, c.from);
        EXPECT_EQ(c.accepted, token.SetUnit(c.to)) << c.from << " to " << c.to;
        // After a refusal the old unit must still be in place.
        EXPECT_EQ(c.accepted ? c.to : c.from, token.GetUnitType());
    }
}

TEST(ZDataTokenForms, ByteFormIsFortyBytesAndRoundTrips)
{
    // The last token has a negative source type and the unit 0x8000 (32768), one above the signed
    // 16-bit maximum, so narrowing either field would show.
    const ZDataToken tokens[] = {ZDataToken(), SampleToken(), ZDataToken(kEuid, QUuid(), -5, 0x8000)};
    for (const ZDataToken& token : tokens) {
        const QByteArray bytes = token.ToByteArray();
        // Forty bytes is exactly two 4-byte codes plus two 16-byte ids: 4 + 4 + 16 + 16.
        ASSERT_EQ(40, bytes.size());
        const ZDataToken back(bytes);
        EXPECT_TRUE(back == token);
        EXPECT_EQ(token.GetSourceType(), back.GetSourceType());
    }
    // Big-endian source type first: the layout other documents hold.
    EXPECT_EQ(QByteArray::fromHex("000003e8"), SampleToken().ToByteArray().left(4));
}

TEST(ZDataTokenForms, EmptyOrTruncatedBytesGiveTheDefaultToken)
{
    EXPECT_TRUE(ZDataToken(QByteArray()) == ZDataToken());
    const QByteArray bytes = SampleToken().ToByteArray();
    // Even with 39 of 40 bytes, where the leading source type is complete, nothing of it may
    // survive: the source type must read 0, not 1000.
    for (int size : {1, 20, 39}) {
        const ZDataToken token(bytes.left(size));
        EXPECT_TRUE(token == ZDataToken()) << size;
        EXPECT_EQ(0, token.GetSourceType()) << size;
    }
}

TEST(ZDataTokenForms, ClipboardFormRoundTripsAndRefusesMissingOrCutData)
{
    QMimeData mime;
    SampleToken().WriteToMimeData(mime);
    ASSERT_TRUE(mime.hasFormat(QStringLiteral("ZDataToken")));
    ZDataToken read;
    ASSERT_TRUE(read.ReadFromMimeData(&mime));
    EXPECT_TRUE(read == SampleToken());
    EXPECT_EQ(1000, read.GetSourceType());

    // The payload holds the ids as braced texts.
    QDataStream stream(mime.data(QStringLiteral("ZDataToken")));
    // Reads the payload by hand in its stored order, source type before the first id, so a change
    // of layout fails even if writer and reader change together.
    qint32 type = 0;
    QString euid;
    stream >> type >> euid;
    EXPECT_EQ(kEuid.toString(), euid);

    const QByteArray full = SampleToken().ToMimeBytes();
    // The cuts fall before any data, inside the 4-byte source type, inside the first id text, and
    // one byte before the end.
    for (int size : {0, 3, 10, full.size() - 1}) {
        QMimeData cut;
        cut.setData(QStringLiteral("ZDataToken"), full.left(size));
        // Starts from values unlike both the sample and the default, so a partly applied read
        // would be noticed.
        ZDataToken token(kSet, kEuid, 7, 256);
        EXPECT_FALSE(token.ReadFromMimeData(&cut)) << size;
        EXPECT_TRUE(token == ZDataToken(kSet, kEuid, 7, 256)) << size;
        EXPECT_EQ(7, token.GetSourceType()) << size;
    }
    // A payload whose text claims far more bytes than are there.
    QByteArray forged = QByteArray::fromHex("000003e8"
                                            "7ffffffe") +
                        QByteArray(16, 'a');
    // The forged payload has a valid source type of 1000, then a text length of 0x7ffffffe
    // (2147483646) bytes followed by just 16.
    QMimeData forgedMime;
    forgedMime.setData(QStringLiteral("ZDataToken"), forged);
    ZDataToken kept = SampleToken();
    EXPECT_FALSE(kept.ReadFromMimeData(&forgedMime));
    EXPECT_TRUE(kept == SampleToken());

    QMimeData other;
    other.setText(QStringLiteral("text"));
    ZDataToken token = SampleToken();
    EXPECT_FALSE(token.ReadFromMimeData(&other));
    // A null pointer counts as missing data and must return false.
    EXPECT_FALSE(token.ReadFromMimeData(nullptr));
}

TEST(ZDataTokenForms, XmlAttributesRoundTripAndMissingOnesReadAsNull)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Token"));
    ZDataToken().Save(element);
    EXPECT_EQ(QStringLiteral("-1"), element.attribute(QStringLiteral("TokenUnitType")));
    // A null id is written out as the all-zero braced text, not left out.
    EXPECT_EQ(QStringLiteral("{00000000-0000-0000-0000-000000000000}"),
              element.attribute(QStringLiteral("EUID")));
    EXPECT_EQ(QStringLiteral("0"), element.attribute(QStringLiteral("TokenDataSourceType")));

    // The property wrapper must write the same attributes that the plain token's Load reads.
    ZDataTokenProperty property(SampleToken());
    QDomElement saved = document.createElement(QStringLiteral("Token"));
    property.Save(saved);
    ZDataToken back;
    back.Load(saved);
    EXPECT_TRUE(back == SampleToken());
    EXPECT_EQ(1000, back.GetSourceType());

    ZDataToken loaded = SampleToken();
    loaded.Load(document.createElement(QStringLiteral("Empty")));
    EXPECT_TRUE(loaded.GetEUID().isNull());
    EXPECT_TRUE(loaded.GetDataSetID().isNull());
    EXPECT_EQ(0, loaded.GetSourceType());
    // A missing unit becomes 0 and not -1, so a token loaded from an empty element does not equal
    // the default token.
    EXPECT_EQ(0, loaded.GetUnitType());
}

TEST(SensorNameRegistry, KeepsOneEntryPerExactName)
{
    SensorNameRegistry& registry = SensorNameRegistry::Instance();
    EXPECT_EQ(&registry, &SensorNameRegistry::Instance());
    // The instance is shared by the whole process, so no test that runs earlier may add this name.
    EXPECT_FALSE(registry.Contains(QStringLiteral("Registry Test Sensor")));
    registry.Add(QStringLiteral("Registry Test Sensor"));
    registry.Add(QStringLiteral("Registry Test Sensor"));
    EXPECT_TRUE(registry.Contains(QStringLiteral("Registry Test Sensor")));
    EXPECT_FALSE(registry.Contains(QStringLiteral("registry test sensor")));
}

} // namespace
