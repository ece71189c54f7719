/*
 * Replays one text edit through the item's QTextDocument; the command stores no text itself, so
 * each step relies on the document's own undo history standing at the matching position.
 */
#include "Plot/ZUndoTextEditGraphicsItemCommand.h"

#include "Plot/ZTextItemWidget.h"

#include <QTextDocument>

ZUndoTextEditGraphicsItemCommand::ZUndoTextEditGraphicsItemCommand(ZTextItemWidget* item) : m_item(item)
{
    setText(ZTextItemWidget::GetUndoText());
}

void ZUndoTextEditGraphicsItemCommand::redo()
{
    if (m_firstRedoPending) {
        m_firstRedoPending = false;
        return;
    }
    // QPointer turns null when the item is deleted.
    if (!m_item || !m_item->document())
        return;
    m_item->document()->redo();
    emit m_item->UndoRedoOccurred();
}

void ZUndoTextEditGraphicsItemCommand::undo()
{
    if (!m_item || !m_item->document())
        return;
    m_item->document()->undo();
    emit m_item->UndoRedoOccurred();
}
