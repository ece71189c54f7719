/*
 * Checks how embedded objects pass between HTML and the document in both directions. Most tests
 * read a page into a window, find its objects through ObjectsOf, look at their class id and
 * properties in the picture store and, where writing matters, compare the HTML written from it.
 * Two options choose how an object is written: as an element with params, or as the raw markup in
 * its data property. The last two tests leave HTML aside and call the type rule and the editor's
 * own object functions.
 */
#include "TeskRoundTripFixture.h"

#include "TeskObjectElements.h"

namespace {

class TeskObjectElementsTest : public TeskRoundTripTest
{
protected:
    // The embedded objects of a window's text, in their order.
    QList<int> ObjectsOf(KilnerWnd wnd)
    {
        QList<int> objects;
        for (int line = 0; line < model.LineCount(wnd); ++line) {
            // An object is one KilnerObject character whose font number is the object's id. The
            // store is asked as well, so a character with no embedded object behind that id is
            // left out.
            const QByteArray text = model.LineTextOf(wnd, line);
            const QVector<quint16> fonts = model.LineFonts(wnd, line);
            for (int i = 0; i < text.size(); ++i)
                if (text[i] == char(KilnerObject) && model.Pictures(wnd)->Object(fonts[i]))
                    objects.append(fonts[i]);
        }
        return objects;
    }
};

// Has objects written as object elements with a param for each property.
constexpr int ObjectElementFlag2 = 4;
// Has the markup of a data property written as it stands, in place of an element for the object.
constexpr int ObjectDataFlag2 = 8;

TEST_F(TeskObjectElementsTest, AnObjectElementReadsBackToTheSameObject)
{
    // The params cover the reader's choices: true becomes a boolean, -7 an integer and 007 stays
    // text, which keeps its zeros. The one without a name is dropped, so four of the five are
    // left.
    const QByteArray page =
        "<p>before <object classid=\"clsid:{0A1B-2C}\" width=\"40\" height=\"20\">"
        "<param name=\"Enabled\" value=\"true\"/><param name=\"Count\" value=\"-7\"/>"
        "<param name=\"Caption\" value='a \"b\" &lt;c&gt;'/><param name=\"Code\" value=\"007\"/>"
        "<param value=\"nameless\"/>Shown without the object</object> after</p>";
    KilnerWnd wnd = 0;
    const QByteArray once = ReadAndWrite(page, ObjectElementFlag2, &wnd);
    const QList<int> objects = ObjectsOf(wnd);
    ASSERT_EQ(objects.size(), 1);
    const ZKilnerPictureStore::EmbeddedObject* object = model.Pictures(wnd)->Object(objects[0]);
    EXPECT_EQ(object->classId, QByteArray("{0A1B-2C}"));
    ASSERT_EQ(object->properties.size(), 4);
    const struct
    {
        int type;
        const char* name;
        int value;
        const char* text;
    } expected[] = {
        {1, "Enabled", 1, ""}, {2, "Count", -7, ""}, {3, "Caption", 0, "a \"b\" <c>"}, {3, "Code", 0, "007"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(object->properties[i].type, expected[i].type) << i;
        EXPECT_EQ(object->properties[i].name, QByteArray(expected[i].name)) << i;
        EXPECT_EQ(object->properties[i].value, expected[i].value) << i;
        EXPECT_EQ(object->properties[i].text, QByteArray(expected[i].text)) << i;
    }
    // The object shows as # here, and the fallback text inside its element has not entered the
    // document.
    EXPECT_EQ(DocumentText(wnd), QStringLiteral("before # after\n"));
    // The caption holds double quotes, so it is written between single ones. The class id goes out
    // without its braces.
    const QByteArray body = BodyOf(once);
    EXPECT_TRUE(body.contains("<object CLASSID=\"clsid:0A1B-2C\" width=\"40\" height=\"20\">"
                              "<param name=\"Enabled\" value=\"true\"/><param name=\"Count\" value=\"-7\"/>"
                              "<param name=\"Caption\" value='a \"b\" &lt;c&gt;'/>"
                              "<param name=\"Code\" value=\"007\"/></object>"))
        << body.constData();
    // Reading the written page and writing it again must change nothing. The comparison is with
    // the first output, as the page above is spelled differently.
    EXPECT_EQ(ReadAndWrite(once, ObjectElementFlag2).toStdString(), once.toStdString());
}

// What the data option writes raw is the markup a data property holds; it
// reads back as that markup.
TEST_F(TeskObjectElementsTest, AnObjectsRawDataReadsBackAsTheMarkupItHolds)
{
    const KilnerWnd first = QuietReaderWindow();
    ZKilnerPictureStore::EmbeddedObject object;
    object.classId = "{77}";
    object.properties = {
        {3, "DataMarkup", 0, "<object classid=\"clsid:{99}\"><param name=\"n\" value=\"5\"/></object>"}};
    model.KilnerAppendText(first, "x", 0, 0, 0, 0, 0, 0, 0);
    const int id = model.AddEmbeddedObject(first, object, QSize(10, 10));
    // The object character as a string of its own; the object's id then goes in as the font, which
    // is where ObjectsOf looks for it.
    const char character[2] = {char(KilnerObject), 0};
    ASSERT_EQ(model.KilnerAppendText(first, character, id, 0, 0, 0, 0, 0, 0), 1);
    TeskSetFlags2(first, 1, ObjectDataFlag2);
    const QByteArray written = WrittenDocument(first);
    ASSERT_TRUE(written.contains(object.properties[0].text)) << written.constData();

    KilnerWnd second = 0;
    ReadAndWrite(written, ObjectDataFlag2, &second);
    const QList<int> objects = ObjectsOf(second);
    ASSERT_EQ(objects.size(), 1);
    const ZKilnerPictureStore::EmbeddedObject* read = model.Pictures(second)->Object(objects[0]);
    // The object that comes back is the one inside the markup, {99} with its param n as the
    // integer 5. The holder {77} does not return.
    EXPECT_EQ(read->classId, QByteArray("{99}"));
    ASSERT_EQ(read->properties.size(), 1);
    EXPECT_EQ(read->properties[0].type, 2);
    EXPECT_EQ(read->properties[0].value, 5);
}

TEST_F(TeskObjectElementsTest, AnObjectThatIsNotMadeShowsItsFallback)
{
    struct Case
    {
        QByteArray html;
        QString text;
        int made;
    };
    // A class id after clsid: makes an object. With no classid, an empty id or another scheme, the
    // content is read as ordinary text. In the fourth row A is made and takes everything up to its
    // own end tag, inner and outer alike, so just "end" follows the #. The element in the last row
    // closes itself, so b is text after it and not its fallback.
    const Case cases[] = {
        {"<p><object data=\"movie.swf\" type=\"video/x\"><param name=\"a\" value=\"1\">Fallback</object></p>",
         "Fallback\n", 0},
        {"<p><object classid=\"clsid:\">Empty id</object></p>", "Empty id\n", 0},
        {"<p><object classid=\"java:Applet.class\">Other scheme</object></p>", "Other scheme\n", 0},
        // Inside a made object, another object is fallback content too.
        {"<p><object classid=\"clsid:A\"><object classid=\"clsid:B\">inner</object>outer</object>end</p>",
         "#end\n", 1},
        {"<p>a<object classid=\"clsid:C\"/>b</p>", "a#b\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.html.constData());
        const KilnerWnd wnd = QuietReaderWindow();
        // Leaves just the KilnerCreateObject calls of this reading to be counted.
        model.ClearCalls();
        ASSERT_EQ(ReadHtml(wnd, c.html), 1);
        EXPECT_EQ(DocumentText(wnd), c.text);
        EXPECT_EQ(CallsOf("KilnerCreateObject").size(), c.made);
        EXPECT_EQ(ObjectsOf(wnd).size(), c.made);
    }
}

// A param value longer than a tag's attribute text holds is read whole,
// references decoded wherever they fall, with a name after it and the
// params that follow; it is written and read back the same.
TEST_F(TeskObjectElementsTest, AParamValueLongerThanATagHoldsIsReadWhole)
{
    QByteArray written;
    QByteArray expected;
    // The first piece is 22 bytes long and decodes to 12. Pieces grow as the number gains digits,
    // so the references do not keep falling at the same offsets.
    for (int i = 0; written.size() < 7000; ++i) {
        written += "part" + QByteArray::number(i) + " &amp; &lt;x&gt; ";
        expected += "part" + QByteArray::number(i) + " & <x> ";
    }
    // The name stands after the long value, so a reader that gave up inside the value would lose
    // it.
    const QByteArray page = "<object classid=\"clsid:{0A1B-2C}\"><param value=\"" + written +
                            "\" name=\"Long\"><param name=\"After\" value=\"x\"></object>";
    KilnerWnd wnd = 0;
    const QByteArray once = ReadAndWrite(page, ObjectElementFlag2, &wnd);
    const QList<int> objects = ObjectsOf(wnd);
    ASSERT_EQ(objects.size(), 1);
    const ZKilnerPictureStore::EmbeddedObject* object = model.Pictures(wnd)->Object(objects[0]);
    ASSERT_EQ(object->properties.size(), 2);
    EXPECT_EQ(object->properties[0].name, QByteArray("Long"));
    EXPECT_EQ(object->properties[0].text.toStdString(), expected.toStdString());
    EXPECT_EQ(object->properties[1].name, QByteArray("After"));
    EXPECT_EQ(object->properties[1].text, QByteArray("x"));
    // The last piece ends in a space, which is left out of this search.
    EXPECT_TRUE(once.contains(written.trimmed())) << "written whole";
    EXPECT_EQ(ReadAndWrite(once, ObjectElementFlag2).toStdString(), once.toStdString());
}

TEST_F(TeskObjectElementsTest, ParamValuesKeepTheTypeTheirTextReadsBackAs)
{
    // A value becomes a boolean or an integer when that type gives back the same text. True would
    // return as true, +5 as 5 and 007 as 7, so all three stay text. 99999999999 does not fit an
    // int, while 2147483647 is the largest that does.
    const struct
    {
        const char* value;
        int type;
        int integer;
    } cases[] = {
        {"true", 1, 1}, {"false", 1, 0}, {"True", 3, 0},        {"12", 2, 12}, {"-7", 2, -7},
        {"007", 3, 0},  {"+5", 3, 0},    {"99999999999", 3, 0}, {"", 3, 0},    {"2147483647", 2, 2147483647},
        {"1.5", 3, 0},
    };
    for (const auto& c : cases) {
        // Preset to -1, so the zeros expected for text values show that the function sets the
        // integer for them too.
        int integer = -1;
        EXPECT_EQ(TeskObjectElements::PropertyTypeOf(QByteArray(c.value), &integer), c.type) << c.value;
        EXPECT_EQ(integer, c.integer) << c.value;
    }
}

TEST_F(TeskObjectElementsTest, TheEditorKeepsPropertiesOnlyOfItsObjects)
{
    const KilnerWnd wnd = NewWindow();
    // An object needs a class id: an empty one and null are both refused with 0, while a made
    // object's id is above 0.
    EXPECT_EQ(model.KilnerCreateObject(wnd, "", 10, 10), 0);
    EXPECT_EQ(model.KilnerCreateObject(wnd, nullptr, 10, 10), 0);
    const int object = model.KilnerCreateObject(wnd, "{1}", 0, -5);
    ASSERT_GT(object, 0);
    int rect[4] = {};
    model.KilnerGetFontStyle(wnd, object, nullptr, rect, nullptr, nullptr);
    // A width of 0 was asked for, and the default takes its place; the rectangle gives the width
    // as its third value minus its first.
    EXPECT_EQ(rect[2] - rect[0], ZKilnerDocumentModel::DefaultObjectSize);
    // Type 4 is refused, and so is the id after the object's, which no object has.
    EXPECT_EQ(model.KilnerAddControlProperty(wnd, object, 4, "bad", 0, nullptr), 0);
    EXPECT_EQ(model.KilnerAddControlProperty(wnd, object + 1, 2, "none", 0, nullptr), 0);
    const QByteArray longText(5000, 'x');
    EXPECT_EQ(model.KilnerAddControlProperty(wnd, object, 3, "long", 0, longText.constData()), 1);
    // If nothing is stored, value(0) gives an empty property, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(model.Pictures(wnd)->Object(object)->properties.value(0).text, longText);
}

} // namespace
