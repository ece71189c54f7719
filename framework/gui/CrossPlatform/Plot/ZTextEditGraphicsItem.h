#pragma once

#include "Foundation/Events/ZEvent.h"

#include <QGraphicsWidget>
#include <QPointer>
#include <QTextCursor>
#include <QTextOption>

class QGraphicsLinearLayout;
class QGraphicsProxyWidget;
class QMenu;
class QMimeData;
class ZScrollBar;
class ZTextItemWidget;

// The plot's text box: an editor laid out beside a vertical scroll bar that
// shows only while the text is taller than the box. Optionally fits the
// editor's font so that the whole text fits the box (then it never scrolls),
// sets the selection in superscript or subscript, forwards the editor's line
// keys and raises ContextMenu before the editor's context menu shows.
// GUI thread only.
class ZTextEditGraphicsItem : public QGraphicsWidget
{
    Q_OBJECT

public:
    ZTextEditGraphicsItem(QGraphicsItem* parent, bool usesEditStack);
    ~ZTextEditGraphicsItem() override;

    // Raised with (this box, the menu) after the editor has filled its
    // context menu and before it shows, so that owners can add entries.
    ZEvent<QGraphicsItem*, QMenu*> ContextMenu;

    virtual QColor GetTextColor() const;
    void SetTextColor(const QColor& color);
    // The font of the editor cursor's character format.
    virtual QFont GetFont() const;
    // Merges the font into the editor cursor's character format.
    virtual void SetFont(const QFont& font);
    virtual QTextCursor GetTextCursor() const;
    virtual void SetAlignment(Qt::Alignment alignment);
    Qt::Alignment GetAlignment() const;
    virtual void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    virtual void SetHtml(const QString& html);
    virtual void SetPlainText(const QString& text);
    virtual QMimeData* CreateMimeDataFromSelection() const;
    virtual void InsertFromMimeData(const QMimeData* source);
    virtual bool CanInsertFromMimeData(const QMimeData* source) const;
    void SetWrapMode(QTextOption::WrapMode mode);
    // The editor document's own undo and redo.
    void Undo();
    void Redo();
    void SetAdjustDocumentSize(bool adjust);
    void SetContentsMargins(double left, double top, double right, double bottom);
    // Stores the flag; switching it on fits the font at once.
    void SetAutoFitFont(bool on);
    bool IsAutoFitFont() const { return m_autoFitFont; }

    // Steps the editor's font until the whole document fits the box at the
    // largest size that does (auto-fit on). Gives up after eleven steps that
    // leave the document's size unchanged. Answers the steps taken.
    int FitFontToBox();

    ZTextItemWidget* GetEditor() const { return m_editor; }
    ZScrollBar* GetScrollBar() const { return m_scrollBar; }
    // Whether the scroll bar is in the layout and shown.
    bool IsScrollBarShown() const;

signals:
    void EnterPressed();
    void EscapePressed();
    void CursorPositionChanged();
    void AboutToShowContextMenu(QMenu* contextMenu);
    void TextChanged();
    // Declared for owners; the box itself does not emit it.
    void DocumentSizeChanged(QSizeF size);

protected slots:
    void DocumentPageSizeChanged(QSizeF size);
    void EnsureCursorVisible();
    void SlotContentsChanged();
    void SlotSuperScript();
    void SlotSubScript();
    void SlotAboutToShowContextMenu(QMenu* contextMenu);
    // Subclasses that follow the editor's focus override it.
    virtual void OnTextBoxFocusChanged(bool focused);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    void UpdateScrollBar();
    bool IsProxyInLayout() const;
    void SetSelectionVerticalAlignment(QTextCharFormat::VerticalAlignment alignment);

    ZScrollBar* m_scrollBar = nullptr;
    QGraphicsProxyWidget* m_proxy = nullptr;
    // A child item: gone when someone deletes it, and then the box forwards
    // nothing.
    QPointer<ZTextItemWidget> m_editor;
    QGraphicsLinearLayout* m_layout = nullptr;
    bool m_autoFitFont = false;
    // Set while fitting: the font steps change the document, which must not
    // start another fit.
    bool m_fitting = false;
};
