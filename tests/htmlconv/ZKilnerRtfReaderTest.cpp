/*
 * Loads RTF files into a fresh document model and checks the resulting text, fonts, colours and
 * paragraph options. Most input comes from fixture files, and one test writes its own file with
 * 300 fonts. The helpers turn a loaded window back into plain bytes, words or the font id at a
 * given text, which the tests then compare or look up. A window has to be created before a read,
 * and a read replaces what the window held.
 */
#include "ZKilnerDocumentModel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// The path is encoded for the file system because the reader takes a plain char pointer. Callers
// use constData() within the same full expression, which keeps the temporary array alive for the
// call.
QByteArray RtfFixture(const char* name)
{
    return QFile::encodeName(QStringLiteral(KINETRA_FIXTURES_DIR "/htmlconv/rtf/") + QLatin1String(name));
}

// Line endings stay in the result, as LineTextOf returns each line with its ending character.
QByteArray DocumentText(ZKilnerDocumentModel& model, KilnerWnd wnd)
{
    QByteArray text;
    for (int line = 0; line < model.LineCount(wnd); ++line)
        text += model.LineTextOf(wnd, line);
    return text;
}

// Words of two letters or more, in order.
QStringList Words(const QString& text)
{
    QStringList words;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(text);
    while (it.hasNext())
        words.append(it.next().captured());
    return words;
}

// Gives the font id at the first character of the first match, or -1 when there is none. The
// needle must lie within one line, since lines are searched separately.
int FontOfText(ZKilnerDocumentModel& model, KilnerWnd wnd, const QByteArray& needle)
{
    for (int line = 0; line < model.LineCount(wnd); ++line) {
        const int at = model.LineTextOf(wnd, line).indexOf(needle);
        if (at >= 0) {
            // The array has one slot for each character of the line and one to spare; a null text
            // pointer asks for the font ids alone.
            std::vector<std::uint16_t> fonts(size_t(model.LineTextOf(wnd, line).size()) + 1);
            model.KilnerGetLineText(wnd, line, nullptr, fonts.data());
            return fonts[size_t(at)];
        }
    }
    return -1;
}

TEST(ZKilnerRtfReader, TheFixturesShowTheTextUnrtfShows)
{
    // The external unrtf program serves as the reference, so without it there is nothing to
    // compare with and the test is skipped.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    for (const char* name : {"headings.rtf", "lists.rtf", "rule.rtf"}) {
        ZKilnerDocumentModel model;
        const KilnerWnd wnd = model.CreateEditorWindow();
        ASSERT_EQ(1, model.KilnerReadRtfFile(wnd, RtfFixture(name).constData())) << name;
        QProcess process;
        process.start(unrtf, {QStringLiteral("--text"), QFile::decodeName(RtfFixture(name))});
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString oracle = QString::fromLatin1(process.readAllStandardOutput());
        // The reference output starts with a preamble closed by a row of 17 dashes; the body is
        // taken from just after it.
        const QString body = oracle.mid(oracle.indexOf(QStringLiteral("-----------------")) + 17);
        // Comparing words leaves out bullets, digits, spacing and line breaks, which the two
        // programs may lay out differently.
        EXPECT_EQ(Words(body), Words(QString::fromLatin1(DocumentText(model, wnd)))) << name;
    }
}

TEST(ZKilnerRtfReader, CharactersFontsAndParagraphsAreRead)
{
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = model.CreateEditorWindow();
    ASSERT_EQ(1, model.KilnerReadRtfFile(wnd, RtfFixture("headings.rtf").constData()));
    EXPECT_EQ("Big Title\x15", model.LineTextOf(wnd, 0));
    const QByteArray body = model.LineTextOf(wnd, 3);
    EXPECT_TRUE(body.contains("caf\xe9")) << body.constData();
    // The euro sign is kept as a wide character; its fallback is dropped.
    EXPECT_TRUE(body.contains("\x01uro")) << body.constData();
    // The byte text shows only the placeholder \x01, so the euro's real code has to be checked in
    // the wide form of the line.
    EXPECT_TRUE(model.LineUnicode(wnd, 3).contains(quint16(0x20AC)));
    EXPECT_FALSE(DocumentText(model, wnd).contains("Not shown"));

    int points = 0;
    int style = 0;
    char typeface[32] = {};
    model.KilnerGetFontInfo(wnd, FontOfText(model, wnd, "Big"), typeface, &points, &style);
    EXPECT_EQ(28, points);
    EXPECT_EQ(2, style & 2);
    EXPECT_STREQ("Times New Roman", typeface);
    model.KilnerGetFontInfo(wnd, FontOfText(model, wnd, "italic"), nullptr, nullptr, &style);
    EXPECT_EQ(4, style & 4);
    KilnerColor red = 0;
    model.KilnerGetFontColors(wnd, FontOfText(model, wnd, "red"), &red, nullptr);
    // Red sits in the low byte of a colour, hence 0x0000FF and not 0xFF0000.
    EXPECT_EQ(0x0000FFu, red);
    // Loading fills the document, yet must not count as an edit by the user.
    EXPECT_FALSE(model.IsModified(wnd));
}

TEST(ZKilnerRtfReader, ListAndBorderParagraphsCarryTheirOptions)
{
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = model.CreateEditorWindow();
    ASSERT_EQ(1, model.KilnerReadRtfFile(wnd, RtfFixture("lists.rtf").constData()));
    ASSERT_EQ("Apple\x15", model.LineTextOf(wnd, 0));
    KilnerParaAttributes a;
    ASSERT_EQ(1, model.KilnerGetParaAttribs(wnd, 0, &a));
    EXPECT_EQ(720, a.leftIndent);
    // A negative first indent makes a hanging one: the first line starts at 720 - 360 = 360 and
    // the rest at 720.
    EXPECT_EQ(-360, a.firstIndent);
    EXPECT_TRUE(a.paraOptions & 0x8);
    // A bulleted list has no numbering; a numbered one has.
    EXPECT_EQ(0, model.KilnerGetParaNumbering(wnd, 0, 0, 0, nullptr, 0, nullptr, 0));
    // The start value -1 is no expected style, so the 0 checked below must have been written by
    // the call.
    int style = -1;
    EXPECT_EQ(1, model.KilnerGetParaNumbering(wnd, 0, 2, 0, nullptr, 0, &style, 0));
    EXPECT_EQ(0, style);
    EXPECT_EQ(1, model.KilnerGetParaNumbering(wnd, 0, 3, 0, nullptr, 0, &style, 0));
    EXPECT_EQ(3, style); // upper-case roman
    ASSERT_EQ(1, model.KilnerGetParaAttribs(wnd, 4, &a));
    EXPECT_FALSE(a.paraOptions & 0x8);

    // The second file is read into the same window, and line numbers count from its own start
    // because the list text is gone.
    ASSERT_EQ(1, model.KilnerReadRtfFile(wnd, RtfFixture("rule.rtf").constData()));
    ASSERT_EQ("\x15", model.LineTextOf(wnd, 1));
    ASSERT_EQ(1, model.KilnerGetParaAttribs(wnd, 1, &a));
    EXPECT_EQ(0x20, a.paraOptions & 0x20);
    ASSERT_EQ(1, model.KilnerGetParaAttribs(wnd, 2, &a));
    EXPECT_EQ(0x10000, a.paraOptions & 0x10000);
}

TEST(ZKilnerRtfReader, EmptyTruncatedAndMissingFilesAreRefused)
{
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = model.CreateEditorWindow();
    model.KilnerAppendText(wnd, "old text\x15", 0, 0, 0, 0, 0, 0, 0);
    // A refused read is not without effect: the old text is dropped and one empty line remains.
    EXPECT_EQ(0, model.KilnerReadRtfFile(wnd, RtfFixture("empty.rtf").constData()));
    EXPECT_EQ(1, model.LineCount(wnd));
    EXPECT_TRUE(model.LineTextOf(wnd, 0).isEmpty());
    EXPECT_EQ(0, model.KilnerReadRtfFile(wnd, RtfFixture("no-such-file.rtf").constData()));
    EXPECT_EQ(0, model.KilnerReadRtfFile(wnd, nullptr));
    // A file cut short gives what it held before the cut, and says it failed.
    EXPECT_EQ(0, model.KilnerReadRtfFile(wnd, RtfFixture("truncated.rtf").constData()));
    EXPECT_EQ("First paragraph\x15", model.LineTextOf(wnd, 0));
    // The second line has no \x15 because the cut came before its paragraph ended.
    EXPECT_EQ("Cut in the mid", model.LineTextOf(wnd, 1));
}

TEST(ZKilnerRtfReader, MoreThan256FontsKeepTheirOwnIds)
{
    // Builds a font table of 300 faces and then one word in each: for 7 the pieces are {\f7
    // Face7;} and {\f7 w7}. The blank ends the control word, so the text after it is kept as text.
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < 300; ++i)
        rtf += "{\\f" + QByteArray::number(i) + " Face" + QByteArray::number(i) + ";}";
    rtf += "}";
    for (int i = 0; i < 300; ++i)
        rtf += "{\\f" + QByteArray::number(i) + " w" + QByteArray::number(i) + "}";
    rtf += "\\par}";
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("fonts.rtf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rtf);
    // Closing flushes the written bytes before the reader opens the file by name.
    file.close();
    ZKilnerDocumentModel model;
    const KilnerWnd wnd = model.CreateEditorWindow();
    ASSERT_EQ(1, model.KilnerReadRtfFile(wnd, QFile::encodeName(file.fileName()).constData()));
    const int last = FontOfText(model, wnd, "w299");
    // An id above 255 would name another font if it were cut to a byte, for instance 299 would
    // become 43; the face name below confirms the right entry.
    ASSERT_GT(last, 255);
    char typeface[32] = {};
    model.KilnerGetFontInfo(wnd, last, typeface, nullptr);
    EXPECT_STREQ("Face299", typeface);
}

} // namespace
