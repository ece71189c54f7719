#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Plot/ZScaleState.h"

#include <QPointer>
#include <QString>
#include <QUndoCommand>

class ZLinearAxis;
class ZRenderSet;

// The undo step that follows a change of which runs a render set shows: it
// takes the scale of the set's dependent and independent axes when it is
// built, does nothing on redo, and puts both axes back on undo (the
// independent first). With the null token and the text "Scale Value
// Restoration" it marks the end of a run-menu change. Axes that are gone are
// skipped.
class ZRenderSetRedoUndoAddOrRemoveRenderer : public QUndoCommand
{
public:
    ZRenderSetRedoUndoAddOrRemoveRenderer(ZRenderSet* set, const ZDataToken& token, const QString& text);

    void redo() override {}
    void undo() override;

    const ZDataToken& GetToken() const { return m_token; }

private:
    ZDataToken m_token;
    QPointer<ZLinearAxis> m_dependentAxis;
    QPointer<ZLinearAxis> m_independentAxis;
    ZScaleState m_dependentBefore;
    ZScaleState m_independentBefore;
};
