/*
 * Edits rich text inside a graphics scene and lets a layout place it, by being a text item and a
 * layout item in one object. The rectangle the layout gives is a fixed frame; the item's position
 * is that frame's corner less the scroll offsets, so scrolling moves the document behind its
 * frame. Keys, menu entries and drops lead to the clipboard helper or the base text item, and new
 * undo steps of the document become commands on the shared undo stack, where Undo and Redo work.
 * Gaining the focus registers the item with the clipboard manager and activates the edit stack if
 * the item uses it; losing it, except to a popup, ends both.
 */
#include "Plot/ZTextItemWidget.h"

#include "Foundation/Bytes/TextHelpers.h"
#include "Foundation/Process/IWorkspace.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Plot/IGUIAppearance.h"
#include "Plot/ZClipboardManager.h"
#include "Plot/ZMmlFormulaDocument.h"
#include "Plot/ZTextItemClipboard.h"
#include "Plot/ZTextItemFontSizes.h"
#include "Plot/ZTextMimeCodec.h"
#include "Plot/ZUndoStack.h"
#include "Plot/ZUndoTextEditGraphicsItemCommand.h"
#include "Plot/ZViewSceneTransformer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFontInfo>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegExpValidator>
#include <QScreen>
#include <QSignalMapper>
#include <QStyleHints>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTouchEvent>

// One text for the whole program: setting it through any item class user changes what GetUndoText
// returns everywhere.
QString ZTextItemWidget::s_undoText = QStringLiteral("!Text Edit!");

namespace {

// 2^24 - 1, used in sizeHint as a size with no practical bound, so that layouts may stretch the
// item freely.
const int kSizeLimit = 16777215;

// qFuzzyCompare is relative to the smaller value, so it fails when one side is zero: 0.0 and 1e-13
// differ for it, but both pass qFuzzyIsNull and so count as equal here.
bool FuzzyEqual(qreal a, qreal b)
{
    return qFuzzyCompare(a, b) || (qFuzzyIsNull(a) && qFuzzyIsNull(b));
}

// Decides in setGeometry whether there is anything to do, so rounding noise from a layout must not
// count as a change.
bool SameRect(const QRectF& a, const QRectF& b)
{
    return FuzzyEqual(a.x(), b.x()) && FuzzyEqual(a.y(), b.y()) && FuzzyEqual(a.width(), b.width()) &&
           FuzzyEqual(a.height(), b.height());
}

// A menu shows what follows the tab in its shortcut column. The text is display only: no shortcut
// is set on the action, and the keys themselves are handled in keyPressEvent.
QString EntryLabel(const char* label, QKeySequence::StandardKey key)
{
    return ZTextItemWidget::tr(label) + QLatin1Char('\t') +
           QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

// The two helpers receive a reference to an object still under construction. The signal
// connections below are made to the document the item has now; replacing it with setDocument would
// leave them on the old one.
ZTextItemWidget::ZTextItemWidget(QGraphicsItem* parent, bool usesEditStack)
    : QGraphicsTextItem(parent), QGraphicsLayoutItem(nullptr, false), m_usesEditStack(usesEditStack),
      m_formulaFactory([] { return QSharedPointer<IFormulaDocument>(new ZMmlFormulaDocument); }),
      m_clipboard(std::make_unique<ZTextItemClipboard>(*this)),
      m_fontSizes(std::make_unique<ZTextItemFontSizes>(*this))
{
    // Tells the layout side which graphics item it manages; without it a layout could not reparent
    // the item into its scene.
    setGraphicsItem(this);
    setCursor(Qt::IBeamCursor);
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    // A QMenu takes only a widget as parent and this item is none, so the destructor deletes the
    // menu, and the parentless mapper with it.
    m_contextMenu = new QMenu;
    m_characterMapper = new QSignalMapper;
    // Fires once for each undo step the document records, which keeps the document's own steps and
    // the commands on the undo stack in pairs.
    connect(document(), &QTextDocument::undoCommandAdded, this, &ZTextItemWidget::SlotUndoCommandAdded);
    connect(m_characterMapper, &QSignalMapper::mappedInt, this, &ZTextItemWidget::SlotInsertUnicodeChar);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ZTextItemWidget::DocumentPageSizeChanged);
}

ZTextItemWidget::~ZTextItemWidget()
{
    delete m_contextMenu;
    delete m_characterMapper;
}

QString ZTextItemWidget::GetUndoText()
{
    return s_undoText;
}

void ZTextItemWidget::SetUndoText(const QString& text)
{
    s_undoText = text;
}

// ---------------------------------------------------------------- settings

void ZTextItemWidget::SetSingleLine(bool singleLine)
{
    m_singleLine = singleLine;
    QTextOption option = document()->defaultTextOption();
    if (singleLine) {
        // Single-line mode implies editing, so keyPressEvent and sceneEvent report the line-edit
        // keys as signals from here on.
        m_editing = true;
        setTextInteractionFlags(Qt::TextEditorInteraction);
        // A long line must stay one line and run past the frame; SlotEnsureCursorVisible then
        // scrolls it. The unique connection keeps repeated calls from scrolling twice per signal.
        option.setWrapMode(QTextOption::NoWrap);
        connect(this, &ZTextItemWidget::EnsureCursorVisible, this, &ZTextItemWidget::SlotEnsureCursorVisible,
                Qt::UniqueConnection);
    } else {
        setTextInteractionFlags(Qt::NoTextInteraction);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        disconnect(this, &ZTextItemWidget::EnsureCursorVisible, this,
                   &ZTextItemWidget::SlotEnsureCursorVisible);
        // The blink timer is started by focusInEvent and belongs to single-line mode only; -1
        // means that none is running.
        if (m_blinkTimer >= 0) {
            killTimer(m_blinkTimer);
            m_blinkTimer = -1;
        }
    }
    document()->setDefaultTextOption(option);
    updateGeometry();
}

// Unlike SetReadOnly, this also switches m_editing, and with it the reporting of line-edit keys.
// Making a single-line item not editable takes it out of single-line mode as well.
void ZTextItemWidget::SetEditable(bool editable)
{
    m_editing = editable;
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    if (!editable && m_singleLine)
        SetSingleLine(false);
}

// Changes the interaction flags alone; m_editing and single-line mode keep their values.
void ZTextItemWidget::SetReadOnly(bool readOnly)
{
    setTextInteractionFlags(readOnly ? Qt::NoTextInteraction : Qt::TextEditorInteraction);
}

// Read from the flags instead of a stored member, so the answer is right whichever setter changed
// them last.
bool ZTextItemWidget::IsReadOnly() const
{
    return !(textInteractionFlags() & Qt::TextEditable);
}

void ZTextItemWidget::SetAlignment(Qt::Alignment alignment)
{
    QTextCursor cursor = textCursor();
    QTextBlockFormat format;
    format.setAlignment(alignment);
    // Merging touches the alignment alone and applies to the blocks of the selection, or to the
    // cursor's block when nothing is selected.
    cursor.mergeBlockFormat(format);
    setTextCursor(cursor);
}

Qt::Alignment ZTextItemWidget::GetAlignment() const
{
    return textCursor().blockFormat().alignment();
}

void ZTextItemWidget::SetTextColor(const QColor& color)
{
    QTextCursor cursor = textCursor();
    QTextCharFormat format;
    format.setForeground(QBrush(color));
    cursor.mergeCharFormat(format);
    // textCursor() returned a copy. With no selection the merged colour lives only in that copy,
    // as the format for text typed next, so it has to be put back to take effect.
    setTextCursor(cursor);
}

QColor ZTextItemWidget::GetTextColor() const
{
    return textCursor().charFormat().foreground().color();
}

void ZTextItemWidget::SetWrapMode(QTextOption::WrapMode mode)
{
    QTextOption option = document()->defaultTextOption();
    option.setWrapMode(mode);
    document()->setDefaultTextOption(option);
}

void ZTextItemWidget::ChangeFontSize(int delta)
{
    // A font set in pixels has no point size and the other way round: the
    // size to change is the one the font resolves to.
    QFont itemFont = font();
    const QFontInfo resolved(itemFont);
    const IGUIAppearance* appearance = IGUIAppearance::Instance();
    if (appearance && appearance->IsUsingLegacyFonts()) {
        // pointSize() is -1 for a font set in pixels, and then the resolved size is the base. A
        // result below 1 is refused: 9 points with a delta of -9 leaves the font at 9.
        const int points = itemFont.pointSize() > 0 ? itemFont.pointSize() : resolved.pointSize();
        if (points + delta >= 1)
            itemFont.setPointSize(points + delta);
    } else {
        const int pixels = itemFont.pixelSize() > 0 ? itemFont.pixelSize() : resolved.pixelSize();
        if (pixels + delta > 0)
            itemFont.setPixelSize(pixels + delta);
    }
    // Sets the document's default font, so runs whose own format carries a size keep that size.
    setFont(itemFont);
    update();
}

// Both automatic modes share one connection to SlotEditorSizeChanged, which is why it is unique.
// Switching a mode off leaves it connected; the slot checks the flags itself.
void ZTextItemWidget::SetAutoHeight(bool autoHeight)
{
    m_autoHeight = autoHeight;
    if (autoHeight)
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &ZTextItemWidget::SlotEditorSizeChanged, Qt::UniqueConnection);
}

void ZTextItemWidget::SetAutoWidth(bool autoWidth)
{
    m_autoWidth = autoWidth;
    if (autoWidth)
        connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
                &ZTextItemWidget::SlotEditorSizeChanged, Qt::UniqueConnection);
}

void ZTextItemWidget::SetValidator(QValidator* validator)
{
    // Setting the current validator again has to return before the delete, or the item would go on
    // using a deleted object.
    if (!validator || validator == m_validator)
        return;
    delete m_validator;
    m_validator = validator;
    m_validator->setParent(this);
}

void ZTextItemWidget::SetValidatorRegExp(const QRegExp& expression)
{
    // The cast gives null both when there is no validator and when it is of another kind; in the
    // second case SetValidator deletes the old one.
    if (auto* regExpValidator = qobject_cast<QRegExpValidator*>(m_validator))
        regExpValidator->setRegExp(expression);
    else
        SetValidator(new QRegExpValidator(expression, this));
}

void ZTextItemWidget::MoveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode)
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(operation, mode);
    setTextCursor(cursor);
}

// The point is in item coordinates, which are also the document's. A fuzzy hit gives the nearest
// position, and a miss, reported as -1, becomes the start of the text.
QTextCursor ZTextItemWidget::CursorForPosition(const QPointF& point) const
{
    const int position = document()->documentLayout()->hitTest(point, Qt::FuzzyHit);
    QTextCursor cursor(document());
    cursor.setPosition(qMax(position, 0));
    return cursor;
}

void ZTextItemWidget::ClearSelection()
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return;
    cursor.clearSelection();
    setTextCursor(cursor);
    // Sent only when a selection was really dropped; the early return above keeps listeners from
    // hearing of no change.
    emit copyAvailable(false);
}

void ZTextItemWidget::ConnectLegacyFonts(bool connectSignal)
{
    IGUIAppearance* appearance = IGUIAppearance::Instance();
    if (!appearance)
        return;
    // The connection is unique, so asking for it repeatedly does not convert the fonts several
    // times per switch.
    if (connectSignal)
        connect(appearance, &IGUIAppearance::UpdateLegacyFonts, this, &ZTextItemWidget::UpdateLegacyFonts,
                Qt::UniqueConnection);
    else
        disconnect(appearance, &IGUIAppearance::UpdateLegacyFonts, this, &ZTextItemWidget::UpdateLegacyFonts);
}

void ZTextItemWidget::SetFormulaDocumentFactory(FormulaDocumentFactory factory)
{
    m_formulaFactory = std::move(factory);
}

// ---------------------------------------------------------------- clipboard

bool ZTextItemWidget::CanPaste() const
{
    return m_clipboard->CanPaste();
}

// focusInEvent names cut(), copy() and paste() in SLOT strings, which are matched at run time: a
// rename here compiles but breaks the clipboard manager's connection.
void ZTextItemWidget::cut()
{
    m_clipboard->Cut();
}

void ZTextItemWidget::copy()
{
    m_clipboard->Copy();
}

void ZTextItemWidget::paste()
{
    m_clipboard->Paste();
}

void ZTextItemWidget::selectAll()
{
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    emit copyAvailable(true);
}

QSharedPointer<IFormulaDocument> ZTextItemWidget::SelectedFormula() const
{
    return m_clipboard->SelectedFormula();
}

QMimeData* ZTextItemWidget::CreateMimeDataFromSelection() const
{
    return m_clipboard->CreateMimeDataFromSelection();
}

bool ZTextItemWidget::CanInsertFromMimeData(const QMimeData* source) const
{
    return m_clipboard->CanInsert(source);
}

void ZTextItemWidget::InsertFromMimeData(const QMimeData* source)
{
    m_clipboard->Insert(source);
}

int ZTextItemWidget::PasteResolution() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, 96 dots per inch is assumed, so callers need no check for zero.
    return screen ? qRound(screen->logicalDotsPerInchX()) : 96;
}

void ZTextItemWidget::EmitSizeAndCursorVisible()
{
    // A single-line item does not announce its document size here, as its frame does not follow
    // the text.
    if (!m_singleLine)
        emit DocumentPageSizeChanged(document()->size());
    emit EnsureCursorVisible();
}

// ---------------------------------------------------------------- other slots

void ZTextItemWidget::SlotInsertUnicodeChar(int hexValue)
{
    QTextCursor cursor = textCursor();
    // The value is one UTF-16 code unit, so mapped characters must lie within U+0000 to U+FFFF;
    // 0x03B1 inserts a Greek alpha. A selection is replaced by the character.
    cursor.insertText(QString(QChar(ushort(hexValue & 0xFFFF))));
    setTextCursor(cursor);
}

void ZTextItemWidget::SliderValueChanged(int value)
{
    // The offset is how far the text is moved up behind its frame; the layout geometry stays as it
    // is.
    m_verticalOffset = value;
    PlaceAtOffsets();
    update();
}

void ZTextItemWidget::SlotEnsureCursorVisible()
{
    document()->setTextWidth(boundingRect().width());
    const qreal margin = document()->documentMargin();
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    // The cursor's x in document coordinates: the left margin plus its place in its line. With a
    // block that has no valid line yet, the margin alone is used.
    qreal x = margin;
    if (const QTextLayout* layout = block.layout()) {
        const QTextLine line = layout->lineForTextPosition(cursor.positionInBlock());
        if (line.isValid())
            x += line.cursorToX(cursor.positionInBlock());
    }
    const qreal width = geometry().width();
    // Scrolls just enough to put the cursor at the right margin, or back to the start when it fits
    // without scrolling. With a width of 100 and a margin of 4, a cursor at 150 gives 150 - 96 =
    // 54, and one at 50 gives 0.
    m_horizontalOffset = x < width - margin ? 0.0 : x - (width - margin);
    PlaceAtOffsets();
}

void ZTextItemWidget::SlotEditorSizeChanged(const QSizeF& size)
{
    Q_UNUSED(size);
    if (!m_autoHeight && !m_autoWidth)
        return;
    // Tells the parent layout that the size hint, which is computed from the text, may have
    // changed.
    updateGeometry();
    // Adding the offsets back to the position undoes PlaceAtOffsets and yields the frame's corner:
    // (70, 50) with a horizontal offset of 30 gives (100, 50).
    QRectF rect(pos() + QPointF(m_horizontalOffset, m_verticalOffset), geometry().size());
    const QSizeF documentSize = document()->size();
    if (m_autoHeight)
        rect.setHeight(documentSize.height());
    if (m_autoWidth)
        rect.setWidth(documentSize.width());
    // This can change the text width and so bring the slot back in; setGeometry returns at once
    // for an equal rectangle, which ends the loop.
    setGeometry(rect);
}

void ZTextItemWidget::SlotUndoCommandAdded()
{
    // The command stands for a step the document has already recorded. The stack it goes to must
    // be the one focusInEvent activates, hence the same m_usesEditStack test.
    auto* command = new ZUndoTextEditGraphicsItemCommand(this);
    if (m_usesEditStack)
        ZUndoStack::Instance()->PushEdit(command);
    else
        ZUndoStack::Instance()->Push(command);
}

void ZTextItemWidget::UpdateLegacyFonts(bool isUsingLegacyFonts, bool isRecoverable)
{
    m_fontSizes->FollowLegacyFonts(isUsingLegacyFonts, isRecoverable);
}

void ZTextItemWidget::ConvertFonts(bool toLegacy)
{
    m_fontSizes->Convert(toLegacy);
}

// ---------------------------------------------------------------- layout item

void ZTextItemWidget::PlaceAtOffsets()
{
    // Needed after each change of geometry or offset. A frame at (100, 50) with a horizontal
    // offset of 30 puts the item at (70, 50), so the text starts 30 to the left of the frame.
    setPos(geometry().topLeft() - QPointF(m_horizontalOffset, m_verticalOffset));
}

// The frame seen from the item, which is the part of the document in view. For an item at (70, 50)
// and a frame at (100, 50) of 80 by 20, it is (30, 0) of 80 by 20.
QRectF ZTextItemWidget::boundingRect() const
{
    return mapRectFromParent(geometry());
}

void ZTextItemWidget::setGeometry(const QRectF& rect)
{
    // Copied before the base class overwrites it, for the old size in the resize event.
    const QRectF old = geometry();
    if (SameRect(old, rect))
        return;
    // Has to come before the geometry changes: boundingRect is computed from it, and the scene
    // needs the old area to repaint and reindex the item.
    prepareGeometryChange();
    // The base class bounds the size by the item's minimum and maximum hints, so geometry() can
    // differ from rect; the resize event below reports geometry().
    QGraphicsLayoutItem::setGeometry(rect);
    PlaceAtOffsets();
    // Setting the width lays out the text again, so it is skipped when the width stays the same.
    if (!FuzzyEqual(document()->textWidth(), rect.width()))
        document()->setTextWidth(rect.width());
    if (!m_singleLine)
        emit DocumentPageSizeChanged(document()->size());
    QGraphicsSceneResizeEvent resize;
    resize.setOldSize(old.size());
    resize.setNewSize(geometry().size());
    // Sending through the scene lets event filters see the resize; an item outside a scene gets it
    // directly.
    if (QGraphicsScene* itemScene = scene())
        itemScene->sendEvent(this, &resize);
    else
        sceneEvent(&resize);
}

QSizeF ZTextItemWidget::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    Q_UNUSED(constraint);
    switch (which) {
    case Qt::MinimumSize: {
        // Multi-line text may be shrunk to nothing. A single line asks for its height plus both
        // margins: 15 with a margin of 4 gives 23.
        if (!m_singleLine)
            return QSizeF(0, 0);
        // Called for its effect: asking for the size finishes a pending layout, so that the lines
        // read next exist.
        document()->documentLayout()->documentSize();
        qreal lineHeight = 0;
        const QTextBlock first = document()->firstBlock();
        if (first.isValid() && first.layout() && first.layout()->lineCount() > 0)
            lineHeight = first.layout()->lineAt(0).height();
        return QSizeF(0, lineHeight + 2 * document()->documentMargin());
    }
    // Asks for all the width there is and for the sum of the line heights over all blocks: three
    // lines of 15 give 45.
    case Qt::PreferredSize: {
        document()->documentLayout()->documentSize();
        qreal height = 0;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i)
                height += layout->lineAt(i).height();
        }
        return QSizeF(kSizeLimit, height);
    }
    default:
        return QSizeF(kSizeLimit, kSizeLimit);
    }
}

// ---------------------------------------------------------------- painting

void ZTextItemWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!m_singleLine) {
        // The base item draws a dashed outline for these two states; clearing them in a copy
        // suppresses it without changing the caller's option.
        QStyleOptionGraphicsItem plain(*option);
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        QGraphicsTextItem::paint(painter, &plain, widget);
        return;
    }
    const QRectF clip = boundingRect();
    painter->save();
    // A scrolled line is longer than the frame, so without the clip it would be drawn over
    // neighbouring items.
    painter->setClipRect(clip, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    const QTextCursor cursor = textCursor();
    // A position of -1 draws no cursor; m_cursorPhase is the blink state that timerEvent toggles.
    context.cursorPosition = (m_cursorPhase && isEnabled()) ? cursor.position() : -1;
    if (cursor.hasSelection()) {
        const QPalette palette = QApplication::palette();
        // The selection is drawn in the inactive colours while the focus is elsewhere.
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        selection.format.setBackground(palette.brush(group, QPalette::Highlight));
        selection.format.setForeground(palette.brush(group, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    document()->documentLayout()->draw(painter, context);
    painter->restore();
}

void ZTextItemWidget::timerEvent(QTimerEvent* event)
{
    // Other timers belong to the base classes and must reach them.
    if (event->timerId() != m_blinkTimer) {
        QGraphicsTextItem::timerEvent(event);
        return;
    }
    m_cursorPhase = !m_cursorPhase;
    update();
}

// ---------------------------------------------------------------- events

bool ZTextItemWidget::sceneEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Tab is taken before the base item sees it, which would put a tab into the text or move
        // the focus. Tab and Backtab give the same signal.
        if (m_editing && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
            emit TabPressed();
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return HandleTouch(event);
    default:
        break;
    }
    return QGraphicsTextItem::sceneEvent(event);
}

bool ZTextItemWidget::HandleTouch(QEvent* event)
{
    auto* touch = static_cast<QTouchEvent*>(event);
    // Qt sends the updates and the end of a touch only to a receiver that accepted its beginning.
    event->accept();
    if (touch->touchPoints().isEmpty())
        return true;
    // Only the first touch point drives the cursor; further fingers have no effect.
    const QTouchEvent::TouchPoint& point = touch->touchPoints().first();
    QEvent::Type type = QEvent::GraphicsSceneMouseMove;
    if (event->type() == QEvent::TouchBegin)
        type = QEvent::GraphicsSceneMousePress;
    else if (event->type() == QEvent::TouchEnd)
        type = QEvent::GraphicsSceneMouseRelease;
    QGraphicsSceneMouseEvent mouse(type);
    mouse.setPos(point.pos());
    mouse.setScenePos(point.scenePos());
    mouse.setScreenPos(point.screenPos().toPoint());
    mouse.setLastPos(point.lastPos());
    mouse.setLastScenePos(point.lastScenePos());
    mouse.setLastScreenPos(point.lastScreenPos().toPoint());
    mouse.setButtonDownPos(Qt::LeftButton, point.startPos());
    mouse.setButtonDownScenePos(Qt::LeftButton, point.startScenePos());
    mouse.setButtonDownScreenPos(Qt::LeftButton, point.startScreenPos().toPoint());
    mouse.setButton(Qt::LeftButton);
    // As with a real mouse, a release names the left button as its cause but no longer lists it as
    // held; mouseReleaseEvent tests the first, mouseMoveEvent the second.
    mouse.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    mouse.setModifiers(touch->modifiers());
    if (type == QEvent::GraphicsSceneMousePress)
        mousePressEvent(&mouse);
    else if (type == QEvent::GraphicsSceneMouseMove)
        mouseMoveEvent(&mouse);
    else
        mouseReleaseEvent(&mouse);
    return true;
}

void ZTextItemWidget::keyPressEvent(QKeyEvent* event)
{
    // Taken before anything is handled, to tell at the end whether the cursor moved.
    const int before = textCursor().position();
    // These keys belong to the host while editing: they are reported, do not change the text, and
    // skip the signals at the end.
    if (m_editing) {
        switch (event->key()) {
        case Qt::Key_Escape:
            emit EscapePressed();
            return;
        case Qt::Key_Down:
            emit DownArrowPressed();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit EnterPressed();
            return;
        default:
            break;
        }
    }

    // Undo goes to the shared stack, not to the base item, which would undo in the document alone
    // and leave the stack's command behind.
    if (event->matches(QKeySequence::Undo)) {
        ZUndoStack::Instance()->Undo();
    } else if (event->matches(QKeySequence::Redo)) {
        ZUndoStack::Instance()->Redo();
    } else if (event->matches(QKeySequence::Paste)) {
        // A paste the item refuses is dropped: the base item would paste the
        // clipboard itself, past the validator.
        if (!CanPaste()) {
            event->accept();
            return;
        }
        paste();
    } else if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else {
        // A key whose text the validator refuses ends here, with no change and no signal.
        if (!m_clipboard->PassesValidator(event->text()))
            return;
        QGraphicsTextItem::keyPressEvent(event);
    }

    const QTextCursor cursor = textCursor();
    if (cursor.position() != before)
        emit CursorPositionChanged();
    if (!m_singleLine)
        emit DocumentPageSizeChanged(document()->size());
    if (m_adjustDocument)
        document()->adjustSize();
    emit EnsureCursorVisible();
    emit copyAvailable(cursor.hasSelection());
}

void ZTextItemWidget::keyReleaseEvent(QKeyEvent* event)
{
    QGraphicsTextItem::keyReleaseEvent(event);
}

void ZTextItemWidget::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Recorded before the base item moves the cursor, so a plain click counts as a move too: from
    // 5, a click at 9 is reported on release, and a click at 5 is not.
    m_pressPosition = textCursor().position();
    QGraphicsTextItem::mousePressEvent(event);
}

void ZTextItemWidget::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseMoveEvent(event);
    const QTextCursor cursor = textCursor();
    if ((event->buttons() & Qt::LeftButton) && cursor.position() != m_pressPosition)
        emit CursorPositionChanged();
    emit copyAvailable(cursor.hasSelection());
}

void ZTextItemWidget::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsTextItem::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && textCursor().position() != m_pressPosition)
        emit CursorPositionChanged();
}

bool ZTextItemWidget::AcceptsDrop(const QGraphicsSceneDragDropEvent* event) const
{
    // Asks the virtual check, so a subclass that narrows what can be inserted narrows drops as
    // well.
    return !IsReadOnly() && CanInsertFromMimeData(event->mimeData());
}

void ZTextItemWidget::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!AcceptsDrop(event)) {
        event->ignore();
        return;
    }
    QGraphicsTextItem::dragEnterEvent(event);
}

void ZTextItemWidget::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    if (!AcceptsDrop(event)) {
        event->ignore();
        return;
    }
    QGraphicsTextItem::dragMoveEvent(event);
}

void ZTextItemWidget::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    // The base item would insert any text it finds, past the validator, and
    // a formula's MathML as plain text.
    if (!AcceptsDrop(event)) {
        event->ignore();
        return;
    }
    if (!ZTextItemClipboard::HasFormulaFormat(event->mimeData())) {
        QGraphicsTextItem::dropEvent(event);
        // The base item inserted the text itself, so the signals that follow a key press have to
        // be sent here.
        EmitSizeAndCursorVisible();
        return;
    }
    // A formula is copied where it lands, even when dragged within the item:
    // the drag's source keeps its own.
    setTextCursor(CursorForPosition(event->pos()));
    InsertFromMimeData(event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ZTextItemWidget::focusInEvent(QFocusEvent* event)
{
    QGraphicsTextItem::focusInEvent(event);
    const QStringList formats = ZTextItemClipboard::Formats();
    const bool editable = !IsReadOnly();
    // A read-only item registers null for cut and paste, leaving only copy. The signal and slot
    // names are strings resolved at run time.
    ZClipboardManager::Instance()->SetTarget(this, formats, SIGNAL(copyAvailable(bool)),
                                             editable ? SLOT(cut()) : nullptr, SLOT(copy()),
                                             editable ? SLOT(paste()) : nullptr);
    emit copyAvailable(!textCursor().selectedText().isEmpty());
    if (m_usesEditStack)
        ZUndoStack::Instance()->ActivateEditStack();
    // The flash time covers a full on and off cycle, so the phase toggles at half of it: 1000 ms
    // gives a 500 ms timer. The test for a running timer prevents a second one, whose id would
    // replace the first.
    if (m_singleLine && m_blinkTimer < 0) {
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        if (flashTime > 0)
            m_blinkTimer = startTimer(flashTime / 2, Qt::CoarseTimer);
    }
    emit focused(true);
}

void ZTextItemWidget::focusOutEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    // A popup, such as this item's own menu, takes the focus only for a while: the registration,
    // the edit stack and the selection must survive for its entries to act on.
    const bool toPopup = reason == Qt::PopupFocusReason;
    if (m_singleLine) {
        if (m_blinkTimer >= 0)
            killTimer(m_blinkTimer);
        m_blinkTimer = -1;
        m_cursorPhase = false;
        // An unfocused line shows its beginning, with no cursor, wherever the cursor was.
        m_horizontalOffset = 0;
        PlaceAtOffsets();
    }
    QGraphicsTextItem::focusOutEvent(event);
    // Only this item's own registration ends: another item may have taken
    // the focus and registered already.
    ZClipboardManager* clipboardManager = ZClipboardManager::Instance();
    if (!toPopup && clipboardManager->GetTarget() == this)
        clipboardManager->ClearTarget();
    if (m_usesEditStack && !toPopup)
        ZUndoStack::Instance()->ActivateMainStack(true);
    // Switching to another window keeps the selection, so it is still there on return.
    if (reason != Qt::ActiveWindowFocusReason && !toPopup)
        ClearSelection();
    // While the item's menu is open, editing is not over, whatever reason the focus change gives.
    if (!m_contextMenu->isVisible() && !toPopup)
        emit EditingFinished();
    emit focused(false);
}

void ZTextItemWidget::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    // The default entries come first; the workspace may add its own, such
    // as characters mapped to their code points.
    BuildContextMenu();
    if (IWorkspace* workspace = GetProgressSink())
        workspace->FillTextItemContextMenu(this, m_contextMenu, m_characterMapper);
    // Sent after the entries are in and before the menu is shown, so listeners can still change
    // them.
    emit AboutToShowContextMenu(m_contextMenu);
    ZViewSceneTransformer* transformer = ZViewSceneTransformer::Instance();
    // True means that the transformer has dealt with the menu; showing it again below would open
    // it twice.
    if (transformer && transformer->ShowMenuAtItemPoint(this, m_contextMenu, event->pos()))
        return;
    m_contextMenu->exec(QCursor::pos());
    event->accept();
}

void ZTextItemWidget::BuildContextMenu()
{
    // Clearing deletes the actions the menu owns, so no pointer to an entry may be kept from one
    // build to the next.
    m_contextMenu->clear();
    const bool editable = !IsReadOnly();
    const bool hasSelection = textCursor().hasSelection();
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    if (editable) {
        QAction* undo = m_contextMenu->addAction(EntryLabel("&Undo", QKeySequence::Undo),
                                                 ZUndoStack::Instance(), &ZUndoStack::Undo);
        // The document's own undo state decides whether the entry is enabled, while the action
        // runs on the shared stack.
        undo->setEnabled(document()->isUndoAvailable());
        QAction* redo = m_contextMenu->addAction(EntryLabel("&Redo", QKeySequence::Redo),
                                                 ZUndoStack::Instance(), &ZUndoStack::Redo);
        redo->setEnabled(document()->isRedoAvailable());
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(EntryLabel("Cu&t", QKeySequence::Cut), this, &ZTextItemWidget::cut)
            ->setEnabled(hasSelection);
    }
    // Text that can be selected but not edited still offers Copy.
    if (editable || (flags & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)))
        m_contextMenu->addAction(EntryLabel("&Copy", QKeySequence::Copy), this, &ZTextItemWidget::copy)
            ->setEnabled(hasSelection);
    if (editable)
        m_contextMenu->addAction(EntryLabel("&Paste", QKeySequence::Paste), this, &ZTextItemWidget::paste)
            ->setEnabled(CanPaste());
    m_contextMenu->addSeparator();
    m_contextMenu
        ->addAction(EntryLabel("Select All", QKeySequence::SelectAll), this, &ZTextItemWidget::selectAll)
        ->setEnabled(!document()->isEmpty());
    // Sets apart the entries the host adds afterwards; a menu hides a separator at its end by
    // default.
    m_contextMenu->addSeparator();
}
