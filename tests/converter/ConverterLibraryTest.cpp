// The converter object over converter libraries on the disk: the reference
// converter's two directions, its messages and sessions, and libraries that
// are missing or lack a function; then a script client making the object
// through the factory.
#include "ConverterError.h"
#include "ConverterFactory.h"
#include "ConverterScriptHost.h"
#include "PlimLibrary.h"
#include "PlimRefSessions.h"
#include "converter.h"
#include "support/ThreadCpuTime.h"

#include <QFile>
#include <QJSEngine>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The converter object owns the PlimLibrary it is given, so its lifetime also covers the library.
// The library is loaded while the argument is built, which is why a path that cannot be loaded
// throws out of this helper instead of failing at the first call.
std::unique_ptr<converter> OverLibrary(const QString& file, const char* codePage = "UTF-8")
{
    return std::make_unique<converter>(std::make_unique<PlimLibrary>(file),
                                       ConverterText(QTextCodec::codecForName(codePage)));
}

// The visible text of html, with the characters shown bold in brackets.
QString BoldMarked(const QString& html)
{
    // The comparison goes through a QTextDocument, so differences in tags that render alike do not
    // matter. "<p>a<b>b</b></p><p>c</p>" comes out as "a[b]|c".
    QTextDocument document;
    document.setHtml(html);
    QString shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The bar is added only once something is shown, so empty leading blocks leave no mark and
        // the text never starts with a bar.
        if (!shown.isEmpty())
            shown += '|';
        // A fragment is a run of characters sharing one format, so a bold stretch that turns
        // italic halfway shows as two bracketed pieces, not one.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            const bool bold = piece.charFormat().fontWeight() > QFont::Normal;
            shown += bold ? '[' + piece.text() + ']' : piece.text();
        }
    }
    return shown;
}

TEST(ReferenceConverterTest, RtfBecomesHtml)
{
    // The macro must expand to a string literal, because QStringLiteral accepts nothing else.
    auto object = OverLibrary(QStringLiteral(KINETRA_PLIMREF_FILE));
    const struct
    {
        const char* rtf;
        const char* html;
    } cases[] = {
        {"{\\rtf1 a\\b b\\b0\\par}", "<p>a<b>b</b></p>"},
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 x\\par}", "<p>x</p>"},
        {"{\\rtf1 {\\i it}{\\ul u\\ulnone n}\\par two\\line lines\\par}",
         "<p><i>it</i><u>u</u>n</p>\n<p>two<br/>lines</p>"},
        {"{\\rtf1 caf\\'e9 \\u8364? \\{\\}\\\\ <&>\\par}", "<p>caf&#233; &#8364; {}\\ &lt;&amp;&gt;</p>"},
        {"{\\rtf1 {\\*\\generator Someone;}kept\\par}", "<p>kept</p>"},
        {"{\\rtf1 \\uc0\\u-10179\\u-8704 end}", "<p>&#128512;end</p>"},
        {"{\\rtf1 \\b bold\\plain plain\\par}", "<p><b>bold</b>plain</p>"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.rtf);
        // The direction is read from the object's own property, as a script client would do it;
        // other tests pass the plain 2.
        const QString html = object->ConvertBuffer(QString::fromUtf8(item.rtf),
                                                   object->property("VAL_XLATE_RTF_TO_HTML").toInt());
        // The expected piece may stand anywhere, so whatever the converter writes around the
        // paragraphs stays free to change.
        EXPECT_TRUE(html.contains(QString::fromUtf8(item.html))) << html.toStdString();
    }
}

TEST(ReferenceConverterTest, DamagedRtfGivesNothingAndSaysWhy)
{
    auto object = OverLibrary(QStringLiteral(KINETRA_PLIMREF_FILE));
    const char* damaged[] = {
        "plain text",
        "{\\rtf1 a}}",
        "{\\rtf1 \\'zz}",
        "{\\rtf1 a} trailing",
    };
    for (const char* rtf : damaged) {
        SCOPED_TRACE(rtf);
        // The reset keeps a message left by the previous input from satisfying the checks below.
        object->ResetLastMessage();
        // QString compares null and empty as equal, so this accepts either form of an empty
        // result.
        EXPECT_EQ(object->ConvertBuffer(QString::fromUtf8(rtf), 2), QString(""));
        EXPECT_FALSE(object->GetLastMessage1().isEmpty());
        // The session asked for message ids when it was made.
        EXPECT_EQ(object->GetLastMessage(QString(), QString()),
                  object->property("VAL_MSG_READ_ERROR").toInt());
    }
    QByteArray deep = "{\\rtf1 ";
    // The groups are never closed either, but the message has to name the depth: the converter
    // must stop on the way down, before it could reach the end of the text.
    deep += QByteArray(100000, '{');
    EXPECT_EQ(object->ConvertBuffer(QString::fromLatin1(deep), 2), QString(""));
    EXPECT_TRUE(object->GetLastMessage1().contains(QStringLiteral("deeply")));
    // The RTF is well formed here, so the refusal can only come from 77, which is neither of the
    // two directions, and it is reported as VAL_MSG_OTHER, not as a read error.
    EXPECT_EQ(object->ConvertBuffer(QStringLiteral("{\\rtf1 x}"), 77), QString(""));
    EXPECT_EQ(object->GetLastMessage(QString(), QString()), object->property("VAL_MSG_OTHER").toInt());
}

TEST(ReferenceConverterTest, HtmlBecomesRtfAndBackWithItsFormatting)
{
    auto object = OverLibrary(QStringLiteral(KINETRA_PLIMREF_FILE));
    // The bytes E2 82 AC are the euro sign in UTF-8, which takes the round trip through an RTF
    // escape or its like, since the check is on the text and not on the form.
    const QString html = QString::fromUtf8("<p>a<b>b</b> <i>c</i> \xE2\x82\xAC</p><p>line<br>two</p>");
    const QString rtf = object->ConvertBuffer(html, 1);
    ASSERT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1"))) << rtf.toStdString();
    const QString back = object->ConvertBuffer(rtf, 2);
    // E2 80 A8 is U+2028, the character QTextDocument uses for a line break inside a block. It
    // shows that the br stayed a line break and did not become a second paragraph, which would
    // show as a bar.
    EXPECT_EQ(BoldMarked(back), QString::fromUtf8("a[b] c \xE2\x82\xAC|line\xE2\x80\xA8two"));
    // BoldMarked shows nothing of italics, so they are looked for in the HTML itself.
    EXPECT_TRUE(back.contains(QStringLiteral("<i>c</i>")));
}

// A document one byte past the reference converter's bound is refused with
// a message, in a buffer or a file, before it is read.
TEST(ReferenceConverterTest, DocumentsPastTheBoundAreRefused)
{
    auto object = OverLibrary(QStringLiteral(KINETRA_PLIMREF_FILE));
    QByteArray rtf = "{\\rtf1 x\\par}";
    // The padding brings the total to exactly kMaxInputBytes + 1. Line feeds carry no text in RTF,
    // and being ASCII they stay one byte each through QString and UTF-8, so the size that reaches
    // the converter is the size counted here.
    rtf += QByteArray(PlimRefSessions::kMaxInputBytes + 1 - rtf.size(), '\n');
    EXPECT_EQ(object->ConvertBuffer(QString::fromLatin1(rtf), 2), QString(""));
    EXPECT_EQ(object->GetLastMessage(QString(), QString()), object->property("VAL_MSG_READ_ERROR").toInt());
    EXPECT_TRUE(object->GetLastMessage1().contains(QStringLiteral("larger")))
        << object->GetLastMessage1().toStdString();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("long.rtf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rtf);
    // Closing flushes the file; without it the converter could see fewer bytes than the bound.
    file.close();
    EXPECT_EQ(object->ConvertFile(file.fileName(), folder.filePath(QStringLiteral("out.htm")), 2), 0);
    EXPECT_TRUE(object->GetLastMessage1().contains(QStringLiteral("larger")));
    // A refused conversion must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("out.htm"))));
}

// HTML to RTF reads the document once, whatever it nests: four times the
// nesting takes about four times as long (sixteen, were every level to
// look at the levels around it).
TEST(ReferenceConverterTest, HtmlToRtfCostsInProportionToTheNesting)
{
    auto object = OverLibrary(QStringLiteral(KINETRA_PLIMREF_FILE));
    const auto work = [&](int levels) {
        // The HTML is built before the timed part, so that only the conversion and the check of
        // its result are measured.
        const QString html = QStringLiteral("<div><b>").repeated(levels) + QStringLiteral("deep") +
                             QStringLiteral("</b></div>").repeated(levels);
        return LeastThreadCpuSeconds([&] {
            const QString rtf = object->ConvertBuffer(html, 1);
            // However many b elements surround the text, the bold control word has to stand
            // directly before it. Only the first 200 characters are printed on failure, as the
            // whole RTF may be very long.
            EXPECT_TRUE(rtf.contains(QStringLiteral("\\b deep"))) << rtf.left(200).toStdString();
        });
    };
    const double small = work(1000);
    const double large = work(4000);
    // The factor 8 lies between the 4 of linear cost and the 16 of quadratic cost, and the 0.05 s
    // absorbs noise when the small run is very short. With 0.01 s for 1000 levels the limit is
    // 0.13 s: linear cost gives 0.04 and passes, quadratic gives 0.16 and fails.
    EXPECT_LT(large, 8 * small + 0.05) << small << " s for 1000 levels, " << large << " s for 4000";
}

TEST(ReferenceConverterTest, FilesConvertAndAMissingFileIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString in = folder.filePath(QStringLiteral("in.rtf"));
    const QString out = folder.filePath(QStringLiteral("out.html"));
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1 file\\par}");
    // The input is closed before the conversion so that its bytes are on the disk when the library
    // opens it by name.
    file.close();

    auto object = OverLibrary(QStringLiteral(KINETRA_PLIMREF_FILE));
    EXPECT_EQ(object->ConvertFile(in, out, 2), 1);
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<p>file</p>"));

    // The output path is the one already written above, so the 0 can only be due to the missing
    // input.
    EXPECT_EQ(object->ConvertFile(folder.filePath(QStringLiteral("none.rtf")), out, 2), 0);
    EXPECT_EQ(object->GetLastMessage(QString(), QString()),
              object->property("VAL_MSG_FILE_NOT_FOUND").toInt());
    EXPECT_TRUE(object->GetLastMessage1().contains(QStringLiteral("none.rtf")));
    // The only document converted had no picture, so index 0 is already past the end and has to
    // give an empty name.
    EXPECT_EQ(object->GetPictCount(), 0);
    EXPECT_EQ(object->GetPictName(0), QString(""));
}

TEST(ReferenceConverterTest, SessionsAreApartAndEndedSessionsRefuseSettings)
{
    auto first = OverLibrary(QStringLiteral(KINETRA_PLIMREF_FILE));
    auto second = OverLibrary(QStringLiteral(KINETRA_PLIMREF_FILE));
    EXPECT_NE(first->Session(), second->Session());
    // Only the first object fails a conversion; the second one's empty message then shows that
    // messages are kept per session.
    EXPECT_EQ(first->ConvertBuffer(QStringLiteral("not rtf"), 2), QString(""));
    EXPECT_FALSE(first->GetLastMessage1().isEmpty());
    EXPECT_TRUE(second->GetLastMessage1().isEmpty());

    EXPECT_EQ(second->SetPaperOrient(1), 1);
    second->EndSession();
    // Setters do not open a session: this one goes out with session 0, which the library refuses
    // with 0. The same call returned 1 while the session was open.
    EXPECT_EQ(second->SetPaperOrient(1), 0);
    // Without carriage returns and line feeds, the HTML is one line.
    EXPECT_EQ(second->SetFlags(-1, second->property("VAL_PLIMFLAG_NO_CRLF").toInt()), 1);
    EXPECT_FALSE(second->ConvertBuffer(QStringLiteral("{\\rtf1 a\\par b\\par}"), 2).contains('\n'));
}

TEST(ConverterLibraryTest, MissingLibrariesAndFunctionsFailTheCall)
{
    EXPECT_THROW(OverLibrary(QStringLiteral("/nonexistent/libnothing.so")), ConverterError);

    // The partial library still has what creation calls, PlimNewSession and PlimSetFlags, so the
    // object can be made and a lacking function shows only when its method is called.
    auto partial = OverLibrary(QStringLiteral(KINETRA_PLIM_PARTIAL_FILE));
    EXPECT_EQ(partial->Session(), 5);
    try {
        partial->GetPictCount();
        FAIL() << "a missing function must fail the call";
    } catch (const ConverterError& error) {
        // The message must name the function, since that is what tells a user which library does
        // not fit.
        EXPECT_NE(std::string(error.what()).find("PlimGetPictCount"), std::string::npos);
    }
    // A lacking function throws, unlike a failed conversion, which returns an empty string.
    EXPECT_THROW(partial->ConvertBuffer(QStringLiteral("x"), 2), ConverterError);
}

// Scripts reach the factory through a global named host. The library and code page come from
// environment variables, which belong to the whole process, so the fixture sets them before a test
// and clears them after it, lest one test's choice leak into the next.
class ConverterScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("TARNEL_PLIM_LIBRARY", KINETRA_PLIMREF_FILE);
        qunsetenv("TARNEL_CODE_PAGE");
        host = new ConverterScriptHost(&engine);
        engine.globalObject().setProperty(QStringLiteral("host"), engine.newQObject(host));
    }

    void TearDown() override
    {
        qunsetenv("TARNEL_PLIM_LIBRARY");
        qunsetenv("TARNEL_CODE_PAGE");
    }

    QJSEngine engine;
    ConverterScriptHost* host = nullptr;
};

TEST_F(ConverterScriptTest, AScriptConvertsRtfThroughTheFactory)
{
    // The backslashes pass two parsers: four in the C++ literal become two in the script and one
    // in the RTF. The result of evaluate is the value of the last statement, here the converted
    // HTML.
    const QJSValue result = engine.evaluate(
        QStringLiteral("var c = host.CreateObject('Tarnel.converter');"
                       "c.ConvertBuffer('{\\\\rtf1 a\\\\b b\\\\b0\\\\par}', c.VAL_XLATE_RTF_TO_HTML);"));
    ASSERT_FALSE(result.isError()) << result.toString().toStdString();
    EXPECT_EQ(BoldMarked(result.toString()), QStringLiteral("a[b]"));

    // The variable c lives on in the engine's global object from the script above, so one script
    // can compare its messages with those of d after only d has failed.
    const QJSValue sessions = engine.evaluate(
        QStringLiteral("var d = host.CreateObject('Tarnel.converter');"
                       "d.ConvertBuffer('no rtf', 2);"
                       "[c.GetLastMessage1() === '', d.GetLastMessage1() !== '', c.VAL_MSG_OTHER]"));
    ASSERT_FALSE(sessions.isError()) << sessions.toString().toStdString();
    EXPECT_TRUE(sessions.property(0).toBool());
    EXPECT_TRUE(sessions.property(1).toBool());
    EXPECT_EQ(sessions.property(2).toInt(), 99);
}

TEST_F(ConverterScriptTest, FailuresReachTheScriptAsErrors)
{
    const QJSValue unknown = engine.evaluate(QStringLiteral("host.CreateObject('Other.thing')"));
    EXPECT_TRUE(unknown.isError());
    EXPECT_TRUE(unknown.toString().contains(QStringLiteral("Other.thing")));

    // The variable is set after the host was made and still takes effect, because it is read when
    // an object is created.
    qputenv("TARNEL_CODE_PAGE", "no-such-page");
    EXPECT_TRUE(engine.evaluate(QStringLiteral("host.CreateObject('Tarnel.converter')")).isError());
    // A code page whose characters hold zero bytes cannot carry 8-bit strings.
    for (const char* page : {"UTF-16LE", "UTF-16", "UTF-32BE"}) {
        qputenv("TARNEL_CODE_PAGE", page);
        const QJSValue refused = engine.evaluate(QStringLiteral("host.CreateObject('Tarnel.converter')"));
        EXPECT_TRUE(refused.isError()) << page;
        EXPECT_TRUE(refused.toString().contains(QStringLiteral("8-bit"))) << refused.toString().toStdString();
    }
    // The refused code page has to go first, or the next creation would fail for it and never
    // reach the partial library.
    qunsetenv("TARNEL_CODE_PAGE");

    qputenv("TARNEL_PLIM_LIBRARY", KINETRA_PLIM_PARTIAL_FILE);
    // The script catches the error itself, so evaluate returns the text in said and not an error
    // object. That proves the failure arrives as an ordinary exception a script can handle.
    const QJSValue caught =
        engine.evaluate(QStringLiteral("var p = host.CreateObject('Tarnel.converter');"
                                       "var said = '';"
                                       "try { p.GetPictCount(); } catch (e) { said = String(e); }"
                                       "said"));
    ASSERT_FALSE(caught.isError()) << caught.toString().toStdString();
    EXPECT_TRUE(caught.toString().contains(QStringLiteral("PlimGetPictCount")));
}

// ConverterCreate reports failure by returning null and leaving a text in ConverterLastError;
// after a success that text is empty. What it returns goes back through ConverterRelease.
TEST(ConverterFactoryTest, MakesOnlyItsOwnClass)
{
    qputenv("TARNEL_PLIM_LIBRARY", KINETRA_PLIMREF_FILE);
    QObject* made = ConverterCreate("Tarnel.converter");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(ConverterLastError(), "");
    EXPECT_NE(qobject_cast<converter*>(made), nullptr);
    ConverterRelease(made);
    // The class name is compared with regard to case, so this spelling names no class.
    EXPECT_EQ(ConverterCreate("tarnel.Converter"), nullptr);
    EXPECT_EQ(ConverterCreate(nullptr), nullptr);
    qputenv("TARNEL_PLIM_LIBRARY", "/nonexistent/libnothing.so");
    EXPECT_EQ(ConverterCreate("Tarnel.converter"), nullptr);
    EXPECT_NE(std::string(ConverterLastError()), "");
    qunsetenv("TARNEL_PLIM_LIBRARY");
    // Unset, the reference converter beside the wrapper serves.
    made = ConverterCreate("Tarnel.converter");
    EXPECT_NE(made, nullptr) << ConverterLastError();
    ConverterRelease(made);
}

} // namespace
