/*
 * Checks how pictures of an HTML page reach the document model: base64 decoding and type detection
 * alone, then pages read in a window, then pictures fetched over HTTP. The window tests mostly
 * write pictures and a page into a temporary folder, read the page, and compare the import calls
 * the model recorded, the pictures stored under the ids found in the text, and the text itself,
 * where a placed picture shows as #. The call log grows during a test, so tests that loop over
 * several pages clear it before each read.
 */
#include "TeskPictureElements.h"
#include "HtmlData.h"
#include "TeskGlobalMemory.h"
#include "TeskLibrary.h"
#include "TeskMemory.h"
#include "TeskReaderFixture.h"
#include "TeskWindowState.h"
#include "tesk.h"
#include "support/TestTimeScale.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One row of the decoding table. `bytes` is compared by length and content, so a result that is
// too long fails as well as a wrong one.
struct Base64Case
{
    const char* text;
    QByteArray bytes;
};

// A picture file of a colour and size, written at run time.
void WriteTestPicture(const QString& path, const char* format, const QSize& size = QSize(12, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // QImage::save does not create folders, so a path such as "img/a.png" needs its folder made
    // first.
    QDir().mkpath(QFileInfo(path).path());
    // ASSERT_TRUE leaves only this helper, not the test that called it, and it needs a function
    // returning void. A failed save is still reported with its path.
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// Encodes into memory through a QBuffer, so the data address test has the exact bytes and their
// count to compare with, without a file.
QByteArray PngBytes(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The host answers every picture notification with the type it was given.
int HostPictureType = 0;
// The callback is a plain function pointer and cannot capture anything, so a test passes the
// wanted answer through HostPictureType. Other messages get 0, and so does the picture
// notification while the variable has its starting value.
std::intptr_t PictureTypeHost(KilnerWnd, unsigned message, std::uintptr_t, std::intptr_t)
{
    return message == TeskPictureElements::NotifyPictureSource ? HostPictureType : 0;
}

} // namespace

// A reader window over a folder of pictures made for the test.
class TeskPictures : public TeskReaderTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first because ReaderWindow relies on it. A fatal failure here
        // keeps the test body from running.
        TeskReaderTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        wnd = ReaderWindow();
    }

    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }

    // Writes the page into the folder and reads it from there.
    int ReadPage(const QByteArray& html, const char* name = "page.htm")
    {
        QFile page(Path(name));
        // A page name may hold a folder, as "other/page.htm" does, and QFile::open does not create
        // one.
        QDir().mkpath(QFileInfo(page.fileName()).path());
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(html);
        // Closing flushes the buffered bytes. TeskRead opens the file by its name, so the page
        // must be complete on disk before the call.
        page.close();
        // The second argument 0 goes with a file name; reads from memory pass 1 and a block
        // instead. Reading from a file is what gives relative picture sources a folder to start
        // from.
        return TeskRead(wnd, 0, QFile::encodeName(page.fileName()).constData(), 0, 0, nullptr);
    }

    // The ids of the pictures placed in the text, in order.
    QVector<int> PicturesInText() const
    {
        // The line is fetched twice: the first call, with null buffers, gives the length, and the
        // second fills the characters and their fonts. At a KilnerObject character the font slot
        // holds the object's id instead of a font. Form controls are such objects too, so the ids
        // are not limited to pictures from img tags.
        QVector<int> ids;
        for (int line = 0; line < model.LineCount(wnd); ++line) {
            const int count =
                const_cast<ZKilnerDocumentModel&>(model).KilnerGetLineText(wnd, line, nullptr, nullptr);
            std::vector<char> text(std::size_t(count) + 1);
            std::vector<std::uint16_t> fonts(std::size_t(count) + 1);
            const_cast<ZKilnerDocumentModel&>(model).KilnerGetLineText(wnd, line, text.data(), fonts.data());
            for (int i = 0; i < count; ++i)
                if (text[std::size_t(i)] == char(KilnerObject))
                    ids.append(fonts[std::size_t(i)]);
        }
        return ids;
    }

    // The field type and data of the font of the first character of `text`.
    int FieldOfText(const QString& text, QString* data)
    {
        // The result is -1 when the text is nowhere in the window, which keeps that case apart
        // from 0, the type of a plain font. `data` is left unchanged then.
        const ZKilnerFontTable::Font* font = FontOfText(text);
        if (!font)
            return -1;
        *data = font->fieldData;
        return font->fieldType;
    }

    // Searches line by line and answers for the first match, so the text must lie within one line
    // and be distinct from anything earlier in the document. Null means it was not found.
    const ZKilnerFontTable::Font* FontOfText(const QString& text)
    {
        for (int line = 0; line < model.LineCount(wnd); ++line) {
            const QByteArray chars = model.LineTextOf(wnd, line);
            const int at = chars.indexOf(text.toLatin1());
            if (at < 0)
                continue;
            // The call fills characters and fonts with matching indexes, so the offset `at` found
            // in the text also picks the font. The characters fetched here are not used again.
            std::vector<char> buffer(std::size_t(chars.size()) + 1);
            std::vector<std::uint16_t> fonts(std::size_t(chars.size()) + 1);
            model.KilnerGetLineText(wnd, line, buffer.data(), fonts.data());
            return model.Fonts(wnd)->At(fonts[std::size_t(at)]);
        }
        return nullptr;
    }

    // `index` counts the objects in text order, starting at 0, and is not a picture id. An index
    // past the last object gives null, so tests check the pointer before they use it.
    const ZKilnerPictureStore::Picture* PictureAt(int index)
    {
        const QVector<int> ids = PicturesInText();
        return index < ids.size() ? model.Pictures(wnd)->PictureById(ids[index]) : nullptr;
    }

    // QTemporaryDir removes the folder and its files when the fixture is destroyed, so no test
    // sees the pictures of another.
    QTemporaryDir folder;
    KilnerWnd wnd = 0;
};

// Each character carries six bits, and a byte is given out once eight are complete. In "QUI=" the
// values 16, 20 and 8 make 65 and 66, which is "AB", and the two bits left over are dropped. A
// single "Q" has six bits and so gives no byte.
TEST(TeskPictureDecoding, Base64IsDecodedGroupByGroupSkippingForeignCharacters)
{
    const Base64Case cases[] = {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QUJDRA==", "ABCD"},
        // A last group without its padding gives the bytes it holds.
        {"QUJDRA", "ABCD"},
        {"QUJDREU", "ABCDE"},
        // Line breaks and blanks inside the text, and characters outside
        // the alphabet, are skipped.
        {"QU\r\nJ D", "ABC"},
        {"Q!U*J%D", "ABC"},
        // Decoding stops at the padding: nothing after it is read.
        {"QQ==QUJD", "A"},
        {"", ""},
        {"!!!!", ""},
        {"Q", ""},
    };
    for (const Base64Case& c : cases) {
        // The starting value 99 matches no expected length, so a decoder that left the count unset
        // for empty input would be noticed.
        std::size_t count = 99;
        unsigned char* bytes =
            TeskPictureElements::DecodeBase64(nullptr, c.text, std::strlen(c.text), &count);
        // Text without any usable character still gives a block, with a count of 0; null is not
        // the answer for empty input.
        ASSERT_NE(bytes, nullptr) << c.text;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes), int(count)), c.bytes) << c.text;
        // The decoded bytes are followed by a zero that is not part of the count, so the block
        // holds at least count + 1 bytes.
        EXPECT_EQ(bytes[count], 0) << c.text;
        // The block belongs to the caller and is released with MemFree.
        TeskMemory::MemFree(bytes);
    }
}

TEST(TeskPictureDecoding, ADecodedBlockNeverReadsPastTheText)
{
    // Three characters at the end of a longer buffer: only they are read.
    const char buffer[] = "QUJDREVGSA==";
    // The length 3 covers "QUJ", with the values 16, 20 and 9, which complete the bytes 65 and 66.
    // Reading the next character, "D", would complete a third byte and give "ABC".
    std::size_t count = 0;
    unsigned char* bytes = TeskPictureElements::DecodeBase64(nullptr, buffer, 3, &count);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(bytes), int(count)), QByteArray("AB"));
    TeskMemory::MemFree(bytes);
}

// The rows fix four rules: letter case does not matter, a dot in a folder name is no extension,
// the query after "?" is cut off before the search, and the last extension decides even when an
// earlier one is known. "a.png.txt" is therefore TypeOther, not a PNG.
TEST(TeskPictureDecoding, ThePictureTypeIsThatOfTheLastExtension)
{
    const struct
    {
        const char* name;
        int type;
    } cases[] = {
        {"a.bmp", TeskPictureElements::TypeBmp},
        {"a.bmp.gif", TeskPictureElements::TypeGif},
        {"pics/A.PNG", TeskPictureElements::TypePng},
        {"a.jpeg", TeskPictureElements::TypeJpeg},
        {"a.jpg", TeskPictureElements::TypeJpeg},
        {"a.tif", TeskPictureElements::TypeTiff},
        {"a.wmf", TeskPictureElements::TypeWmf},
        {"a.png.txt", TeskPictureElements::TypeOther},
        {"gif.d/a", TeskPictureElements::TypeOther},
        {"http://h/a.gif?v=b.bmp", TeskPictureElements::TypeGif},
        {"noextension", TeskPictureElements::TypeOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TeskPictureElements::PictureTypeOf(c.name), c.type) << c.name;
}

TEST_F(TeskPictures, ARelativeSourceIsReadFromTheDocumentsFolder)
{
    WriteTestPicture(Path("img/a.png"), "PNG");
    ASSERT_EQ(ReadPage("<p>before<img src=\"img/a.png\">after</p>"), 1);

    // The model records its calls by name, so the test can tell which import was chosen and how
    // often, apart from what ended up in the text.
    const auto imports = CallsOf("KilnerInsertPngFile");
    ASSERT_EQ(imports.size(), 1);
    // The import gets the full path, built from the page's folder and the relative source.
    EXPECT_EQ(imports[0].text, QFile::encodeName(Path("img/a.png")));
    const ZKilnerPictureStore::Picture* picture = PictureAt(0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->image.size(), QSize(12, 8));
    // The picture keeps the source as the page gave it.
    EXPECT_EQ(picture->name, QByteArray("img/a.png"));
    EXPECT_EQ(picture->background, TeskPictureElements::PictureBackground);
    EXPECT_EQ(DocumentText(wnd).trimmed(), QStringLiteral("before#after"));
}

// An image field of a form is its picture, a link whose map kind names the
// field (its index + 2), which a click on the picture submits.
TEST_F(TeskPictures, AnImageFieldIsItsPictureMarkedWithTheField)
{
    WriteTestPicture(Path("go.png"), "PNG");
    // The attribute values have no quotes here, so the reader has to accept bare values as well.
    ASSERT_EQ(ReadPage("<form action=x><input type=text name=a><input type=image src=go.png name=go></form>"), 1);
    // The text field's control, then the image field's picture.
    const ZKilnerPictureStore::Picture* picture = PictureAt(1);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->image.size(), QSize(12, 8));
    // The image field is the form's second field, so its index is 1. That index is added to the
    // base kind.
    EXPECT_EQ(picture->mapKind, 1 + TeskPictureElements::ImageFieldMapKind);
    // Just this bit is tested. A picture with ismap has the same bit set, as the map test shows
    // with 128 | 0x4000.
    EXPECT_TRUE(picture->flags & 0x4000);
}

// The body's background picture is loaded as the page's background and its
// file kept for the writer, which writes it back on the body.
TEST_F(TeskPictures, TheBodysBackgroundPictureBecomesThePagesAndIsWrittenBack)
{
    WriteTestPicture(Path("paper.png"), "PNG");
    ASSERT_EQ(ReadPage("<body background=\"paper.png\"><p>text</p></body>"), 1);
    // A positive id means that the page has a background picture; the second half of the test
    // expects 0 or less for a page without one.
    const int background = model.KilnerGetBkPictureId(wnd);
    ASSERT_GT(background, 0);
    ASSERT_NE(model.Pictures(wnd)->PictureById(background), nullptr);
    EXPECT_EQ(model.Pictures(wnd)->PictureById(background)->image.size(), QSize(12, 8));
    // The context keeps the source as the page gave it, not the full path it was loaded from, so
    // writing gives back the same relative name.
    EXPECT_STREQ(TeskLibrary::Instance().GetContext(wnd)->bkPictureFile, "paper.png");
    std::uintptr_t block = 0;
    int size = 0;
    char name[TeskNameSize] = {};
    ASSERT_EQ(TeskWrite(wnd, 1, name, &block, &size, 0), 1);
    // The bytes are copied into the QByteArray while the block is locked. The block is the
    // caller's to free, and `html` stays valid afterwards.
    const QByteArray html(static_cast<const char*>(TeskGlobalMemory::Lock(block)), size);
    TeskGlobalMemory::Unlock(block);
    TeskGlobalMemory::Free(block);
    EXPECT_TRUE(html.contains("background=\"paper.png\"")) << html.constData();

    // A picture that cannot be had leaves the page without one.
    ASSERT_EQ(TeskClearWindow(wnd), 1);
    ASSERT_EQ(ReadPage("<body background=\"missing.png\"><p>text</p></body>"), 1);
    EXPECT_LE(model.KilnerGetBkPictureId(wnd), 0);
    // The empty name also shows that "paper.png" from the first page is gone; the writer would
    // otherwise have a background to put on this page.
    EXPECT_STREQ(TeskLibrary::Instance().GetContext(wnd)->bkPictureFile, "");
}

TEST_F(TeskPictures, FileAddressesAndRootedPathsNameTheFileItself)
{
    WriteTestPicture(Path("pics/b.png"), "PNG");
    const QByteArray path = QFile::encodeName(Path("pics/b.png"));
    ASSERT_TRUE(path.startsWith('/'));
    // %70 is the letter p, so the escaped spelling names the same folder once it is decoded.
    const QByteArray escaped = QByteArray(path).replace("/pics/", "/%70ics/");
    // The sources cover an address with an empty host, one with no host part, a bare rooted path,
    // an escaped path, and the local host written in mixed case.
    for (const QByteArray& source :
         {"file://" + path, "file:" + path, path, "file://" + escaped, "file://LocalHost" + path}) {
        model.ClearCalls();
        // The page lies in "other", away from "pics", so a source wrongly taken as relative to the
        // page's folder would not give the expected path.
        ASSERT_EQ(ReadPage("<img src=\"" + source + "\">", "other/page.htm"), 1) << source.constData();
        const auto imports = CallsOf("KilnerInsertPngFile");
        ASSERT_EQ(imports.size(), 1) << source.constData();
        EXPECT_EQ(imports[0].text, path) << source.constData();
    }
}

TEST_F(TeskPictures, ADriveAfterThreeSlashesLosesTheSlashes)
{
    // The host knows the picture: its answer is the type, nothing is looked for.
    ZKilnerDocumentModel::WindowOptions options;
    options.hostCallback = &PictureTypeHost;
    // This window replaces the one made in SetUp, because the callback is handed over among the
    // options when the window is created.
    wnd = NewWindow(options);
    ASSERT_EQ(TeskInitialize(wnd, 0), 1);
    // The answer must be set before the page is read, since the host is asked during the read.
    HostPictureType = TeskPictureElements::TypeGif;
    ASSERT_EQ(ReadHtml(wnd, "<img src=\"file:///C:/pics/a.gif\">"), 1);
    const auto imports = CallsOf("KilnerInsertImageFile");
    ASSERT_EQ(imports.size(), 1);
    EXPECT_EQ(imports[0].text, QByteArray("C:/pics/a.gif"));
    // The variable outlives the test, so it goes back to 0, the answer for a host that does not
    // know the picture.
    HostPictureType = 0;
}

TEST_F(TeskPictures, EachKindOfFileGoesThroughItsImport)
{
    const struct
    {
        const char* name;
        const char* format;
        const char* import;
    } kinds[] = {
        {"k.bmp", "BMP", "KilnerInsertBmpFile"},
        {"k.png", "PNG", "KilnerInsertPngFile"},
        {"k.jpg", "JPEG", "KilnerInsertImageFile"},
        {"k.tif", "TIFF", "KilnerInsertTiffFile"},
        // A name without a known extension is read by its content.
        {"k.picture", "PNG", "KilnerInsertImageFile"},
    };
    for (const auto& kind : kinds) {
        // Which formats can be written depends on the Qt plugins installed, and a kind that cannot
        // be written is skipped. The list has lower-case names, hence toLower.
        if (!QImageWriter::supportedImageFormats().contains(QByteArray(kind.format).toLower()))
            continue;
        WriteTestPicture(Path(kind.name), kind.format);
        model.ClearCalls();
        ASSERT_EQ(ReadPage("<img src=\"" + QByteArray(kind.name) + "\" alt=\"none\">"), 1) << kind.name;
        EXPECT_EQ(CallsOf(kind.import).size(), 1) << kind.name;
        // A TIFF picture shows only where Qt reads TIFF.
        const bool shown = QByteArray(kind.format) != "TIFF" || model.KilnerTiffAvailable(wnd);
        // The TIFF import is called even where TIFF cannot be read. The picture is then absent and
        // the alternative text "none" stands in its place, so the two checks are opposites of each
        // other.
        EXPECT_EQ(PicturesInText().size(), shown ? 1 : 0) << kind.name;
        EXPECT_EQ(DocumentText(wnd).contains(QStringLiteral("none")), !shown) << kind.name;
    }
}

TEST_F(TeskPictures, TheLastExtensionChoosesTheImport)
{
    // The name holds ".bmp" but is a PNG picture.
    WriteTestPicture(Path("a.bmp.png"), "PNG");
    // A search for ".bmp" anywhere in the name would pick the wrong import here.
    ASSERT_EQ(ReadPage("<img src=\"a.bmp.png\">"), 1);
    EXPECT_EQ(CallsOf("KilnerInsertBmpFile").size(), 0);
    EXPECT_EQ(CallsOf("KilnerInsertPngFile").size(), 1);
    EXPECT_EQ(PicturesInText().size(), 1);
}

TEST_F(TeskPictures, SizesArePixelsOrPercentages)
{
    WriteTestPicture(Path("a.png"), "PNG");
    // The three pictures cover a percentage beside pixels, a width without a height, and a style
    // that competes with an attribute.
    ASSERT_EQ(ReadPage("<img src=\"a.png\" width=\"50%\" height=\"30\">"
                       "<img src=\"a.png\" width=\"120\">"
                       "<img src=\"a.png\" style=\"width: 40px; height: 20px\" width=\"7\">"),
              1);
    const QVector<int> ids = PicturesInText();
    ASSERT_EQ(ids.size(), 3);
    const ZKilnerPictureStore& store = *model.Pictures(wnd);

    const ZKilnerPictureStore::Picture* relative = store.PictureById(ids[0]);
    EXPECT_EQ(relative->widthPercent, 50);
    // With a percentage the pixel width stays at -1, so the two ways of giving a width do not mix.
    EXPECT_EQ(relative->width, -1);
    EXPECT_EQ(relative->height, 30);
    EXPECT_EQ(store.PictureById(ids[1])->width, 120);
    // The style's 40 by 20 wins over the attribute width="7".
    EXPECT_EQ(store.ShownSize(ids[2]), QSize(40, 20));

    // The given sizes are kept as tag data: a percentage as minus its value.
    const int index =
        TeskWindowState::FindTagRecord(Context(wnd), TeskPictureElements::SizeRecord, ids[0], 0);
    // A negative index means that no record was found. In the record the sign tells the units
    // apart: "50%" is kept as -50 and 30 pixels as 30.
    ASSERT_GE(index, 0);
    EXPECT_EQ(TeskWindowState::TagRecord(Context(wnd), index)->value1, -50);
    EXPECT_EQ(TeskWindowState::TagRecord(Context(wnd), index)->value2, 30);
}

TEST_F(TeskPictures, AlignmentFloatMapsAndAlternativeText)
{
    WriteTestPicture(Path("a.png"), "PNG");
    // The map is defined inside a coloured font and before the picture that uses it. One area has
    // an end tag and the other closes itself, so both forms are read in one page.
    ASSERT_EQ(ReadPage("<font color=\"#ff0000\"><map name=\"Nav\"><area shape=\"rect\" coords=\"1,2,3\" "
                       "href=\"x.htm\" alt=\"X\" target=\"main\"></area><area coords=\"5, 6, 7, 8, 9\" "
                       "href=\"y.htm\"/></map>red</font>"
                       "<img src=\"a.png\" usemap=\"#nav\" align=\"left\" alt=\"the map\">"
                       "<img src=\"a.png\" align=\"MIDDLE\" ismap>"),
              1);
    const ZKilnerPictureStore::Picture* mapped = PictureAt(0);
    const ZKilnerPictureStore::Picture* server = PictureAt(1);
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(mapped->floatSide, 1);
    EXPECT_EQ(mapped->alt, QByteArray("the map"));
    EXPECT_EQ(mapped->flags, 128);
    // The picture holds the map's id. The page wrote "#nav" and the map is called "Nav", so the
    // names are matched without regard to case.
    const ZKilnerPictureStore::ImageMap* map = model.Pictures(wnd)->MapById(mapped->map);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->areas.size(), 2);
    const ZKilnerPictureStore::Area& first = map->areas[0];
    // With "1,2,3" the fourth coordinate is missing and stays 0. In the second area the blanks are
    // skipped and the fifth number, 9, is dropped.
    EXPECT_EQ(QVector<int>({first.x1, first.y1, first.x2, first.y2}), QVector<int>({1, 2, 3, 0}));
    EXPECT_EQ(first.href, QByteArray("x.htm"));
    EXPECT_EQ(first.target, QByteArray("main"));
    const ZKilnerPictureStore::Area& second = map->areas[1];
    EXPECT_EQ(QVector<int>({second.x1, second.y1, second.x2, second.y2}), QVector<int>({5, 6, 7, 8}));
    // The end tag of an area closes nothing around the map.
    const ZKilnerFontTable::Font* red = FontOfText(QStringLiteral("red"));
    ASSERT_NE(red, nullptr);
    // The model's colours have red in the lowest byte, so "#ff0000" on the page becomes 0x0000FF.
    EXPECT_EQ(red->text, KilnerColor(0x0000FF));

    // The value 1 stands for "middle", read without regard to case. The replacement test below
    // finds 2 for "top".
    EXPECT_EQ(server->verticalAlign, 1);
    EXPECT_EQ(server->mapKind, 1);
    EXPECT_EQ(server->flags, 128 | 0x4000);
    // A map handled by the server has no list of areas here, so the picture refers to no map.
    EXPECT_EQ(server->map, 0);
}

TEST_F(TeskPictures, AMissingPictureLeavesItsAlternativeTextCarryingTheSource)
{
    WriteTestPicture(Path("a.png"), "PNG");
    QFile metafile(Path("drawing.wmf"));
    ASSERT_TRUE(metafile.open(QIODevice::WriteOnly));
    // This file exists but holds no picture, so the fallback is also checked for a source that is
    // found and yet cannot be shown.
    metafile.write(QByteArray(64, '\x01'));
    metafile.close();
    ASSERT_EQ(ReadPage("<p>one <img src=\"missing.gif\" alt=\"Lost\"> two <img src=\"missing.gif\"> three "
                       "<img src=\"drawing.wmf\" alt=\"Drawn\"></p>"),
              1);
    EXPECT_TRUE(PicturesInText().isEmpty());
    // The second picture has no alternative text and leaves nothing behind: the blanks on both
    // sides of it meet, which gives two between "two" and "three".
    EXPECT_EQ(DocumentText(wnd).trimmed(), QStringLiteral("one Lost two  three Drawn"));
    QString data;
    EXPECT_EQ(FieldOfText(QStringLiteral("Lost"), &data), TeskPictureElements::AltTextField);
    // The field data keeps the source from the page, so the address of the missing picture is not
    // lost with the picture.
    EXPECT_EQ(data, QStringLiteral("missing.gif"));
    EXPECT_EQ(FieldOfText(QStringLiteral("Drawn"), &data), TeskPictureElements::AltTextField);
    EXPECT_EQ(data, QStringLiteral("drawing.wmf"));
    // The text after an alternative text is plain again.
    EXPECT_EQ(FieldOfText(QStringLiteral("two"), &data), 0);
}

TEST_F(TeskPictures, ADataAddressIsDecodedIntoThePicture)
{
    const QByteArray png = PngBytes(QSize(5, 3));
    // The second address has only characters outside the base64 alphabet and decodes to no bytes.
    // It therefore makes no import call, and the count below stays at one.
    ASSERT_EQ(ReadHtml(wnd, "<img src=\"data:image/png;base64," + png.toBase64() +
                                "\" alt=\"inline\">"
                                "<img src=\"data:image/png;base64,@@@@!!!!\" alt=\"broken\">"),
              1);
    const auto buffers = CallsOf("KilnerInsertPictureBuffer");
    ASSERT_EQ(buffers.size(), 1);
    // The first recorded argument is the byte count, which shows that the decoded picture has the
    // length of the original PNG.
    EXPECT_EQ(buffers[0].args[0], png.size());
    const ZKilnerPictureStore::Picture* picture = PictureAt(0);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->image.size(), QSize(5, 3));
    EXPECT_EQ(picture->alt, QByteArray("inline"));
    EXPECT_EQ(DocumentText(wnd).trimmed(), QStringLiteral("#broken"));
}

TEST_F(TeskPictures, HiddenPicturesAreNeverLoaded)
{
    WriteTestPicture(Path("a.png"), "PNG");
    auto data = std::make_unique<HtmlData>();
    // ReadPicture is called directly here, so the attribute text is put where the reader would
    // leave it. The path is rooted, because no page file gives a folder.
    std::strcpy(data->attributes, QByteArray("src=\"" + QFile::encodeName(Path("a.png")) + "\"").constData());
    // The same tag in hidden text and in visible text.
    data->Group().hidden = 1;
    // A picture in hidden text is skipped, not failed, so the result is 1 as for a loaded one; the
    // call log shows the difference.
    EXPECT_EQ(TeskPictureElements::ReadPicture(Context(wnd), *data, data->Group()), 1);
    EXPECT_EQ(CallsOf("KilnerInsertPngFile").size(), 0);
    data->Group().hidden = 0;
    EXPECT_EQ(TeskPictureElements::ReadPicture(Context(wnd), *data, data->Group()), 1);
    EXPECT_EQ(CallsOf("KilnerInsertPngFile").size(), 1);
}

TEST_F(TeskPictures, ReplacingAPicturesFileKeepsItsSizeAndAttributes)
{
    WriteTestPicture(Path("a.png"), "PNG", QSize(12, 8));
    WriteTestPicture(Path("b.bmp"), "BMP", QSize(30, 30));
    // The given size differs from the sizes of both files, 12 by 8 and 30 by 30, so it is clear
    // below which one is shown.
    ASSERT_EQ(ReadPage("<img src=\"a.png\" width=\"40\" height=\"20\" align=\"top\" ismap>"), 1);
    const int id = PicturesInText().value(0);
    ASSERT_GT(id, 0);

    EXPECT_EQ(
        TeskSetPicture(wnd, id, TeskPictureElements::TypeBmp, QFile::encodeName(Path("b.bmp")).constData()),
        1);
    // The picture is looked up again under the same id, since replacing the file must not change
    // the id that the text refers to.
    const ZKilnerPictureStore::Picture* picture = model.Pictures(wnd)->PictureById(id);
    EXPECT_EQ(picture->image.size(), QSize(30, 30));
    // The new image is 30 by 30 but is still shown at the 40 by 20 the page asked for.
    EXPECT_EQ(model.Pictures(wnd)->ShownSize(id), QSize(40, 20));
    EXPECT_EQ(picture->verticalAlign, 2);
    EXPECT_EQ(picture->mapKind, 1);
    EXPECT_EQ(picture->flags, 128 | 0x4000);

    // Unknown types, missing files and unknown pictures fail.
    EXPECT_EQ(TeskSetPicture(wnd, id, 9, QFile::encodeName(Path("b.bmp")).constData()), 0);
    EXPECT_EQ(TeskSetPicture(wnd, id + 100, TeskPictureElements::TypeBmp, "b.bmp"), 0);
    EXPECT_EQ(TeskSetPicture(wnd, id, TeskPictureElements::TypePng, "nothing.png"), 0);
}

// Pictures of a page read from a local HTTP server.
class TeskPictureDownloads : public TeskReaderTest
{
protected:
    void SetUp() override
    {
        TeskReaderTest::SetUp();
        server.setProgram(QStringLiteral("python3"));
        server.setArguments({QStringLiteral(KINETRA_HTTP_TEST_SERVER)});
        server.start();
        ASSERT_TRUE(server.waitForStarted(ScaledMs(10000)));
        // The server prints its port as its first line, so the test waits for output before
        // reading it. This also means that no fixed port is needed.
        ASSERT_TRUE(server.waitForReadyRead(ScaledMs(10000)));
        // toInt gives 0 for a line that is not a number, which the next check turns into a
        // failure.
        port = server.readLine().trimmed().toInt();
        ASSERT_GT(port, 0);
        wnd = ReaderWindow();
    }

    void TearDown() override
    {
        TeskReaderTest::TearDown();
        // The window goes first, while the server is still running. Closing the server's input is
        // its signal to end; it is killed only when it does not finish within the scaled time.
        server.closeWriteChannel();
        if (!server.waitForFinished(ScaledMs(5000))) {
            server.kill();
            server.waitForFinished(ScaledMs(5000));
        }
    }

    QByteArray Url(const char* path) const { return "http://127.0.0.1:" + QByteArray::number(port) + path; }

    QProcess server;
    int port = 0;
    KilnerWnd wnd = 0;
};

TEST_F(TeskPictureDownloads, PicturesOfAnAddressAreDownloadedIntoPrivateFilesThatGo)
{
    // A page read from the server: its relative pictures are fetched beside it.
    TeskContext* context = Context(wnd);
    // The HTML itself comes from memory. This bit and the file name make the context look as if
    // the page had been read from the server, so "red.png" resolves beside "/docs/page.htm" to
    // "/docs/red.png".
    context->readState |= 1;
    std::strcpy(context->fileName, Url("/docs/page.htm").constData());
    ASSERT_EQ(ReadHtml(wnd, "<img src=\"red.png\"><img src=\"" + Url("/other/red.png") +
                                "\">"
                                "<img src=\"gone.png\" alt=\"not a picture\">"),
              1);
    const auto downloads = CallsOf("KilnerDownloadUrl");
    ASSERT_EQ(downloads.size(), 3);
    EXPECT_EQ(downloads[0].text, Url("/docs/red.png"));
    EXPECT_EQ(downloads[1].text, Url("/other/red.png"));
    EXPECT_EQ(DocumentText(wnd).trimmed(), QStringLiteral("##not a picture"));
    const ZKilnerPictureStore* store = model.Pictures(wnd);
    // The window is new, so the two pictures that loaded have the ids 1 and 2.
    for (int id : {1, 2}) {
        ASSERT_NE(store->PictureById(id), nullptr);
        EXPECT_EQ(store->PictureById(id)->image.size(), QSize(4, 3));
    }
    // Each picture had a file of its own (the text answered for gone.png
    // is no picture), and none is left behind.
    const auto imports = CallsOf("KilnerInsertPngFile");
    // There are three imports for two pictures: the file for gone.png went to the PNG import as
    // well, because the type comes from the name, and the alternative text followed when that
    // failed.
    ASSERT_EQ(imports.size(), 3);
    EXPECT_NE(imports[0].text, imports[1].text);
    for (const auto& import : imports) {
        EXPECT_TRUE(import.text.contains("tesk_pict_")) << import.text.constData();
        // The recorded name outlives the file, so the test can check after the read that the file
        // was removed.
        EXPECT_FALSE(QFile::exists(QFile::decodeName(import.text))) << import.text.constData();
    }
}
