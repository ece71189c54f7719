/*
 * Checks the HTML written for pictures, image maps, image buttons, embedded objects and positioned
 * frames. A test places a picture in the model, sets its attributes or option bits in the context,
 * calls the writer and compares the output, usually character by character, so the order of
 * attributes counts. The context, the writer state and the output are shared through the fixture,
 * and the helpers clear the output before they write. The last test sends written pictures through
 * the reader again and expects the same text.
 */
#include "TeskPictureWriter.h"
#include "TeskWriterFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

namespace {

int PictureWriterReadHtml(KilnerWnd wnd, const QByteArray& html)
{
    // The block has one byte more than the page, but the length passed to TeskRead is that of the
    // page alone.
    const TeskGlobalMemory::Handle block = TeskGlobalMemory::Alloc(html.size() + 1);
    std::memcpy(TeskGlobalMemory::Lock(block), html.constData(), size_t(html.size()));
    TeskGlobalMemory::Unlock(block);
    const int result = TeskRead(wnd, 1, nullptr, block, html.size(), nullptr);
    // The block stays with this helper and is freed once the read is over, whatever its result.
    TeskGlobalMemory::Free(block);
    return result;
}

QByteArray PictureWriterPng(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

class TeskPictureWriterTest : public TeskWriterTest
{
protected:
    void SetUp() override
    {
        TeskWriterTest::SetUp();
        // A picture without a file is given one beside this base.
        ASSERT_TRUE(pictures.isValid());
        // The base is a folder and the beginning of a file name, not a folder alone; a number and
        // an extension follow "page_". qstrncpy cuts a path that is too long and still ends it
        // with a zero.
        qstrncpy(context->pictFileBase,
                 QFile::encodeName(pictures.filePath(QStringLiteral("page_"))).constData(),
                 sizeof context->pictFileBase);
    }

    QTemporaryDir pictures;

    // A picture of 12 × 8 pixels placed in the window's text.
    int NewPicture(const QByteArray& name = "C:\\pics\\a.gif")
    {
        const QByteArray png = PictureWriterPng(QSize(12, 8));
        const int id = model.KilnerInsertPictureBuffer(
            wnd, reinterpret_cast<const unsigned char*>(png.constData()), png.size(), 0, 0);
        // The call takes a writable char pointer, so the name is copied first. An empty name makes
        // a picture without a file.
        QByteArray text = name;
        model.KilnerPictureName(wnd, id, 0, text.data());
        return id;
    }

    QByteArray WrittenPicture(int id, int* isRule = nullptr)
    {
        // Clearing first makes the returned text that of this one call. Written keeps it until the
        // next clearing, so a test can look at it again.
        ClearOutput();
        // The writer is expected to set this to 0 or 1; -1 would show that it was left alone.
        int rule = -1;
        EXPECT_EQ(TeskPictureWriter::WritePicture(context, *state, id, LineRecord(0), &rule), 1);
        if (isRule)
            *isRule = rule;
        return Written();
    }

    // Every picture of a window written in text order.
    QByteArray WriteAllPictures(KilnerWnd window)
    {
        // The writer and the output helpers work on the fixture's context, so it is switched to
        // the other window and put back before returning. The writer state stays the fixture's
        // own.
        TeskContext* saved = context;
        context = Context(window);
        ClearOutput();
        for (int line = 0; line < model.LineCount(window); ++line) {
            const int count = model.KilnerGetLineText(window, line, nullptr, nullptr);
            std::vector<char> text(std::size_t(count) + 1);
            std::vector<std::uint16_t> fonts(std::size_t(count) + 1);
            model.KilnerGetLineText(window, line, text.data(), fonts.data());
            for (int i = 0; i < count; ++i) {
                if (text[std::size_t(i)] != char(KilnerObject))
                    continue;
                // At an object character the font slot holds the picture's id. Null is accepted
                // for the rule result when the caller has no use for it.
                EXPECT_EQ(TeskPictureWriter::WritePicture(context, *state, fonts[std::size_t(i)],
                                                          LineRecord(line), nullptr),
                          1);
            }
        }
        const QByteArray written = Written();
        context = saved;
        return written;
    }
};

TEST_F(TeskPictureWriterTest, APictureIsAnImgWithOneAlignAttribute)
{
    const int id = NewPicture();
    // The picture has both a float and a vertical alignment, but an img has one align attribute.
    // The float side takes it, and "middle" moves into the style.
    model.KilnerSetPictureFloat(wnd, id, 1, 0);
    model.KilnerSetPictureAttrib(wnd, id, 128, 1, 0);
    EXPECT_EQ(WrittenPicture(id).toStdString(),
              std::string("<img src=\"file://C:\\pics\\a.gif\" align=\"left\" "
                          "style=\"vertical-align: middle;\" width=\"12\" height=\"8\" "
                          "border=\"0\" alt=\"graphic\"/>\r\n"));

    // Without a float the vertical alignment is the align; the size is
    // that at 100 % zoom; the file's name alone with option bit 4.
    model.KilnerSetPictureFloat(wnd, id, 0, 0);
    // The last three arguments are the flags, the vertical alignment and the map kind: 2 is
    // written as "top", and kind 1 adds ismap.
    model.KilnerSetPictureAttrib(wnd, id, 128, 2, 1);
    // At 200 % the picture is shown at 24 by 16, yet the expected size stays 12 by 8.
    model.SetZoom(wnd, 200);
    char alt[] = "A <b> & c";
    model.KilnerPictureAltText(wnd, id, 0, alt);
    context->flags |= 4;
    EXPECT_EQ(WrittenPicture(id).toStdString(),
              std::string("<img src=\"a.gif\" ismap=\"1\" align=\"top\" width=\"12\" "
                          "height=\"8\" border=\"0\" alt=\"A &lt;b&gt; &amp; c\"/>\r\n"));
    context->flags &= ~4;
    context->flags2 |= 0x80000 | 0x800000;
    EXPECT_EQ(WrittenPicture(id).toStdString(),
              std::string("<img src=\"C:\\pics\\a.gif\" ismap=\"1\" align=\"top\" width=\"12\" "
                          "height=\"8\" alt=\"A &lt;b&gt; &amp; c\"/>\r\n"));
}

// An object the editor gives a picture's look but cannot name as a picture
// has no source: nothing is written for it, and the document around it is.
TEST_F(TeskPictureWriterTest, AnObjectWithoutANameableSourceIsLeftOutOfAWholeDocument)
{
    const int font = model.KilnerSetFontEntry(wnd, -1, 1, "Arial", 10, 0x80, 0, 0xFFFFFF, 0, 0, 1, 0, 0, 0);
    ASSERT_GT(font, 0);
    // A font's id is passed where a picture's is expected. WrittenPicture also checks the result
    // 1, so writing nothing counts as success and does not stop the document.
    EXPECT_EQ(WrittenPicture(font), QByteArray());
    ASSERT_EQ(model.KilnerAppendText(wnd, "before ", 0, 0, 0, 0, 0, 0, 0), 1);
    // The object stands between two pieces of text, so the checks below show that writing goes on
    // after it.
    ASSERT_EQ(model.KilnerAppendText(wnd, "\x18", font, 0, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(model.KilnerAppendText(wnd, " after\x15", 0, 0, 0, 0, 0, 0, 0), 1);
    std::uintptr_t block = 0;
    int size = 0;
    ASSERT_EQ(TeskWrite(wnd, 1, nullptr, &block, &size, 0), 1);
    // The QByteArray copies `size` bytes, so the block can be freed before the text is examined.
    const QByteArray html(TeskGlobalMemory::Lock(block), size);
    TeskGlobalMemory::Free(block);
    EXPECT_TRUE(html.contains("before") && html.contains("after")) << html.constData();
    EXPECT_FALSE(html.contains("<img")) << html.constData();
}

// A picture without a file is saved beside the picture base and written
// with the name it was given.
TEST_F(TeskPictureWriterTest, APictureWithoutAFileIsSavedAndWrittenByItsNewName)
{
    const int id = NewPicture("");
    const QByteArray written = WrittenPicture(id);
    const QStringList files = QDir(pictures.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << written.constData();
    // The check stops at the dot, so the number after the base is fixed but the kind of file is
    // left open.
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("page_1."))) << files[0].toStdString();
    EXPECT_TRUE(written.contains(QFile::encodeName(files[0]))) << written.constData();
}

TEST_F(TeskPictureWriterTest, TheHostMayRewriteASourceBeforeItIsWritten)
{
    const int id = NewPicture("a.png");
    // The lambda captures nothing, so it can serve as a plain function pointer. The source is
    // handed over in a buffer that the host overwrites in place, and the writer uses what it finds
    // there afterwards.
    context->hostCallback = [](KilnerWnd, unsigned message, std::uintptr_t,
                               std::intptr_t lparam) -> std::intptr_t {
        if (message == TeskPictureWriter::NotifyPictureSource)
            std::strcpy(reinterpret_cast<char*>(lparam), "cid:part1");
        return 0;
    };
    EXPECT_TRUE(WrittenPicture(id).startsWith("<img src=\"cid:part1\" "));
    // The callback is taken off again so that it is not in force while the fixture is torn down.
    context->hostCallback = nullptr;
}

TEST_F(TeskPictureWriterTest, AClientSideMapIsWrittenBeforeItsPicture)
{
    const int id = NewPicture("/pics/a.png");
    const int map = model.KilnerCreateImageMap(wnd, "Nav");
    model.KilnerAddMapArea(wnd, map, "Home", "index.htm", "", 1, 2, 3, 4);
    // An area without an address or a target lacks those attributes, but alt is written even when
    // it is empty.
    model.KilnerAddMapArea(wnd, map, "", "", "main", 5, 6, 7, 8);
    model.KilnerSetPictureMap(wnd, id, map);
    EXPECT_EQ(WrittenPicture(id).toStdString(),
              std::string("<map name=\"Nav\">\r\n"
                          "    <area alt=\"Home\" href=\"index.htm\" coords=\"1,2,3,4\"/>\r\n"
                          "    <area alt=\"\" target=\"main\" coords=\"5,6,7,8\"/>\r\n"
                          "</map>\r\n"
                          "<img usemap=\"#Nav\" src=\"/pics/a.png\" width=\"12\" height=\"8\" "
                          "border=\"0\" alt=\"graphic\"/>\r\n"));
    // The output still holds the map and picture from the call above, because nothing has cleared
    // it since.
    ExpectWellFormedXhtml(Written());
}

TEST_F(TeskPictureWriterTest, ImageButtonsHiddenObjectsAndRules)
{
    const int id = NewPicture("b.png");
    // Map kind 3 marks an image button, which is written as an input and not as an img. The reader
    // test gives such a kind to the picture of an image field.
    model.KilnerSetPictureAttrib(wnd, id, 128, 0, 3);
    // The bit is cleared explicitly, so the first result does not depend on the options the
    // fixture starts with.
    context->flags &= ~0x1000000;
    EXPECT_EQ(WrittenPicture(id).toStdString(),
              std::string("<input type=\"image\" src=\"b.png\" width=\"12\" height=\"8\" "
                          "border=\"0\" alt=\"graphic\"/>\r\n"));
    // Option bit 0x1000000 leaves the size of an image button out.
    context->flags |= 0x1000000;
    // The border goes along with the width and height.
    EXPECT_EQ(WrittenPicture(id).toStdString(),
              std::string("<input type=\"image\" src=\"b.png\" alt=\"graphic\"/>\r\n"));

    // A picture standing for a drawing object that writes nothing.
    ZKilnerLineFacts::DrawingObject hidden;
    // The value 0x80 under key 12 is what makes this object write nothing; the rule below has
    // 0x100 there.
    hidden.attributes.insert(12, 0x80);
    model.Pictures(wnd)->PictureById(id)->drawingObject = model.LineFacts(wnd)->AddDrawingObject(hidden);
    int isRule = -1;
    EXPECT_EQ(WrittenPicture(id, &isRule), QByteArray());
    // The flag is set to 0 even though nothing was written, so a caller can rely on it after an
    // empty result.
    EXPECT_EQ(isRule, 0);

    // A thin drawn rule is the rule writer's.
    ZKilnerLineFacts::DrawingObject rule;
    rule.flags = 0x100;
    rule.width = 2880;
    rule.attributes.insert(12, 0x100);
    rule.attributes.insert(7, 1);
    // The same picture now stands for the new object, so the drawing object alone decides between
    // nothing and a rule.
    model.Pictures(wnd)->PictureById(id)->drawingObject = model.LineFacts(wnd)->AddDrawingObject(rule);
    EXPECT_TRUE(WrittenPicture(id, &isRule).startsWith("<hr"));
    EXPECT_EQ(isRule, 1);
}

TEST_F(TeskPictureWriterTest, EmbeddedObjectsAreWrittenAsElementOrData)
{
    ZKilnerPictureStore::EmbeddedObject object;
    object.classId = "{0A1B-2C}";
    // The first number is the kind of value: 1 is written as true or false, 2 as a number and 3 as
    // text. A text with double quotes goes into single quotes, and a property with an empty text
    // gets no param.
    object.properties = {{1, "Enabled", 1, {}},
                         {2, "Count", -7, {}},
                         {3, "Caption", 0, "a \"b\" <c>"},
                         {3, "DataBlob", 0, "<raw & data>"},
                         {3, "Empty", 0, {}}};
    const int id = model.AddEmbeddedObject(wnd, object, QSize(40, 20));

    // Neither option: the object is written as a picture.
    EXPECT_TRUE(WrittenPicture(id).startsWith("<img"));

    context->flags2 |= 4;
    // The braces of the class id are dropped and "clsid:" is put in front. The size is the one
    // given to AddEmbeddedObject.
    EXPECT_EQ(WrittenPicture(id).toStdString(),
              std::string("<object CLASSID=\"clsid:0A1B-2C\" width=\"40\" height=\"20\">\r\n"
                          "    <param name=\"Enabled\" value=\"true\"/>\r\n"
                          "    <param name=\"Count\" value=\"-7\"/>\r\n"
                          "    <param name=\"Caption\" value='a \"b\" &lt;c&gt;'/>\r\n"
                          "    <param name=\"DataBlob\" value=\"&lt;raw &amp; data&gt;\"/>\r\n"
                          "</object>\r\n"));
    // With bit 8 the DataBlob text takes the place of the element and is written as it stands,
    // without escaping.
    context->flags2 = (context->flags2 & ~4) | 8;
    EXPECT_EQ(WrittenPicture(id).toStdString(), std::string("<raw & data>\r\n"));

    // The editor's own option writes the element too.
    context->flags2 &= ~8;
    // Both context bits are off by now, so the element below can come only from the editor's
    // option.
    model.KilnerSetFlags2(wnd, 1, 0x100000);
    EXPECT_TRUE(WrittenPicture(id).startsWith("<object CLASSID="));
}

TEST_F(TeskPictureWriterTest, ATextFrameOpensAPositionedDivision)
{
    // One frame with the style expected for it. The keys show their use in the results: 7 is the
    // left, 8 the top and 18 the width, with fifteen units to a pixel.
    struct FrameCase
    {
        QHash<int, int> attributes;
        int borderWidth;
        int flags;
        int bodyIndent;
        QByteArray style;
    };
    // In the first case 1440, 720 and 2880 become 96, 48 and 192 pixels, and the border of 30
    // becomes 2. In the second the left is 0 but the body's indent of 720 is added, which gives 48
    // pixels. In the third a border of 5 would round down to 0 and is raised to 1.
    const FrameCase cases[] = {
        {{{2, 5}, {7, 1440}, {8, 720}, {18, 2880}},
         30,
         0x400,
         0,
         "border-style: solid; border-width: 2px; position: absolute; z-index: 1; left: 96px; top: 48px; "
         "width: 192px;"},
        // Placed with the text: relative and without a top.
        {{{2, 5}, {3, 2}, {7, 0}, {8, 150}, {18, 1440}},
         0,
         0x400,
         720,
         "border-style: none; position: relative; z-index: 1; left: 48px; width: 96px;"},
        // A thin border is at least one pixel; another anchoring is relative.
        {{{2, 1}, {7, 15}, {8, 15}, {18, 15}},
         5,
         0x400,
         0,
         "border-style: solid; border-width: 1px; position: relative; z-index: 1; left: 1px; top: 1px; "
         "width: 1px;"},
    };
    for (const FrameCase& c : cases) {
        ZKilnerLineFacts::DrawingObject frame;
        frame.attributes = c.attributes;
        frame.lineWidth = c.borderWidth;
        frame.flags = c.flags;
        const int object = model.LineFacts(wnd)->AddDrawingObject(frame);
        // The state is shared by all the cases, so the indent is set for each one, including back
        // to 0.
        state->bodyIndent = c.bodyIndent;
        ClearOutput();
        // This writes just the opening tag of the division; the expected text has no end tag.
        EXPECT_EQ(TeskPictureWriter::WriteFrameDiv(context, *state, 0, object), 1);
        EXPECT_EQ(Written(), "<div style=\"" + c.style + "\">\r\n") << c.style.constData();
    }
}

TEST_F(TeskPictureWriterTest, PicturesAndMapsReadBackToAFixedPoint)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage image(QSize(9, 7), QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = folder.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(image.save(path, "PNG"));
    // The page leaves out the fourth coordinate and the first size, so it differs from what is
    // written. The comparison is therefore between the first and second written texts, not with
    // the page.
    const QByteArray page = "<p><map name=\"m\"><area coords=\"1,2,3\" href=\"a.htm\" alt=\"A\"></map>"
                            "<img src=\"" +
                            QFile::encodeName(path) +
                            "\" usemap=\"#m\" align=\"right\" width=\"20\" height=\"10\" alt=\"x &amp; y\">"
                            "<img src=\"" +
                            QFile::encodeName(path) + "\" align=\"middle\" ismap></p>";
    const KilnerWnd first = NewWindow();
    ASSERT_EQ(TeskInitialize(first, 0), 1);
    ASSERT_EQ(PictureWriterReadHtml(first, page), 1);
    const QByteArray once = WriteAllPictures(first);
    ASSERT_TRUE(once.contains("<img"));

    // A second, fresh window keeps the pictures and maps of the first read from mixing with those
    // read back.
    const KilnerWnd second = NewWindow();
    ASSERT_EQ(TeskInitialize(second, 0), 1);
    // The written text has pictures and maps without a paragraph around them, so one is added as
    // on the first page. The picture file must still exist, because its source is loaded again.
    ASSERT_EQ(PictureWriterReadHtml(second, "<p>" + once + "</p>"), 1);
    const QByteArray twice = WriteAllPictures(second);
    EXPECT_EQ(twice, once);
    // The missing coordinate was read as 0 and is written out, so the second read finds all four.
    EXPECT_TRUE(once.contains("coords=\"1,2,3,0\"")) << once.constData();
    EXPECT_TRUE(once.contains("width=\"20\" height=\"10\"")) << once.constData();
    ExpectWellFormedXhtml(once);
}
