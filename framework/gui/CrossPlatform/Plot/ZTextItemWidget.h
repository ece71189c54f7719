#pragma once

#include "Plot/IFormulaDocument.h"

#include <QGraphicsLayoutItem>
#include <QGraphicsTextItem>
#include <QMap>
#include <QRegExp>
#include <QSharedPointer>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include <functional>
#include <memory>

class QMenu;
class QMimeData;
class QSignalMapper;
class QValidator;
class ZTextItemClipboard;
class ZTextItemFontSizes;

// The plot library's editable rich-text item: a graphics text item that
// layouts can place, with a single-line mode that scrolls to keep the cursor
// in view, line-edit keys reported as signals, an optional validator for
// typed and pasted text, pasted MathML formulas kept as object characters,
// text edits recorded on the undo stack's edit stack, registration with the
// clipboard manager while it has the focus, and a context menu the host may
// fill. GUI thread only.
class ZTextItemWidget : public QGraphicsTextItem, public QGraphicsLayoutItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsLayoutItem)

public:
    // A formula object: the character U+FFFC whose format has this object
    // type and holds its IFormulaDocument under the property of the same id.
    static constexpr int kFormulaObjectType = QTextFormat::UserObject + 1;
    static constexpr int kFormulaProperty = QTextFormat::UserObject + 1;

    using FormulaDocumentFactory = std::function<QSharedPointer<IFormulaDocument>()>;

    ZTextItemWidget(QGraphicsItem* parent, bool usesEditStack);
    ~ZTextItemWidget() override;

    void SetSingleLine(bool singleLine);
    bool IsSingleLine() const { return m_singleLine; }
    void SetEditable(bool editable);
    bool IsEditing() const { return m_editing; }
    virtual void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    virtual void SetAlignment(Qt::Alignment alignment);
    Qt::Alignment GetAlignment() const;
    void SetTextColor(const QColor& color);
    QColor GetTextColor() const;
    void SetWrapMode(QTextOption::WrapMode mode);
    void ChangeFontSize(int delta);
    void SetAutoHeight(bool autoHeight);
    void SetAutoWidth(bool autoWidth);
    void SetAdjustDocumentSize(bool adjust) { m_adjustDocument = adjust; }
    // Adopts the validator as a child (a previous one is deleted); null is ignored.
    void SetValidator(QValidator* validator);
    QValidator* GetValidator() const { return m_validator; }
    // Gives the item's regular-expression validator a new expression,
    // creating the validator when the item has none.
    void SetValidatorRegExp(const QRegExp& expression);
    void MoveCursor(QTextCursor::MoveOperation operation,
                    QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    QTextCursor CursorForPosition(const QPointF& point) const;
    void ClearSelection();
    void ConnectLegacyFonts(bool connectSignal);
    // Converts the fonts of the whole text between pixel sizes and the point
    // sizes recorded when they were made pixel sizes.
    void ConvertFonts(bool toLegacy);
    QMenu* GetContextMenu() const { return m_contextMenu; }
    QSignalMapper* GetCharacterMapper() const { return m_characterMapper; }
    qreal GetHorizontalOffset() const { return m_horizontalOffset; }
    int GetVerticalOffset() const { return m_verticalOffset; }

    // Fills the context menu with the standard edit entries.
    void BuildContextMenu();

    virtual QMimeData* CreateMimeDataFromSelection() const;
    virtual void InsertFromMimeData(const QMimeData* source);
    virtual bool CanInsertFromMimeData(const QMimeData* source) const;

    // The formula document under the cursor's one selected character, or null.
    QSharedPointer<IFormulaDocument> SelectedFormula() const;
    // Where pasted formulas get their documents; the MathML renderer's by default.
    void SetFormulaDocumentFactory(FormulaDocumentFactory factory);

    static QString GetUndoText();
    static void SetUndoText(const QString& text);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void setGeometry(const QRectF& rect) override;

public slots:
    bool CanPaste() const;
    void cut();
    void copy();
    void paste();
    void selectAll();

signals:
    void DocumentPageSizeChanged(const QSizeF& size);
    void IdealSizeChanged(const QSizeF& size);
    void EnsureCursorVisible();
    void EnterPressed();
    void EscapePressed();
    void TabPressed();
    void DownArrowPressed();
    void EditingFinished();
    void copyAvailable(bool available);
    void CursorPositionChanged();
    void AboutToShowContextMenu(QMenu* contextMenu);
    void UndoRedoOccurred();
    void focused(bool hasFocus);

protected slots:
    void SlotInsertUnicodeChar(int hexValue);
    void SliderValueChanged(int value);
    void SlotEnsureCursorVisible();
    void SlotEditorSizeChanged(const QSizeF& size);
    virtual void SlotUndoCommandAdded();
    void UpdateLegacyFonts(bool isUsingLegacyFonts, bool isRecoverable);

protected:
    void timerEvent(QTimerEvent* event) override;
    bool sceneEvent(QEvent* event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    // Drops go through the same checks as a paste: data the item would not
    // paste is refused, and a dropped formula becomes a formula object.
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;

    // The horizontal resolution pasted HTML font sizes are converted for:
    // the desktop's logical dots per inch.
    virtual int PasteResolution() const;

private:
    Q_DISABLE_COPY(ZTextItemWidget)

    // The item at its layout place, shifted by the scroll offsets.
    void PlaceAtOffsets();
    void EmitSizeAndCursorVisible();
    bool AcceptsDrop(const QGraphicsSceneDragDropEvent* event) const;
    // Handles touch events as left-button mouse events.
    bool HandleTouch(QEvent* event);

    bool m_cursorPhase = false;
    int m_blinkTimer = -1;
    QMenu* m_contextMenu = nullptr;
    QSignalMapper* m_characterMapper = nullptr;
    bool m_singleLine = false;
    bool m_usesEditStack = false;
    bool m_editing = false;
    bool m_autoHeight = false;
    bool m_autoWidth = false;
    bool m_adjustDocument = false;
    qreal m_horizontalOffset = 0.0;
    int m_verticalOffset = 0;
    int m_pressPosition = 0;
    QValidator* m_validator = nullptr;
    FormulaDocumentFactory m_formulaFactory;

    // The collaborators that do the work, each over this object.
    friend class ZTextItemClipboard;
    friend class ZTextItemFontSizes;
    std::unique_ptr<ZTextItemClipboard> m_clipboard;
    std::unique_ptr<ZTextItemFontSizes> m_fontSizes;

    static QString s_undoText;
};
