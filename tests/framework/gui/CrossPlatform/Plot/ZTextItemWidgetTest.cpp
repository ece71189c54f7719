/*
 * Drives a text item through the events it meets in a scene: keys, pastes, drops, focus changes,
 * geometry and context menus. Most tests call the handlers directly through a subclass that
 * exposes them, then check the item's text, its signals and the state of the shared clipboard
 * manager and undo stack. The common fixture makes the item editable and keeps each formula
 * document its factory creates, so tests can count formulas and read their content. The singletons
 * and the progress sink are process-wide, so whatever a test installs there has to be taken down
 * before the objects behind it are destroyed.
 */
#include "Plot/ZTextItemWidget.h"

#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressReporting.h"
#include "fakes/FakeWorkspace.h"
#include "Plot/ZClipboardManager.h"
#include "Plot/ZMmlFormulaDocument.h"
#include "Plot/ZTextMimeCodec.h"
#include "Plot/ZUndoStack.h"
#include "Plot/ZViewSceneTransformer.h"
#include "fakes/FakeFormulaDocument.h"
#include "fakes/FakeGUIAppearance.h"

#include <QAction>
#include <QClipboard>
#include <QDomElement>
#include <QFocusEvent>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QRegExpValidator>
#include <QSignalMapper>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kWindowsMathML = QStringLiteral("application/x-qt-windows-mime;value=\"MathML\"");
const QString kWindowsPresentation =
    QStringLiteral("application/x-qt-windows-mime;value=\"MathML Presentation\"");
// An embedded object takes up exactly one character of a text document, this one, so comparing
// plain text also counts the formulas.
const QChar kObject(QChar::ObjectReplacementCharacter);

// The item with its event handlers in reach and the paste resolution chosen
// by the test.
class TextItem : public ZTextItemWidget
{
public:
    explicit TextItem(bool usesEditStack = false) : ZTextItemWidget(nullptr, usesEditStack) {}

    using ZTextItemWidget::contextMenuEvent;
    using ZTextItemWidget::focusInEvent;
    using ZTextItemWidget::focusOutEvent;
    using ZTextItemWidget::keyPressEvent;
    using ZTextItemWidget::sceneEvent;
    using ZTextItemWidget::sizeHint;
    using ZTextItemWidget::SlotEnsureCursorVisible;

    // Dots per inch used to turn pasted point sizes into pixels: 12 points at 96 give 12 * 96 / 72
    // = 16 pixels.
    int resolution = 96;

protected:
    int PasteResolution() const override { return resolution; }
};

// Counts the resize events an item receives.
class ResizeWatcher : public QGraphicsRectItem
{
public:
    int resizes = 0;
    QSizeF oldSize;
    QSizeF newSize;

protected:
    // Needs to be installed as a scene event filter on the watched item, with both items in the
    // same scene.
    bool sceneEventFilter(QGraphicsItem*, QEvent* event) override
    {
        if (event->type() == QEvent::GraphicsSceneResize) {
            auto* resize = static_cast<QGraphicsSceneResizeEvent*>(event);
            ++resizes;
            oldSize = resize->oldSize();
            newSize = resize->newSize();
        }
        // False passes the event on, so the watched item still handles its own resize.
        return false;
    }
};

// Takes the menu instead of showing it.
class MenuTakingTransformer : public ZViewSceneTransformer
{
public:
    // Records what it was asked to show and returns at once, so no popup waits for input during
    // the test.
    bool ShowMenuAtItemPoint(QGraphicsItem* item, QMenu* menu, const QPointF& itemPoint) override
    {
        shownFor = item;
        shownEntries = menu->actions().size();
        shownAt = itemPoint;
        return true;
    }
    QGraphicsItem* shownFor = nullptr;
    int shownEntries = 0;
    QPointF shownAt;
};

// Adds a degree sign mapped through the item's character mapper.
class CharacterWorkspace : public FakeWorkspace
{
public:
    void FillTextItemContextMenu(QGraphicsTextItem*, QMenu* menu, QSignalMapper* mapper) override
    {
        QAction* degree = menu->addAction(QStringLiteral("Degree"));
        // The mapped integer is the code point to insert, and triggering the action sends it
        // through the mapper to the item.
        mapper->setMapping(degree, 0xB0);
        QObject::connect(degree, SIGNAL(triggered()), mapper, SLOT(map()));
    }
};

// Calls the handler directly, so the item needs neither a scene nor the focus to receive the key.
void PressKey(TextItem& item, int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    item.keyPressEvent(&event);
}

std::unique_ptr<QMimeData> MimeData(const QString& format, const QByteArray& bytes)
{
    auto data = std::make_unique<QMimeData>();
    data->setData(format, bytes);
    return data;
}

class ZTextItemWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        item.SetEditable(true);
        // The shared pointer is kept here as well as handed to the item, so a test can read what
        // the item wrote into its formula. A size of zero means that no formula was ever
        // requested.
        item.SetFormulaDocumentFactory([this] {
            auto formula = QSharedPointer<FakeFormulaDocument>::create(QStringLiteral("<mml:math/>"));
            formulas.append(formula);
            return formula;
        });
    }

    void TearDown() override
    {
        // The fixture's members are destroyed after TearDown, so the item outlives both singletons
        // here. Dropping them keeps a clipboard target or an undo command from leaking into the
        // next test.
        ZClipboardManager::DestroyInstance();
        ZUndoStack::DestroyInstance();
    }

    // The anchor may lie behind the position, which gives a selection made backwards.
    void Select(int anchor, int position)
    {
        QTextCursor cursor = item.textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        item.setTextCursor(cursor);
    }

    // Built with the edit stack in use, unlike the default, so that the focus tests can undo
    // through ZUndoStack.
    TextItem item{true};
    QList<QSharedPointer<FakeFormulaDocument>> formulas;
};

// ------------------------------------------------------------------ keys

TEST_F(ZTextItemWidgetTest, TheValidatorFiltersTypedAndPastedText)
{
    // The pattern matches exactly one character that is not a bracket. A typed "a" passes and a
    // pasted "abc" fails on its length. "b" still passes with "a" already in the item, because
    // only the incoming text is judged and not the text that would result.
    item.SetValidator(new QRegExpValidator(QRegExp(QStringLiteral("[^\\[\\]]")), nullptr));
    QSignalSpy cursorMoved(&item, &ZTextItemWidget::CursorPositionChanged);
    QSignalSpy pageSize(&item, &ZTextItemWidget::DocumentPageSizeChanged);
    QSignalSpy ensureVisible(&item, &ZTextItemWidget::EnsureCursorVisible);
    QSignalSpy copyAvailable(&item, &ZTextItemWidget::copyAvailable);

    PressKey(item, Qt::Key_BracketLeft, QStringLiteral("["));
    EXPECT_TRUE(item.toPlainText().isEmpty());
    // A refused key must be silent as well as without effect, so the sum of all four signal counts
    // has to be zero.
    EXPECT_EQ(cursorMoved.count() + pageSize.count() + ensureVisible.count() + copyAvailable.count(), 0);

    PressKey(item, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(item.toPlainText(), QStringLiteral("a"));
    EXPECT_EQ(cursorMoved.count(), 1);
    EXPECT_GE(pageSize.count(), 1);
    EXPECT_EQ(ensureVisible.count(), 1);
    ASSERT_EQ(copyAvailable.count(), 1);
    // The argument tells whether there is a selection to copy, and typing leaves none.
    EXPECT_FALSE(copyAvailable.at(0).at(0).toBool());

    QMimeData abc;
    abc.setText(QStringLiteral("abc"));
    EXPECT_FALSE(item.CanInsertFromMimeData(&abc)) << "the whole pasted text is validated";
    QMimeData b;
    b.setText(QStringLiteral("b"));
    EXPECT_TRUE(item.CanInsertFromMimeData(&b));
}

TEST_F(ZTextItemWidgetTest, TheValidatorSeesTheHtmlThatIsInsertedNotThePlainText)
{
    // Capitals and spaces fall outside the pattern, so "NOT OK" fails and "ok" passes. The two
    // data objects hold the same pair of texts with the formats swapped, which shows that the HTML
    // decides both times.
    item.SetValidatorRegExp(QRegExp(QStringLiteral("[a-z]*")));
    QMimeData markup;
    markup.setText(QStringLiteral("ok"));
    markup.setHtml(QStringLiteral("<b>NOT OK</b>"));
    EXPECT_FALSE(item.CanInsertFromMimeData(&markup));

    QMimeData reverse;
    reverse.setText(QStringLiteral("NOT OK"));
    reverse.setHtml(QStringLiteral("<i>ok</i>"));
    EXPECT_TRUE(item.CanInsertFromMimeData(&reverse));

    QMimeData emptyHtml;
    emptyHtml.setHtml(QString());
    EXPECT_TRUE(item.CanInsertFromMimeData(&emptyHtml)) << "html without text is accepted";
    EXPECT_FALSE(item.CanInsertFromMimeData(nullptr));
    // An image offers neither text, HTML nor MathML, so there is nothing the item could insert.
    EXPECT_FALSE(item.CanInsertFromMimeData(MimeData(QStringLiteral("image/png"), "x").get()));
}

TEST_F(ZTextItemWidgetTest, APasteKeyTheItemRefusesPastesNothing)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    item.SetValidatorRegExp(QRegExp(QStringLiteral("[a-z]")));
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    // A key sequence packs key and modifiers into one integer. The masks below split it again, for
    // example Ctrl+V into the key V and the Ctrl modifier, so the test follows the platform's own
    // paste shortcut.
    const QKeySequence paste(QKeySequence::Paste);
    PressKey(item, paste[0] & ~Qt::KeyboardModifierMask, QString(QChar(0x16)),
             Qt::KeyboardModifiers(paste[0] & Qt::KeyboardModifierMask));
    EXPECT_TRUE(item.toPlainText().isEmpty());

    // The same key with text that the pattern accepts does paste, which shows that the empty
    // result above came from the validator and not from a key that went unrecognised.
    QGuiApplication::clipboard()->setText(QStringLiteral("b"));
    PressKey(item, paste[0] & ~Qt::KeyboardModifierMask, QString(QChar(0x16)),
             Qt::KeyboardModifiers(paste[0] & Qt::KeyboardModifierMask));
    EXPECT_EQ(item.toPlainText(), QStringLiteral("b"));
}

TEST_F(ZTextItemWidgetTest, LineEditKeysBecomeSignalsWhileEditing)
{
    item.setPlainText(QStringLiteral("one"));
    item.MoveCursor(QTextCursor::End);
    QSignalSpy enter(&item, &ZTextItemWidget::EnterPressed);
    QSignalSpy escape(&item, &ZTextItemWidget::EscapePressed);
    QSignalSpy down(&item, &ZTextItemWidget::DownArrowPressed);
    QSignalSpy tab(&item, &ZTextItemWidget::TabPressed);
    QSignalSpy ensureVisible(&item, &ZTextItemWidget::EnsureCursorVisible);

    // Return and Enter share one signal, hence the count of two below.
    PressKey(item, Qt::Key_Return, QStringLiteral("\r"));
    PressKey(item, Qt::Key_Enter, QStringLiteral("\r"));
    PressKey(item, Qt::Key_Escape);
    PressKey(item, Qt::Key_Down);
    EXPECT_EQ(enter.count(), 2);
    EXPECT_EQ(escape.count(), 1);
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(ensureVisible.count(), 0) << "each ends the handling at once";
    EXPECT_EQ(item.document()->blockCount(), 1) << "no new paragraph";

    // Tab goes through sceneEvent instead of the key handler, and the true result marks it as
    // handled there.
    QKeyEvent tabKey(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_TRUE(item.sceneEvent(&tabKey));
    EXPECT_EQ(tab.count(), 1);
    EXPECT_EQ(item.toPlainText(), QStringLiteral("one")) << "the tab is consumed";

    item.SetEditable(false);
    // Set after SetEditable, so that the text still takes keys and only the editing mode differs
    // from the first half of the test.
    item.setTextInteractionFlags(Qt::TextEditorInteraction);
    PressKey(item, Qt::Key_Return, QStringLiteral("\r"));
    // The count is still the two from before: this Return went into the text as a new paragraph
    // and sent no signal.
    EXPECT_EQ(enter.count(), 2);
    EXPECT_EQ(item.document()->blockCount(), 2) << "without editing Return is a plain key";
}

// ------------------------------------------------------------------ formulas

struct FormulaPasteCase
{
    // Becomes the suffix of the test name, so it has to be unique and free of spaces.
    const char* name;
    QString format;
    QByteArray bytes;
};

// Adds only the parameter interface to the existing fixture, because TestWithParam would bring in
// a second Test base class.
class FormulaPasteTest : public ZTextItemWidgetTest, public ::testing::WithParamInterface<FormulaPasteCase>
{
};

TEST_P(FormulaPasteTest, InsertsOneObjectWithoutDeclarationOrPrefixes)
{
    item.setPlainText(QStringLiteral("ab"));
    // Moves the cursor from the start to position 1, between "a" and "b". The object then takes
    // index 1 and the cursor ends at 2.
    item.MoveCursor(QTextCursor::NextCharacter);
    QSignalSpy ensureVisible(&item, &ZTextItemWidget::EnsureCursorVisible);
    const auto data = MimeData(GetParam().format, GetParam().bytes);
    ASSERT_TRUE(item.CanInsertFromMimeData(data.get()));
    item.InsertFromMimeData(data.get());

    EXPECT_EQ(item.toPlainText(), QStringLiteral("a") + kObject + QStringLiteral("b"));
    EXPECT_EQ(item.textCursor().position(), 2) << "the cursor stands behind the formula";
    EXPECT_EQ(ensureVisible.count(), 1);
    ASSERT_EQ(formulas.size(), 1);
    // The XML declaration and the mml: prefixes are gone from the tags, while the xmlns:mml
    // attribute itself stays. The fake started out with other content, so this text can only have
    // come from the paste.
    EXPECT_EQ(formulas.at(0)->GetContent(), QStringLiteral("<math xmlns:mml=\"u\"><mi>x</mi></math>"));
}

const QString kPastedFormula =
    QStringLiteral("<?xml version=\"1.0\"?><mml:math xmlns:mml=\"u\"><mml:mi>x</mml:mi></mml:math>");

// Puts the byte order mark FF FE in front of the raw code units. The units are copied in the
// machine's own order, so mark and data agree on a little-endian machine. The byte count is twice
// the number of units.
QByteArray Utf16LittleEndian(const QString& text)
{
    return QByteArray("\xFF\xFE", 2) +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndEncodings, FormulaPasteTest,
    ::testing::Values(
        FormulaPasteCase{"WindowsNameUtf8", kWindowsMathML, kPastedFormula.toUtf8()},
        FormulaPasteCase{"WindowsNameUtf16", kWindowsMathML, Utf16LittleEndian(kPastedFormula)},
        FormulaPasteCase{"PresentationName", kWindowsPresentation, kPastedFormula.toUtf8()},
        FormulaPasteCase{"RegisteredType", QStringLiteral("application/mathml+xml"), kPastedFormula.toUtf8()},
        FormulaPasteCase{"RegisteredPresentationType", QStringLiteral("application/mathml-presentation+xml"),
                         kPastedFormula.toUtf8()}),
    [](const ::testing::TestParamInfo<FormulaPasteCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ drops

// Sends a drag-enter and, when the item takes it, the drop of data at the
// end of the item's text; answers whether the drop was taken.
bool DropAtEnd(TextItem& item, const QMimeData& data)
{
    const QSizeF size = item.document()->size();
    // One unit in from the right edge and halfway down, which for a short single line lies behind
    // the last character, so the drop position resolves to the end of the text.
    const QPointF end(size.width() - 1.0, size.height() / 2);
    QGraphicsSceneDragDropEvent enter(QEvent::GraphicsSceneDragEnter);
    enter.setMimeData(&data);
    enter.setPos(end);
    enter.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
    enter.setProposedAction(Qt::CopyAction);
    // Accepted beforehand, so a refusal shows only if the item itself clears the flag.
    enter.setAccepted(true);
    item.sceneEvent(&enter);
    // The drop is sent whatever the answer to the enter was, so that the two answers can be
    // compared.
    QGraphicsSceneDragDropEvent drop(QEvent::GraphicsSceneDrop);
    drop.setMimeData(&data);
    drop.setPos(end);
    drop.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
    drop.setProposedAction(Qt::CopyAction);
    drop.setAccepted(true);
    item.sceneEvent(&drop);
    EXPECT_EQ(enter.isAccepted(), drop.isAccepted()) << "entering and dropping agree";
    return drop.isAccepted();
}

TEST_F(ZTextItemWidgetTest, DropsPassTheChecksOfAPaste)
{
    struct Case
    {
        const char* name;
        bool readOnly;
        QString text;
        QString html;
        bool taken;
        QString result;
    };
    // Each refused case leaves "ab" untouched. In the HTML case the plain text "cd" would pass by
    // itself, so the refusal must come from the "C1" in the markup.
    const Case cases[] = {
        {"valid text", false, QStringLiteral("cd"), QString(), true, QStringLiteral("abcd")},
        {"text the validator refuses", false, QStringLiteral("C1"), QString(), false, QStringLiteral("ab")},
        {"html whose text the validator refuses", false, QStringLiteral("cd"), QStringLiteral("<b>C1</b>"),
         false, QStringLiteral("ab")},
        {"valid text on a read-only item", true, QStringLiteral("cd"), QString(), false, QStringLiteral("ab")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new item for each case keeps text, validator and read-only state from carrying over.
        TextItem target(false);
        target.SetEditable(!c.readOnly);
        target.SetValidatorRegExp(QRegExp(QStringLiteral("[a-z]*")));
        target.setPlainText(QStringLiteral("ab"));
        QMimeData data;
        data.setText(c.text);
        // The HTML format is left out when a case has none, so that the plain text is what gets
        // judged.
        if (!c.html.isEmpty())
            data.setHtml(c.html);
        EXPECT_EQ(DropAtEnd(target, data), c.taken);
        EXPECT_EQ(target.toPlainText(), c.result);
    }
}

TEST_F(ZTextItemWidgetTest, ADroppedFormulaBecomesAFormulaObjectWhereItLands)
{
    item.setPlainText(QStringLiteral("ab"));
    // The text cursor stands at the opposite end from the drop point, so a formula behind "ab"
    // shows that the drop position was used and not the cursor.
    item.MoveCursor(QTextCursor::Start);
    // As the item copies a formula: MathML under its own formats and under
    // the text formats too, which the base item would insert as text.
    const QByteArray mathML = kPastedFormula.toUtf8();
    QMimeData data;
    data.setData(QStringLiteral("application/mathml+xml"), mathML);
    data.setData(QStringLiteral("text/plain"), mathML);
    data.setData(QStringLiteral("text/html"), mathML);

    ASSERT_TRUE(DropAtEnd(item, data));
    // Had one of the text formats won, the markup itself would stand here instead of a single
    // object.
    EXPECT_EQ(item.toPlainText(), QStringLiteral("ab") + kObject);
    ASSERT_EQ(formulas.size(), 1);
    EXPECT_EQ(formulas.at(0)->GetContent(), QStringLiteral("<math xmlns:mml=\"u\"><mi>x</mi></math>"));

    // The object replacement character is outside a to z, so the validator turns the formula down.
    // The list of formulas stays at one, so no document was created for the refused drop either.
    item.SetValidatorRegExp(QRegExp(QStringLiteral("[a-z]*")));
    EXPECT_FALSE(DropAtEnd(item, data)) << "a formula is refused where the validator refuses its object";
    EXPECT_EQ(formulas.size(), 1);
}

TEST_F(ZTextItemWidgetTest, EmptyMathMLInsertsNothing)
{
    QSignalSpy ensureVisible(&item, &ZTextItemWidget::EnsureCursorVisible);
    const auto data = MimeData(kWindowsMathML, QByteArray());
    EXPECT_FALSE(item.CanInsertFromMimeData(data.get()));
    // Called in spite of the refusal above, because the insertion has to cope with empty data by
    // itself.
    item.InsertFromMimeData(data.get());
    EXPECT_TRUE(item.toPlainText().isEmpty());
    EXPECT_EQ(ensureVisible.count(), 0);
    EXPECT_TRUE(formulas.isEmpty());
}

TEST_F(ZTextItemWidgetTest, AFormulaSelectedEitherWayIsCopiedAsMathML)
{
    item.setPlainText(QStringLiteral("ab"));
    item.MoveCursor(QTextCursor::NextCharacter);
    // Lands at position 1, which gives "a", the object and "b", with the formula between positions
    // 1 and 2.
    item.InsertFromMimeData(MimeData(kWindowsMathML, "<math/>").get());

    const QStringList formats = ZTextMimeCodec::MathMLFormats()
                                << QStringLiteral("text/plain") << QStringLiteral("text/html");
    // The same range once forwards and once backwards, since a cursor's position may lie on either
    // side of its anchor.
    for (const auto& selection : {std::make_pair(1, 2), std::make_pair(2, 1)}) {
        Select(selection.first, selection.second);
        // What was pasted is "<math/>", but the fixture's factory creates its fake with
        // "<mml:math/>". Finding the latter under every format shows that the data comes from the
        // selected formula document.
        const std::unique_ptr<QMimeData> data(item.CreateMimeDataFromSelection());
        for (const QString& format : formats)
            EXPECT_EQ(data->data(format), QByteArray("<mml:math/>"))
                << format.toStdString() << " anchor " << selection.first;
    }

    // Covers the "a" as well as the object, so the selection is no longer a formula alone.
    Select(0, 2);
    const std::unique_ptr<QMimeData> text(item.CreateMimeDataFromSelection());
    EXPECT_FALSE(text->hasFormat(kWindowsMathML)) << "more than the formula goes out as text";
    EXPECT_EQ(text->text(), QStringLiteral("a") + kObject);
    EXPECT_TRUE(text->hasHtml());
}

TEST_F(ZTextItemWidgetTest, TheProgramsOwnFormulasComeBackThroughTheClipboard)
{
    if (!QGuiApplication::clipboard())
        GTEST_SKIP() << "no clipboard";
    // Neither source nor target is given the fixture's factory, so both work with the item's own
    // formula documents instead of the fakes.
    TextItem source;
    source.SetEditable(true);
    // The Greek letter lies outside ASCII, so it survives only if copying and pasting agree on the
    // encoding.
    const QString formula = QStringLiteral(
        "<mml:math xmlns:mml=\"http://www.w3.org/1998/Math/MathML\"><mml:mi>\u03B1</mml:mi></mml:math>");
    source.InsertFromMimeData(MimeData(kWindowsMathML, formula.toUtf8()).get());
    source.selectAll();
    const QSharedPointer<IFormulaDocument> original = source.SelectedFormula();
    ASSERT_TRUE(original);
    // Without this check two empty texts would compare equal below and the test would pass without
    // a formula having been read.
    ASSERT_FALSE(original->MathMLText().isEmpty());
    source.copy();

    TextItem target;
    target.SetEditable(true);
    target.paste();
    ASSERT_EQ(target.toPlainText(), QString(kObject));
    target.selectAll();
    ASSERT_TRUE(target.SelectedFormula());
    EXPECT_EQ(target.SelectedFormula()->MathMLText(), original->MathMLText());
    EXPECT_TRUE(target.SelectedFormula()->MathMLText().contains(QChar(0x03B1)));
}

TEST_F(ZTextItemWidgetTest, MalformedAndDeeplyNestedMathMLStillGivesOneObject)
{
    TextItem real;
    real.SetEditable(true);
    // The 150000 opening tags are never closed, so this input is malformed as well as deep, and
    // handling it must not exhaust the stack.
    const QByteArray deep = QByteArray("<math>") + QByteArray("<mrow>").repeated(150000) + "</math>";
    // The last input is a UTF-16 byte order mark followed by one byte, which is half a code unit.
    for (const QByteArray& bytes : {QByteArray("<math><mi>x</mo>"), deep, QByteArray("\xFF\xFE\x3C", 3)}) {
        // Removes the object left by the previous round.
        real.setPlainText(QString());
        real.InsertFromMimeData(MimeData(kWindowsMathML, bytes).get());
        real.selectAll();
        // Input that yields no formula text may leave the item empty. Whatever does go in has to
        // be exactly one object.
        if (real.toPlainText().isEmpty())
            continue;
        ASSERT_EQ(real.toPlainText(), QString(kObject));
        ASSERT_TRUE(real.SelectedFormula());
        EXPECT_TRUE(real.SelectedFormula()->MathMLText().isEmpty()) << "nothing was parsed";
    }
}

// ------------------------------------------------------------------ html

TEST_F(ZTextItemWidgetTest, PastedHtmlFontSizesBecomePixelsWithPixelFonts)
{
    FakeGUIAppearance appearance;
    // Sets the resolution before inserting, since the sizes are converted during the paste.
    // Position 2 reads the format of the "i" in "Wide", which is well inside the styled span.
    const auto pasteAt = [this](int dpi, const QString& size) {
        item.setPlainText(QString());
        item.resolution = dpi;
        QMimeData data;
        data.setHtml(QStringLiteral("<span style=\"font-size:%1;\">Wide</span>").arg(size));
        item.InsertFromMimeData(&data);
        QTextCursor cursor(item.document());
        cursor.setPosition(2);
        return cursor.charFormat().font();
    };
    // 12 points * 96 / 72 = 16 pixels.
    EXPECT_EQ(pasteAt(96, QStringLiteral("12pt")).pixelSize(), 16);
    // At 72 dots per inch a point is as large as a pixel, and the size is expected to remain in
    // points.
    EXPECT_EQ(pasteAt(72, QStringLiteral("12pt")).pointSize(), 12);
    // Zero, an exponent, a number without digits and a value beyond the range of int. Only the
    // text is checked, because no particular size is promised for these.
    for (const char* odd : {"0pt", "1e9pt", ".pt", "99999999999pt"}) {
        pasteAt(96, QString::fromLatin1(odd));
        EXPECT_EQ(item.toPlainText(), QStringLiteral("Wide")) << odd;
    }

    appearance.SetUsingLegacyFonts(true);
    EXPECT_EQ(pasteAt(96, QStringLiteral("12pt")).pointSize(), 12) << "legacy fonts stay in points";
}

// ------------------------------------------------------------------ focus

class ZTextItemWidgetFocusTest : public ZTextItemWidgetTest
{
protected:
    // The order matters: the undo stack and the three actions have to exist, and the selection has
    // to be made, before the focus arrives. Gaining focus is what registers the item, reports its
    // selection and activates the edit stack.
    void SetUp() override
    {
        ZTextItemWidgetTest::SetUp();
        // A skip raised in SetUp also keeps the test body from running.
        if (!QGuiApplication::clipboard())
            GTEST_SKIP() << "no clipboard";
        ZUndoStack::Initialize(true);
        ZClipboardManager::Instance()->SetActions(&cutAction, &copyAction, &pasteAction);
        item.setPlainText(QStringLiteral("hello"));
        Select(0, 3);
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        item.focusInEvent(&in);
    }

    // The reason alone decides what the item keeps, so the tests below differ mainly in the value
    // they pass here.
    void FocusOut(Qt::FocusReason reason)
    {
        QFocusEvent out(QEvent::FocusOut, reason);
        item.focusOutEvent(&out);
    }

    // The clipboard manager holds pointers to these actions. TearDown destroys the manager before
    // the members go away, so the pointers do not outlive them.
    QAction cutAction{QStringLiteral("Cut"), nullptr};
    QAction copyAction{QStringLiteral("Copy"), nullptr};
    QAction pasteAction{QStringLiteral("Paste"), nullptr};
};

TEST_F(ZTextItemWidgetFocusTest, FocusInRegistersTheItemAndActivatesTheEditStack)
{
    EXPECT_EQ(ZClipboardManager::Instance()->GetTarget(), &item);
    EXPECT_TRUE(ZClipboardManager::Instance()->GetFormats().contains(kWindowsMathML));
    EXPECT_TRUE(copyAction.isEnabled()) << "the item reported its selection at once";
    EXPECT_TRUE(ZUndoStack::Instance()->IsEditStackActive());
    // Goes the whole way from the action through the manager to the registered item, whose
    // selection from 0 to 3 is "hel".
    copyAction.trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hel"));
}

// A context menu takes the focus like this, and its entries must still find the selection and the
// target they act on.
TEST_F(ZTextItemWidgetFocusTest, APopupKeepsSelectionRegistrationAndEditStack)
{
    QSignalSpy finished(&item, &ZTextItemWidget::EditingFinished);
    FocusOut(Qt::PopupFocusReason);
    EXPECT_EQ(item.textCursor().selectedText(), QStringLiteral("hel"));
    EXPECT_EQ(ZClipboardManager::Instance()->GetTarget(), &item);
    EXPECT_TRUE(ZUndoStack::Instance()->IsEditStackActive());
    EXPECT_EQ(finished.count(), 0);
}

// In contrast to a popup this ends the editing: the item is unregistered, the edit stack is
// deactivated and EditingFinished is sent once. The selection alone survives.
TEST_F(ZTextItemWidgetFocusTest, AnotherWindowKeepsTheSelectionOnly)
{
    QSignalSpy finished(&item, &ZTextItemWidget::EditingFinished);
    FocusOut(Qt::ActiveWindowFocusReason);
    EXPECT_EQ(item.textCursor().selectedText(), QStringLiteral("hel"));
    EXPECT_EQ(ZClipboardManager::Instance()->GetTarget(), nullptr);
    EXPECT_FALSE(ZUndoStack::Instance()->IsEditStackActive());
    EXPECT_EQ(finished.count(), 1);
}

// Losing the focus within the window drops the selection, and the item reports that there is
// nothing left to copy.
TEST_F(ZTextItemWidgetFocusTest, OtherFocusLossClearsTheSelection)
{
    QSignalSpy copyAvailable(&item, &ZTextItemWidget::copyAvailable);
    QSignalSpy focused(&item, &ZTextItemWidget::focused);
    FocusOut(Qt::MouseFocusReason);
    EXPECT_FALSE(item.textCursor().hasSelection());
    ASSERT_EQ(copyAvailable.count(), 1);
    EXPECT_FALSE(copyAvailable.at(0).at(0).toBool());
    ASSERT_EQ(focused.count(), 1);
    EXPECT_FALSE(focused.at(0).at(0).toBool());
}

TEST_F(ZTextItemWidgetFocusTest, FocusLeavingDoesNotUnregisterTheItemThatTookIt)
{
    auto other = std::make_unique<TextItem>();
    other->SetEditable(true);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // The new item gains the focus before the old one hears of its loss. The late focus-out may
    // therefore clear the target only if it is still the item itself.
    other->focusInEvent(&in);
    FocusOut(Qt::TabFocusReason);
    EXPECT_EQ(ZClipboardManager::Instance()->GetTarget(), other.get());

    other.reset();
    EXPECT_EQ(ZClipboardManager::Instance()->GetTarget(), nullptr) << "a destroyed item unregisters";
    // With no target left, the action must not reach the destroyed item.
    copyAction.trigger();
}

TEST_F(ZTextItemWidgetFocusTest, TypingIsUndoneThroughTheEditStack)
{
    // Also drops the selection made in SetUp, which the typed "x" would otherwise replace.
    item.MoveCursor(QTextCursor::End);
    QSignalSpy undone(&item, &ZTextItemWidget::UndoRedoOccurred);
    PressKey(item, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(item.toPlainText(), QStringLiteral("hellox"));
    EXPECT_EQ(ZUndoStack::Instance()->GetEditStack()->count(), 1);
    EXPECT_EQ(ZUndoStack::Instance()->GetEditStack()->command(0)->text(), ZTextItemWidget::GetUndoText());

    ZUndoStack::Instance()->Undo();
    EXPECT_EQ(item.toPlainText(), QStringLiteral("hello"));
    ZUndoStack::Instance()->Redo();
    EXPECT_EQ(item.toPlainText(), QStringLiteral("hellox"));
    // One signal for the undo and one for the redo.
    EXPECT_EQ(undone.count(), 2);
}

// Runs without the fixture, so that the item can be destroyed early, and therefore sets up and
// destroys the singletons itself.
TEST(ZTextItemWidgetUndo, ACommandOutlivingItsItemDoesNothing)
{
    ZUndoStack::Initialize(true);
    {
        TextItem item(true);
        item.SetEditable(true);
        // No focus event is sent in this test, so the edit stack is activated by hand.
        ZUndoStack::Instance()->ActivateEditStack();
        PressKey(item, Qt::Key_X, QStringLiteral("x"));
        ASSERT_EQ(ZUndoStack::Instance()->GetEditStack()->count(), 1);
    }
    // The item is gone but its command is still on the stack. Undo and redo must both notice that
    // and leave the dead item alone.
    ZUndoStack::Instance()->Undo();
    ZUndoStack::Instance()->Redo();
    ZUndoStack::DestroyInstance();
    ZClipboardManager::DestroyInstance();
}

// ------------------------------------------------------------------ layout

TEST_F(ZTextItemWidgetTest, SetGeometryResizesOnlyOnChange)
{
    // The scene owns both items added below and deletes them when it goes out of scope.
    QGraphicsScene scene;
    auto* watcher = new ResizeWatcher;
    scene.addItem(watcher);
    auto* placed = new TextItem;
    scene.addItem(placed);
    placed->installSceneEventFilter(watcher);
    QSignalSpy pageSize(placed, &ZTextItemWidget::DocumentPageSizeChanged);

    placed->setGeometry(QRectF(10, 20, 200, 50));
    EXPECT_EQ(watcher->resizes, 1);
    EXPECT_EQ(watcher->newSize, QSizeF(200, 50));
    EXPECT_EQ(placed->pos(), QPointF(10, 20));
    EXPECT_EQ(placed->boundingRect(), QRectF(0, 0, 200, 50));
    EXPECT_DOUBLE_EQ(placed->document()->textWidth(), 200);
    EXPECT_GE(pageSize.count(), 1);

    placed->setGeometry(QRectF(10, 20, 200, 50));
    // The width differs from 200 as a double, but only by rounding noise, which must not count as
    // a change.
    placed->setGeometry(QRectF(10, 20, 200 + 1e-13, 50));
    EXPECT_EQ(watcher->resizes, 1) << "the same geometry sends no resize";

    placed->setGeometry(QRectF(10, 20, 120, 50));
    EXPECT_EQ(watcher->resizes, 2);
    // The old size is still the first one, so the two repeated calls left no trace.
    EXPECT_EQ(watcher->oldSize, QSizeF(200, 50));
}

TEST_F(ZTextItemWidgetTest, SingleLineScrollsToKeepTheCursorInView)
{
    item.SetSingleLine(true);
    item.setPlainText(QStringLiteral("A line much wider than the forty pixels of its box"));
    // The box is 40 wide, far narrower than the unwrapped line, and starts at x = 5.
    item.setGeometry(QRectF(5, 0, 40, 40));
    item.MoveCursor(QTextCursor::End);
    item.SlotEnsureCursorVisible();
    const qreal offset = item.GetHorizontalOffset();
    EXPECT_GT(offset, 100.0);
    // Scrolling moves the item left by the offset and its bounding rectangle right by the same
    // amount. With an offset of 100 the item stands at -95 and its rectangle starts at 100, which
    // is 5 again in the parent.
    EXPECT_DOUBLE_EQ(item.pos().x(), 5 - offset);
    EXPECT_EQ(item.mapRectToParent(item.boundingRect()), QRectF(5, 0, 40, 40)) << "the visible window stays";

    // Going back to the start has to undo the scroll completely and return the item to its
    // original place.
    item.MoveCursor(QTextCursor::Start);
    item.SlotEnsureCursorVisible();
    EXPECT_EQ(item.GetHorizontalOffset(), 0.0);
    EXPECT_DOUBLE_EQ(item.pos().x(), 5.0);
    EXPECT_EQ(item.document()->blockCount(), 1);
    EXPECT_EQ(item.document()->firstBlock().layout()->lineCount(), 1) << "no wrapping";
}

TEST_F(ZTextItemWidgetTest, SizeHintsFollowTheLines)
{
    item.setPlainText(QStringLiteral("one\ntwo\nthree"));
    const QSizeF preferred = item.sizeHint(Qt::PreferredSize);
    qreal lines = 0;
    // Each paragraph is short enough for one line, so the first line of every block adds up to the
    // whole text.
    for (QTextBlock block = item.document()->begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineAt(0).height();
    // The preferred height is the bare sum of the lines, without the document margin.
    EXPECT_EQ(preferred, QSizeF(16777215, lines));
    EXPECT_EQ(item.sizeHint(Qt::MinimumSize), QSizeF(0, 0));
    EXPECT_EQ(item.sizeHint(Qt::MaximumSize), QSizeF(16777215, 16777215));
    item.SetSingleLine(true);
    // In single-line mode the minimum height is one line plus the margin above and below it.
    EXPECT_DOUBLE_EQ(item.sizeHint(Qt::MinimumSize).height(),
                     item.document()->firstBlock().layout()->lineAt(0).height() +
                         2 * item.document()->documentMargin());
}

TEST_F(ZTextItemWidgetTest, FontsConvertToPixelsAndBackToTheirPointSizes)
{
    item.setPlainText(QString());
    QTextCursor cursor = item.textCursor();
    QTextCharFormat big;
    big.setFontPointSize(20);
    cursor.insertText(QStringLiteral("Big"), big);
    QTextCharFormat small;
    small.setFontPointSize(9);
    cursor.insertText(QStringLiteral("small"), small);
    item.ConvertFonts(false);

    // The format belongs to the character before the position, so 1 falls in "Big" and 5 in
    // "small".
    const auto fontAt = [this](int position) {
        QTextCursor probe(item.document());
        probe.setPosition(position);
        return probe.charFormat();
    };
    EXPECT_FALSE(fontAt(1).hasProperty(QTextFormat::FontPointSize));
    // Only the order of the two sizes is compared, since the exact pixel values depend on the
    // screen's resolution.
    EXPECT_GT(fontAt(1).intProperty(QTextFormat::FontPixelSize),
              fontAt(5).intProperty(QTextFormat::FontPixelSize));

    item.ConvertFonts(true);
    EXPECT_EQ(fontAt(1).fontPointSize(), 20);
    EXPECT_EQ(fontAt(5).fontPointSize(), 9);
    // The pixel size has to be removed and not just accompanied by the point size, or the run
    // would carry both.
    EXPECT_FALSE(fontAt(5).hasProperty(QTextFormat::FontPixelSize));
    EXPECT_EQ(item.toPlainText(), QStringLiteral("Bigsmall"));
}

TEST_F(ZTextItemWidgetTest, TheDefaultMenuOffersTheEditEntries)
{
    // An empty clipboard is what makes the Paste entry come out disabled below.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear();
    item.setPlainText(QStringLiteral("abc"));
    // The selection is what enables Cut and Copy.
    Select(0, 1);
    item.BuildContextMenu();
    QStringList labels;
    for (QAction* action : item.GetContextMenu()->actions()) {
        // Cuts off the shortcut behind the tab, which varies between platforms, and adds "+" for
        // enabled or "-" for disabled.
        if (!action->isSeparator())
            labels << action->text().section(QLatin1Char('\t'), 0, 0) + (action->isEnabled() ? "+" : "-");
    }
    EXPECT_EQ(labels, QStringList({"&Undo-", "&Redo-", "Cu&t+", "&Copy+", "&Paste-", "Select All+"}))
        << labels.join(' ').toStdString();

    // On an item that can only be selected, the entries that change the text are left out
    // altogether instead of being disabled. Building the menu again replaces the earlier entries.
    item.SetReadOnly(true);
    item.setTextInteractionFlags(Qt::TextSelectableByMouse);
    item.BuildContextMenu();
    labels.clear();
    for (QAction* action : item.GetContextMenu()->actions()) {
        if (!action->isSeparator())
            labels << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    EXPECT_EQ(labels, QStringList({"&Copy", "Select All"}));
}

TEST_F(ZTextItemWidgetTest, TheContextMenuIsFilledSignalledAndShownThroughTheView)
{
    MenuTakingTransformer transformer;
    ZViewSceneTransformer::ChangeInstance(nullptr, &transformer);
    CharacterWorkspace workspace;
    SetProgressSink(&workspace);
    QSignalSpy aboutToShow(&item, &ZTextItemWidget::AboutToShowContextMenu);

    QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
    event.setPos(QPointF(3, 4));
    item.contextMenuEvent(&event);
    // Both globals point at local objects, so they are reset before the first ASSERT, which would
    // leave the function early on a failure.
    SetProgressSink(nullptr);
    ZViewSceneTransformer::ChangeInstance(nullptr, nullptr);

    ASSERT_EQ(aboutToShow.count(), 1);
    EXPECT_EQ(transformer.shownFor, &item);
    EXPECT_EQ(transformer.shownAt, QPointF(3, 4));
    const QList<QAction*> entries = item.GetContextMenu()->actions();
    // The workspace's entry was already in the menu when it was shown, not added afterwards.
    EXPECT_EQ(transformer.shownEntries, entries.size());
    ASSERT_FALSE(entries.isEmpty());
    EXPECT_TRUE(entries.first()->text().startsWith(QStringLiteral("&Undo"))) << "the default entries stay";
    // The last entry is the degree sign added by the workspace. Triggering it sends 0xB0 through
    // the character mapper into the item.
    entries.last()->trigger();
    EXPECT_EQ(item.toPlainText(), QString(QChar(0xB0)));
}

TEST_F(ZTextItemWidgetTest, TheCharacterMapperInsertsItsCodePoint)
{
    // Parented to the context menu, which then deletes the action.
    auto* action = new QAction(QStringLiteral("Degree"), item.GetContextMenu());
    // A QChar holds 16 bits, so 0x100B0 & 0xFFFF = 0x00B0 is what arrives in the text.
    item.GetCharacterMapper()->setMapping(action, 0x100B0);
    QObject::connect(action, SIGNAL(triggered()), item.GetCharacterMapper(), SLOT(map()));
    action->trigger();
    EXPECT_EQ(item.toPlainText(), QString(QChar(0x00B0))) << "the low 16 bits";
}

} // namespace
