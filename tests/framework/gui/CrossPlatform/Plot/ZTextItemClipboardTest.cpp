/*
 * Exercises the clipboard side of a text item: whether mime data may go in, how a formula enters
 * and leaves, and what cut, copy and paste do to the text. A test builds a ZTextItemWidget, allows
 * text editing on it and passes it to a ZTextItemClipboard, then reads the item's text or the
 * system clipboard to see the effect. The insert decision is a table of cases, while the other two
 * tests are sequences whose later steps need the earlier ones.
 */
#include "Plot/ZTextItemClipboard.h"

#include "Plot/ZTextItemWidget.h"
#include "Plot/ZTextMimeCodec.h"
#include "fakes/FakeFormulaDocument.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegExpValidator>
#include <QTextCursor>
#include <gtest/gtest.h>

namespace {

struct ClipboardInsertCase
{
    // Ends the generated test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    const char* plain;
    const char* html;
    bool digitsOnly;
    bool accepted;
};

class ZTextItemClipboardInsertTest : public ::testing::TestWithParam<ClipboardInsertCase>
{
};

// A null field leaves its format out, while an empty string still sets it, which is what separates
// "Nothing" from "EmptyText". The caller owns the result.
QMimeData* MakeClipboardData(const ClipboardInsertCase& c)
{
    auto* data = new QMimeData;
    if (c.plain)
        data->setText(QString::fromUtf8(c.plain));
    if (c.html)
        data->setHtml(QString::fromUtf8(c.html));
    return data;
}

} // namespace

TEST_P(ZTextItemClipboardInsertTest, TheValidatorJudgesWhatWouldBeInserted)
{
    const ClipboardInsertCase& c = GetParam();
    ZTextItemWidget item(nullptr, false);
    item.setTextInteractionFlags(Qt::TextEditorInteraction);
    // The validator matches the pattern against the whole text, so "12a" fails although it starts
    // with digits.
    if (c.digitsOnly)
        item.SetValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]*"))));
    ZTextItemClipboard clipboard(item);
    std::unique_ptr<QMimeData> data(MakeClipboardData(c));
    EXPECT_EQ(clipboard.CanInsert(data.get()), c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZTextItemClipboardInsertTest,
    ::testing::Values(ClipboardInsertCase{"PlainText", "abc", nullptr, false, true},
                      ClipboardInsertCase{"Nothing", nullptr, nullptr, false, false},
                      ClipboardInsertCase{"EmptyText", "", nullptr, false, false},
                      ClipboardInsertCase{"DigitsPass", "123", nullptr, true, true},
                      ClipboardInsertCase{"LettersFail", "12a", nullptr, true, false},
                      // The HTML's text is what goes in, not the plain text beside it.
                      ClipboardInsertCase{"HtmlTextJudged", "123", "<b>abc</b>", true, false},
                      ClipboardInsertCase{"HtmlDigitsPass", "abc", "<i>42</i>", true, true}),
    [](const ::testing::TestParamInfo<ClipboardInsertCase>& info) { return std::string(info.param.name); });

TEST(ZTextItemClipboardTest, AFormulaGoesInAsOneObjectAndComesOutAsMathMLInEveryFormat)
{
    ZTextItemWidget item(nullptr, false);
    item.setTextInteractionFlags(Qt::TextEditorInteraction);
    // The fake's own MathML is what it gives back when copied.
    item.SetFormulaDocumentFactory([] {
        // The fake holds 7 while the pasted formula holds x, so finding 7 in the copied data shows
        // that it came from the formula document and not from the pasted bytes.
        return QSharedPointer<IFormulaDocument>(
            new FakeFormulaDocument(QStringLiteral("<math><mn>7</mn></math>")));
    });
    ZTextItemClipboard clipboard(item);
    QMimeData formula;
    const QString mathML = QStringLiteral("<math><mi>x</mi></math>");
    formula.setData(ZTextMimeCodec::MathMLFormats().first(), ZTextMimeCodec::EncodeMathML(mathML));
    ASSERT_TRUE(ZTextItemClipboard::HasFormulaFormat(&formula));
    ASSERT_TRUE(clipboard.CanInsert(&formula));
    clipboard.Insert(&formula);
    EXPECT_EQ(item.toPlainText(), QString(QChar::ObjectReplacementCharacter));

    EXPECT_EQ(clipboard.SelectedFormula(), nullptr) << "nothing selected";
    QTextCursor cursor = item.textCursor();
    // The formula is a single character, so positions 0 and 1 enclose it.
    cursor.setPosition(0);
    cursor.setPosition(1, QTextCursor::KeepAnchor);
    item.setTextCursor(cursor);
    ASSERT_NE(clipboard.SelectedFormula(), nullptr);
    std::unique_ptr<QMimeData> out(clipboard.CreateMimeDataFromSelection());
    for (const QString& format : ZTextItemClipboard::Formats())
        EXPECT_TRUE(out->hasFormat(format)) << format.toStdString();
    EXPECT_TRUE(ZTextItemClipboard::FormulaTextOf(out.get()).contains(QStringLiteral("<mn>7</mn>")));
}

TEST(ZTextItemClipboardTest, CutTakesTheSelectionOnlyFromAnEditableItem)
{
    QGuiApplication::clipboard()->clear();
    ZTextItemWidget item(nullptr, false);
    item.setTextInteractionFlags(Qt::TextEditorInteraction);
    item.setPlainText(QStringLiteral("hello world"));
    QTextCursor cursor = item.textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    item.setTextCursor(cursor);
    ZTextItemClipboard clipboard(item);

    // Read-only blocks Cut but not Copy, so the text stays whole and "hello" still reaches the
    // clipboard.
    item.SetReadOnly(true);
    clipboard.Cut();
    EXPECT_EQ(item.toPlainText(), QStringLiteral("hello world"));
    clipboard.Copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));

    item.SetReadOnly(false);
    clipboard.Cut();
    EXPECT_EQ(item.toPlainText(), QStringLiteral(" world"));
    // Cutting "hello" leaves the cursor at position 0, so the paste restores the text in front of
    // " world".
    ASSERT_TRUE(clipboard.CanPaste());
    clipboard.Paste();
    EXPECT_EQ(item.toPlainText(), QStringLiteral("hello world"));
}
