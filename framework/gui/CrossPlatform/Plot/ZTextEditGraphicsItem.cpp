/*
 * Shows editable text in a graphics box and copes in one of two ways with text that outgrows it.
 * Normally an embedded scroll bar joins the layout while the document is taller than the editor,
 * and its value drives the editor's scroll slot. With auto-fit on, the bar is taken away and the
 * font is stepped until the text fills the box. Signals of the editor and its document lead to
 * UpdateScrollBar or FitFontToBox, or are passed on as the box's own. Setters that reach the
 * editor do nothing when there is none.
 */
#include "Plot/ZTextEditGraphicsItem.h"

#include "Plot/IGUIAppearance.h"
#include "Plot/ZScrollBar.h"
#include "Plot/ZTextItemWidget.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QGraphicsLinearLayout>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneWheelEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Steps that leave the document's size unchanged before a fit gives up: at
// the smallest font, or where a step no longer changes the layout.
const int kUnchangedStepLimit = 11;

bool FuzzyEqualRect(const QRectF& a, const QRectF& b)
{
    // qFuzzyCompare is relative and fails when one side is exactly 0, a usual value for x and y,
    // so both sides are moved up by 1: 0 against 1e-13 then counts as equal.
    return qFuzzyCompare(a.x() + 1, b.x() + 1) && qFuzzyCompare(a.y() + 1, b.y() + 1) &&
           qFuzzyCompare(a.width() + 1, b.width() + 1) && qFuzzyCompare(a.height() + 1, b.height() + 1);
}

bool UsesLegacyFonts()
{
    const IGUIAppearance* appearance = IGUIAppearance::Instance();
    return appearance && appearance->IsUsingLegacyFonts();
}

QRectF DocumentRect(QTextDocument* document)
{
    return document->documentLayout()->frameBoundingRect(document->rootFrame());
}

} // namespace

ZTextEditGraphicsItem::ZTextEditGraphicsItem(QGraphicsItem* parent, bool usesEditStack)
    : QGraphicsWidget(parent, Qt::WindowFlags())
{
    setCursor(Qt::IBeamCursor);

    m_editor = new ZTextItemWidget(this, usesEditStack);
    m_editor->setTextInteractionFlags(Qt::TextEditorInteraction);
    m_editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_scrollBar = new ZScrollBar(Qt::Vertical);
    m_scrollBar->setObjectName(QStringLiteral("EmbeddedVerticalScrollBar"));
    m_proxy = new QGraphicsProxyWidget(this);
    m_proxy->setWidget(m_scrollBar);
    m_proxy->hide();
    m_proxy->setMinimumHeight(0);
    m_proxy->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
    // Focus given to the bar goes to the editor, so that typing continues after scrolling.
    m_proxy->setFocusProxy(m_editor);

    m_layout = new QGraphicsLinearLayout(Qt::Horizontal);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Only the editor is laid out at first; UpdateScrollBar adds the proxy once the text
    // overflows.
    m_layout->addItem(m_editor);
    setLayout(m_layout);
    setFocusProxy(m_editor);

    connect(m_editor, &ZTextItemWidget::DocumentPageSizeChanged, this,
            &ZTextEditGraphicsItem::DocumentPageSizeChanged);
    // The editor's scroll slot is protected: connected by its signature.
    connect(m_scrollBar, SIGNAL(valueChanged(int)), m_editor, SLOT(SliderValueChanged(int)));
    connect(m_editor, &ZTextItemWidget::EnsureCursorVisible, this,
            &ZTextEditGraphicsItem::EnsureCursorVisible);
    connect(m_editor, &ZTextItemWidget::EnterPressed, this, &ZTextEditGraphicsItem::EnterPressed);
    connect(m_editor, &ZTextItemWidget::EscapePressed, this, &ZTextEditGraphicsItem::EscapePressed);
    connect(m_editor, &ZTextItemWidget::CursorPositionChanged, this,
            &ZTextEditGraphicsItem::CursorPositionChanged);
    connect(m_editor, &ZTextItemWidget::AboutToShowContextMenu, this,
            &ZTextEditGraphicsItem::AboutToShowContextMenu);
    // Bound to the document the editor has now; if the editor were given another one, this
    // connection would have to be made again.
    connect(m_editor->document(), &QTextDocument::contentsChanged, this,
            &ZTextEditGraphicsItem::SlotContentsChanged);
    connect(m_editor, &ZTextItemWidget::AboutToShowContextMenu, this,
            &ZTextEditGraphicsItem::SlotAboutToShowContextMenu);
    connect(m_editor, &ZTextItemWidget::focused, this, &ZTextEditGraphicsItem::OnTextBoxFocusChanged);

    m_editor->setInputMethodHints(m_editor->inputMethodHints() | Qt::ImhNoPredictiveText | Qt::ImhMultiLine);
}

ZTextEditGraphicsItem::~ZTextEditGraphicsItem()
{
    // The editor outlives this body (the base deletes the children) and
    // loses its focus then: nothing of it may reach the box any more.
    if (m_editor) {
        m_editor->document()->disconnect(this);
        m_editor->disconnect(this);
    }
}

QColor ZTextEditGraphicsItem::GetTextColor() const
{
    return m_editor ? m_editor->GetTextColor() : QColor();
}

void ZTextEditGraphicsItem::SetTextColor(const QColor& color)
{
    if (m_editor)
        m_editor->SetTextColor(color);
}

QFont ZTextEditGraphicsItem::GetFont() const
{
    // The font at the text cursor, not the widget's own font(), which event() hands to the editor.
    return m_editor ? m_editor->textCursor().charFormat().font() : QFont();
}

void ZTextEditGraphicsItem::SetFont(const QFont& font)
{
    if (!m_editor)
        return;
    QTextCharFormat format;
    format.setFont(font);
    QTextCursor cursor = m_editor->textCursor();
    // Applies to the selection, or without one to the text typed next at this cursor. The cursor
    // is a local copy, so it has to be set back for the latter to take effect.
    cursor.mergeCharFormat(format);
    m_editor->setTextCursor(cursor);
}

QTextCursor ZTextEditGraphicsItem::GetTextCursor() const
{
    return m_editor ? m_editor->textCursor() : QTextCursor();
}

void ZTextEditGraphicsItem::SetAlignment(Qt::Alignment alignment)
{
    if (m_editor)
        m_editor->SetAlignment(alignment);
}

Qt::Alignment ZTextEditGraphicsItem::GetAlignment() const
{
    return m_editor ? m_editor->GetAlignment() : Qt::AlignLeft;
}

void ZTextEditGraphicsItem::SetReadOnly(bool readOnly)
{
    if (m_editor)
        m_editor->SetReadOnly(readOnly);
}

bool ZTextEditGraphicsItem::IsReadOnly() const
{
    return m_editor ? m_editor->IsReadOnly() : false;
}

void ZTextEditGraphicsItem::SetHtml(const QString& html)
{
    if (m_editor)
        m_editor->setHtml(html);
}

void ZTextEditGraphicsItem::SetPlainText(const QString& text)
{
    if (m_editor)
        m_editor->setPlainText(text);
}

QMimeData* ZTextEditGraphicsItem::CreateMimeDataFromSelection() const
{
    return m_editor ? m_editor->CreateMimeDataFromSelection() : nullptr;
}

void ZTextEditGraphicsItem::InsertFromMimeData(const QMimeData* source)
{
    if (m_editor)
        m_editor->InsertFromMimeData(source);
}

bool ZTextEditGraphicsItem::CanInsertFromMimeData(const QMimeData* source) const
{
    return m_editor ? m_editor->CanInsertFromMimeData(source) : false;
}

void ZTextEditGraphicsItem::SetWrapMode(QTextOption::WrapMode mode)
{
    if (!m_editor)
        return;
    // Starts from the present option so that its other settings, such as alignment and tabs,
    // survive.
    QTextOption option = m_editor->document()->defaultTextOption();
    option.setWrapMode(mode);
    m_editor->document()->setDefaultTextOption(option);
}

void ZTextEditGraphicsItem::Undo()
{
    if (m_editor)
        m_editor->document()->undo();
}

void ZTextEditGraphicsItem::Redo()
{
    if (m_editor)
        m_editor->document()->redo();
}

void ZTextEditGraphicsItem::SetAdjustDocumentSize(bool adjust)
{
    if (m_editor)
        m_editor->SetAdjustDocumentSize(adjust);
}

void ZTextEditGraphicsItem::SetContentsMargins(double left, double top, double right, double bottom)
{
    m_layout->setContentsMargins(left, top, right, bottom);
}

void ZTextEditGraphicsItem::SetAutoFitFont(bool on)
{
    // Switching off keeps the font size the fit arrived at; the bar can return only when
    // UpdateScrollBar next runs.
    m_autoFitFont = on;
    if (!on)
        return;
    // A fitted text never scrolls: a bar shown before goes, as it would
    // have had the text fitted from the start.
    if (IsProxyInLayout())
        m_layout->removeItem(m_proxy);
    // Leaving the layout does not hide the proxy, which is still a child item of the box.
    m_proxy->hide();
    m_scrollBar->setValue(0);
    FitFontToBox();
}

bool ZTextEditGraphicsItem::IsProxyInLayout() const
{
    for (int i = 0; i < m_layout->count(); ++i)
        if (m_layout->itemAt(i) == m_proxy)
            return true;
    return false;
}

bool ZTextEditGraphicsItem::IsScrollBarShown() const
{
    // Also false while the box itself is hidden, since a child item is visible only if its parents
    // are.
    return IsProxyInLayout() && m_proxy->isVisible();
}

// Grows the font while the text lies inside the box, then shrinks it while the text sticks out,
// and returns the number of steps taken. Growth ends on the first size that overflows, so the
// second loop normally takes that step back: if the fourth step up is the last to fit, the fifth
// overflows and one step down follows, six in all. Returns 0 when auto-fit is off, the document is
// empty or the text already matches the box.
int ZTextEditGraphicsItem::FitFontToBox()
{
    if (!m_editor || !m_autoFitFont || m_fitting)
        return 0;
    QTextDocument* document = m_editor->document();
    if (!document || !document->documentLayout() || document->isEmpty())
        return 0;
    QRectF text = DocumentRect(document);
    if (text.isNull())
        return 0;
    // A font step that changes the document raises contentsChanged, which leads back here through
    // SlotContentsChanged; the flag makes that inner call return at once.
    m_fitting = true;
    const QRectF box(QPointF(0, 0), size());
    int steps = 0;
    // One step of the editor's font; false once too many steps changed
    // nothing.
    int unchanged = 0;
    const auto step = [&](int delta) {
        m_editor->ChangeFontSize(delta);
        ++steps;
        const QRectF next = DocumentRect(document);
        const bool same = next == text;
        text = next;
        // Ten steps without effect are let pass and the eleventh ends the loop. They are counted
        // over the whole loop, not only in a row.
        return !same || ++unchanged < kUnchangedStepLimit;
    };
    if (box.contains(text) && !FuzzyEqualRect(box, text)) {
        while (!FuzzyEqualRect(box, text)) {
            if (!step(+1) || !box.contains(text))
                break;
        }
    }
    if (!box.contains(text) && !FuzzyEqualRect(box, text)) {
        // The shrinking loop gets its own full allowance, whatever growing used up.
        unchanged = 0;
        const bool legacy = UsesLegacyFonts();
        // QFont gives -1 for the unit its size was not set in, so the lower limit is read in
        // points for legacy fonts and in pixels otherwise.
        while (!FuzzyEqualRect(box, text) && (legacy ? font().pointSize() : font().pixelSize()) > 1) {
            if (!step(-1) || box.contains(text))
                break;
        }
    }
    m_fitting = false;
    update();
    return steps;
}

void ZTextEditGraphicsItem::UpdateScrollBar()
{
    if (m_autoFitFont || !m_editor)
        return;
    const double editorHeight = m_editor->geometry().height();
    const double documentHeight = m_editor->document()->size().height();
    // Read once before any change: the proxy may be added only when absent and removed only when
    // present, and this runs again with the bar already in place.
    const bool inLayout = IsProxyInLayout();
    if (documentHeight > editorHeight) {
        m_proxy->show();
        if (!inLayout)
            m_layout->addItem(m_proxy);
    } else {
        if (inLayout)
            m_layout->removeItem(m_proxy);
        m_proxy->hide();
        m_scrollBar->setValue(0);
    }
    // The range is the hidden part of the text and the page step the visible part: a document 250
    // high in an editor 100 high gives 0 to 150 with a page of 100.
    m_scrollBar->setRange(0, std::max(0, int(documentHeight - editorHeight)));
    m_scrollBar->setPageStep(int(editorHeight));
}

void ZTextEditGraphicsItem::DocumentPageSizeChanged(QSizeF)
{
    UpdateScrollBar();
}

// Scrolls so that the bottom of the cursor's line meets the bottom edge of the editor. A line at
// 180 with height 20 in an editor 100 high gives 100; a line near the top gives a negative value,
// which the bar limits to the start of its range.
void ZTextEditGraphicsItem::EnsureCursorVisible()
{
    if (!m_editor || m_editor->IsSingleLine())
        return;
    const QTextCursor cursor = m_editor->textCursor();
    const QTextBlock block = cursor.block();
    QTextLayout* blockLayout = block.layout();
    if (!blockLayout)
        return;
    const QTextLine line = blockLayout->lineForTextPosition(cursor.positionInBlock());
    // A block that has not been laid out yet has no line to scroll to.
    if (!line.isValid())
        return;
    // The line's y counts from its block, so the block's top in the document is added.
    const double top = m_editor->document()->documentLayout()->blockBoundingRect(block).top() + line.y();
    m_scrollBar->setValue(int(top + line.height() - m_editor->geometry().height()));
}

void ZTextEditGraphicsItem::SlotContentsChanged()
{
    // Fitted before the signal goes out, so that listeners find the text at its final size.
    if (m_autoFitFont)
        FitFontToBox();
    emit TextChanged();
}

void ZTextEditGraphicsItem::SetSelectionVerticalAlignment(QTextCharFormat::VerticalAlignment alignment)
{
    if (!m_editor)
        return;
    QTextCursor cursor = m_editor->textCursor();
    // Without a selection nothing changes, not even the format of text typed next. Neither slot
    // toggles: asking for superscript twice leaves superscript.
    if (!cursor.hasSelection())
        return;
    QTextCharFormat format = cursor.charFormat();
    format.setVerticalAlignment(alignment);
    cursor.setCharFormat(format);
    m_editor->setTextCursor(cursor);
}

void ZTextEditGraphicsItem::SlotSuperScript()
{
    SetSelectionVerticalAlignment(QTextCharFormat::AlignSuperScript);
}

void ZTextEditGraphicsItem::SlotSubScript()
{
    SetSelectionVerticalAlignment(QTextCharFormat::AlignSubScript);
}

void ZTextEditGraphicsItem::SlotAboutToShowContextMenu(QMenu* contextMenu)
{
    QGraphicsItem* self = this;
    // The same menu has already gone out with the box's AboutToShowContextMenu signal, which the
    // constructor connects first; handlers here can add to what those receivers left.
    ContextMenu.Raise(self, contextMenu);
}

void ZTextEditGraphicsItem::OnTextBoxFocusChanged(bool) {}

bool ZTextEditGraphicsItem::event(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        // The editor must have the new font before the fit, which measures the document as it is
        // laid out.
        if (m_editor)
            m_editor->setFont(font());
        if (m_autoFitFont)
            FitFontToBox();
        update();
    }
    return QGraphicsWidget::event(event);
}

void ZTextEditGraphicsItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    // size() already holds the new size when this event arrives, so the fit works on the new box.
    if (m_autoFitFont)
        FitFontToBox();
    QGraphicsWidget::resizeEvent(event);
}

void ZTextEditGraphicsItem::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    // A scene wheel event has one delta and an orientation, a QWheelEvent a delta per axis: 120 on
    // a vertical wheel becomes (0, 120).
    const QPoint delta =
        event->orientation() == Qt::Horizontal ? QPoint(event->delta(), 0) : QPoint(0, event->delta());
    QWheelEvent wheel(QPointF(event->pos().toPoint()), QPointF(event->screenPos()), QPoint(), delta,
                      event->buttons(), event->modifiers(), Qt::NoScrollPhase, false);
    // Sent straight to the bar, so that turning the wheel over the text scrolls it too.
    QCoreApplication::sendEvent(m_scrollBar, &wheel);
    // A turn the bar did not use stays unaccepted, and the scene can offer it to the items
    // beneath.
    event->setAccepted(wheel.isAccepted());
}
