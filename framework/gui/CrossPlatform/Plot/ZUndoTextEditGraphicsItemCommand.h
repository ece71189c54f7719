#pragma once

#include <QPointer>
#include <QUndoCommand>

class ZTextItemWidget;

// One text edit of a text item on the undo stack. The edit has already
// happened in the item's document when the command is pushed, so the push's
// redo() does nothing; later redo() and undo() replay the document's own
// undo steps. Never merges. Does nothing once the item is gone. GUI thread.
class ZUndoTextEditGraphicsItemCommand : public QUndoCommand
{
public:
    explicit ZUndoTextEditGraphicsItemCommand(ZTextItemWidget* item);

    void redo() override;
    void undo() override;

private:
    bool m_firstRedoPending = true;
    QPointer<ZTextItemWidget> m_item;
};
