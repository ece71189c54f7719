/*
 * Tests a text box in a graphics scene that joins an editor with a scroll bar: when the bar shows,
 * how auto-fit chooses a font size, and how formats, signals and fonts pass between box and
 * editor. Typed keys and wheel turns are sent to the scene, which hands them on to the item
 * concerned. Layout requests are posted, so Resize and Type finish with Settle, and tests that
 * replace the text directly call Settle before they look at the scroll bar.
 */
#include "Plot/ZTextEditGraphicsItem.h"

#include "Foundation/Events/ZEventHandlerHost.h"
#include "Plot/ZScrollBar.h"
#include "Plot/ZTextItemWidget.h"
#include "TestFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGraphicsLinearLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneWheelEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <gtest/gtest.h>

namespace {

// A box in an active scene, laid out at its size, its editor focused so that
// key events reach it.
class TextBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        box = new ZTextEditGraphicsItem(nullptr, false);
        // The scene takes ownership and deletes the box with itself, which is why the fixture
        // holds a bare pointer.
        scene.addItem(box);
        // No view shows the scene, so it would stay inactive and the editor could not take the key
        // focus; the event stands in for a window being activated.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&scene, &activate);
        box->setFont(DejaVu(14));
        Resize(200, 100);
        box->GetEditor()->setFocus();
    }

    void Resize(double width, double height)
    {
        box->resize(width, height);
        Settle();
    }

    // Lets the posted layout requests run.
    void Settle()
    {
        // One pass can call for another: showing the bar narrows the editor, which may wrap the
        // text anew and change its height.
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            box->layout()->activate();
        }
    }

    void Type(const QString& text)
    {
        for (const QChar c : text) {
            const bool newLine = c == QLatin1Char('\n');
            // An ordinary character travels in the event's text with key code 0. A line break
            // needs the Return key and a carriage return instead.
            QKeyEvent press(QEvent::KeyPress, newLine ? Qt::Key_Return : 0, Qt::NoModifier,
                            newLine ? QStringLiteral("\r") : QString(c));
            QApplication::sendEvent(&scene, &press);
        }
        Settle();
    }

    // The rectangle taken up by the whole laid-out document, in the document's own coordinates.
    QRectF DocumentRect() const
    {
        QTextDocument* document = box->GetEditor()->document();
        return document->documentLayout()->frameBoundingRect(document->rootFrame());
    }

    QGraphicsScene scene;
    ZTextEditGraphicsItem* box = nullptr;
};

} // namespace

TEST_F(TextBoxTest, ScrollBarShowsOnlyWhileTheTextIsTallerThanTheBox)
{
    ZScrollBar* bar = box->GetScrollBar();
    Type(QStringLiteral("one line"));
    EXPECT_FALSE(box->IsScrollBarShown());
    EXPECT_EQ(bar->value(), 0);

    // Makes nine lines; at 14 px they need at least 126, more than the box's height of 100.
    Type(QStringLiteral("\nline\nline\nline\nline\nline\nline\nline\nline"));
    ASSERT_TRUE(box->IsScrollBarShown());
    const double editorHeight = box->GetEditor()->geometry().height();
    const double documentHeight = box->GetEditor()->document()->size().height();
    EXPECT_DOUBLE_EQ(editorHeight, 100);
    EXPECT_EQ(bar->minimum(), 0);
    // The range is the part of the document that does not fit, with the fraction cut off: a height
    // of 165.5 in a box of 100 gives 65.
    EXPECT_EQ(bar->maximum(), int(documentHeight - editorHeight));
    EXPECT_EQ(bar->pageStep(), 100);
    // The cursor stands in the last line, brought to the box's bottom edge:
    // only the document's bottom margin stays below.
    EXPECT_NEAR(bar->value(), bar->maximum() - box->GetEditor()->document()->documentMargin(), 1);
    // The bar takes its room from the editor.
    EXPECT_LT(box->GetEditor()->geometry().width(), 200);

    // A box grown taller than the text drops the bar in its own layout pass.
    Resize(200, documentHeight + 40);
    EXPECT_FALSE(box->IsScrollBarShown());
    EXPECT_EQ(bar->value(), 0);
    Resize(200, 100);
    EXPECT_TRUE(box->IsScrollBarShown());

    box->SetPlainText(QStringLiteral("short again"));
    Settle();
    EXPECT_FALSE(box->IsScrollBarShown());
    EXPECT_EQ(bar->value(), 0);
    // With the bar gone the editor gets the full width back.
    EXPECT_DOUBLE_EQ(box->GetEditor()->geometry().width(), 200);
}

TEST_F(TextBoxTest, CursorAtTheTopScrollsBackAndTheWheelScrollsDown)
{
    Type(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\nj"));
    ZScrollBar* bar = box->GetScrollBar();
    ASSERT_GT(bar->value(), 0);
    box->GetEditor()->MoveCursor(QTextCursor::Start, QTextCursor::MoveAnchor);
    // Emitted by hand to ask the box to scroll to the cursor. The value is checked right after, so
    // the box has to respond within the emit, without a layout pass.
    emit box->GetEditor()->EnsureCursorVisible();
    EXPECT_EQ(bar->value(), 0);

    QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
    wheel.setPos(QPointF(50, 50));
    // A negative delta turns the wheel towards the user, which scrolls down; 120 is one notch of a
    // common mouse.
    wheel.setDelta(-120);
    wheel.setOrientation(Qt::Vertical);
    QApplication::sendEvent(&scene, &wheel);
    EXPECT_GT(bar->value(), 0);
}

TEST_F(TextBoxTest, AutoFitGrowsTheFontToTheLargestThatFitsAndNeverScrolls)
{
    box->SetPlainText(QStringLiteral("Fit me"));
    box->SetAutoFitFont(true);
    const QRectF boxRect(QPointF(0, 0), box->size());
    const int fitted = box->GetEditor()->font().pixelSize();
    EXPECT_GT(fitted, 14);
    EXPECT_TRUE(boxRect.contains(DocumentRect()));

    // Typing past the box shrinks the font instead of showing the bar.
    Type(QStringLiteral("\nmore\nand more\nand more"));
    EXPECT_FALSE(box->IsScrollBarShown());
    EXPECT_LT(box->GetEditor()->font().pixelSize(), fitted);
    EXPECT_TRUE(boxRect.contains(DocumentRect()));
    // One pixel more no longer fits.
    box->GetEditor()->ChangeFontSize(+1);
    EXPECT_FALSE(boxRect.contains(DocumentRect()));
}

TEST_F(TextBoxTest, TextThatDoesNotFitAtSizeOneStopsAfterElevenUnchangedSteps)
{
    struct Case
    {
        int startPixels;
        int steps; // the steps down to 1 px, then eleven that change nothing
    };
    // From 4 px three steps lead to 1 px (3, 2, 1), and eleven more change nothing, which makes
    // 14. Starting at 1 px leaves just the eleven.
    const Case cases[] = {{1, 11}, {4, 14}};
    Resize(20, 4);
    // Shown before auto-fit is switched on, the bar goes with it.
    box->SetPlainText(QStringLiteral("a text far too long for a box this small"));
    Settle();
    ASSERT_TRUE(box->IsScrollBarShown());
    box->SetAutoFitFont(true);
    Settle();
    EXPECT_FALSE(box->IsScrollBarShown());
    EXPECT_EQ(box->GetScrollBar()->value(), 0);
    for (const Case& c : cases) {
        box->GetEditor()->setFont(DejaVu(c.startPixels));
        // At 1 px the font cannot shrink and the text still does not fit, so the limit on
        // unchanged steps is what ends the search.
        EXPECT_EQ(box->FitFontToBox(), c.steps) << c.startPixels;
        EXPECT_EQ(box->GetEditor()->font().pixelSize(), 1);
    }
}

TEST_F(TextBoxTest, SuperscriptAppliesOneFormatToTheWholeSelection)
{
    box->SetHtml(QStringLiteral("ab<b>cdef</b>"));
    // A cursor without a selection reports the format of the character before it: formatAt(1) is
    // that of "a", formatAt(5) that of "e".
    const auto formatAt = [this](int position) {
        QTextCursor cursor(box->GetEditor()->document());
        cursor.setPosition(position);
        return cursor.charFormat();
    };
    // No selection: nothing changes.
    box->GetEditor()->MoveCursor(QTextCursor::Start, QTextCursor::MoveAnchor);
    // The slot is called by name, so renaming it would not break the build; the call would just do
    // nothing.
    QMetaObject::invokeMethod(box, "SlotSuperScript");
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(formatAt(i).verticalAlignment(), QTextCharFormat::AlignNormal) << i;

    // "bcd" (normal and bold) becomes one superscript format; "a" and "ef" stay.
    QTextCursor cursor = box->GetEditor()->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    box->GetEditor()->setTextCursor(cursor);
    QMetaObject::invokeMethod(box, "SlotSuperScript");
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(formatAt(i).verticalAlignment(), QTextCharFormat::AlignSuperScript) << i;
        // "b" was normal and "cd" bold, so equal formats show that the selection was not changed
        // piece by piece with its old weights kept.
        EXPECT_EQ(formatAt(i), formatAt(2)) << i;
    }
    EXPECT_EQ(formatAt(1).verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(formatAt(5).verticalAlignment(), QTextCharFormat::AlignNormal);
    EXPECT_EQ(formatAt(5).fontWeight(), QFont::Bold);

    // The selection still stands, so the same three characters go from superscript to subscript.
    QMetaObject::invokeMethod(box, "SlotSubScript");
    EXPECT_EQ(formatAt(3).verticalAlignment(), QTextCharFormat::AlignSubScript);
}

namespace {

// Remembers the last item and menu reported to it; it owns neither.
struct MenuWatcher : public ZEventHandlerHost
{
    void OnContextMenu(QGraphicsItem* item, QMenu* menu)
    {
        seenItem = item;
        seenMenu = menu;
    }
    QGraphicsItem* seenItem = nullptr;
    QMenu* seenMenu = nullptr;
};

} // namespace

TEST_F(TextBoxTest, EditorSignalsAndTheBoxFontReachTheBoxOwners)
{
    QSignalSpy enter(box, &ZTextEditGraphicsItem::EnterPressed);
    QSignalSpy escape(box, &ZTextEditGraphicsItem::EscapePressed);
    QSignalSpy cursorMoved(box, &ZTextEditGraphicsItem::CursorPositionChanged);
    QSignalSpy textChanged(box, &ZTextEditGraphicsItem::TextChanged);
    // The signals are emitted straight from the editor, so the counts test the forwarding alone:
    // one emit must arrive exactly once.
    emit box->GetEditor()->EnterPressed();
    emit box->GetEditor()->EscapePressed();
    emit box->GetEditor()->CursorPositionChanged();
    box->SetPlainText(QStringLiteral("x"));
    EXPECT_EQ(enter.count(), 1);
    EXPECT_EQ(escape.count(), 1);
    EXPECT_EQ(cursorMoved.count(), 1);
    // Replacing the text may report more than one change, so only a lower bound is checked.
    EXPECT_GE(textChanged.count(), 1);

    MenuWatcher watcher;
    box->ContextMenu.AddHandler(MakeDelegate(&watcher, &MenuWatcher::OnContextMenu));
    // Lets the spy record an argument of this pointer type.
    qRegisterMetaType<QMenu*>();
    QSignalSpy aboutToShow(box, &ZTextEditGraphicsItem::AboutToShowContextMenu);
    QMenu menu;
    emit box->GetEditor()->AboutToShowContextMenu(&menu);
    EXPECT_EQ(aboutToShow.count(), 1);
    EXPECT_EQ(watcher.seenItem, box);
    EXPECT_EQ(watcher.seenMenu, &menu);
    // The box outlives the watcher, so the handler must go first. A newly made delegate has to
    // compare equal to the one added, or it would not be found.
    box->ContextMenu.RemoveHandler(MakeDelegate(&watcher, &MenuWatcher::OnContextMenu));

    box->setFont(DejaVu(23));
    EXPECT_EQ(box->GetEditor()->font().pixelSize(), 23);
}

TEST_F(TextBoxTest, DeletedEditorLeavesTheBoxForwardingNothing)
{
    // The box does not do this deletion itself, so it has to notice that its editor is gone and
    // return null from then on.
    delete box->GetEditor();
    EXPECT_EQ(box->GetEditor(), nullptr);
    box->SetPlainText(QStringLiteral("ignored"));
    box->SetAutoFitFont(true);
    EXPECT_EQ(box->CreateMimeDataFromSelection(), nullptr);
    // With no editor to ask, the getters fall back to fixed answers: not read-only, aligned left.
    EXPECT_FALSE(box->IsReadOnly());
    EXPECT_EQ(box->GetAlignment(), Qt::AlignLeft);
    // Runs the layout without an editor; the check is that this gets through at all.
    Resize(300, 200);
}
