/*
 * Swaps the measurement on a plot's independent axis and remembers the token, name and scale state
 * needed to go back. All of these are gathered at construction, while the plot still shows the old
 * measurement. Redo sets only the new token; undo sets the old token and then the saved scale
 * state.
 */
#include "Render/UndoCommands/ZRedoUndoIndependentMeasurementChange.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZLinearAxis.h"
#include "Render/PlotArea/ZPlotArea.h"

namespace {
// The name of a token's measurement; empty when the repository does not know it.
QString MeasurementName(const ZDataToken& token)
{
    if (ZDataRepository* repository = ZDataRepository::Instance()) {
        if (ZData::IDataSource* source = repository->FindDataSource(token.GetEUID()))
            return source->GetMeasurementName();
    }
    return QString();
}
} // namespace

ZRedoUndoIndependentMeasurementChange::ZRedoUndoIndependentMeasurementChange(ZPlotArea* plotArea,
                                                                             const ZDataToken& newToken,
                                                                             const ZDataToken& replacedToken)
    : m_plotArea(plotArea), m_oldToken(replacedToken), m_newToken(newToken)
{
    if (!plotArea)
        return;
    // The default token means that the caller named no replaced measurement, so the plot's present
    // one is recorded.
    if (replacedToken == ZDataToken::DefaultToken())
        m_oldToken = plotArea->GetIndependentDataToken();
    m_oldName = plotArea->GetIndependentMeasurementName();
    // Both names go into one arg call, so a percent sign and digit inside the old name are not
    // taken for the next placeholder.
    setText(plotArea->GetUIText(ZPlotAreaUITextProvider::ChangeIndependentAxisAgain)
                .arg(m_oldName, MeasurementName(newToken)));
    if (ZLinearAxis* axis = plotArea->GetIndependentAxis()) {
        m_scaleState = axis->GetScaleState();
        m_hasScaleState = true;
    }
}

void ZRedoUndoIndependentMeasurementChange::redo()
{
    if (m_plotArea)
        m_plotArea->SetIndependentMeasurement(m_newToken);
}

void ZRedoUndoIndependentMeasurementChange::undo()
{
    if (!m_plotArea)
        return;
    m_plotArea->SetIndependentMeasurement(m_oldToken);
    // The scale state goes in after the measurement, so that the saved range has the last word on
    // the axis.
    if (ZLinearAxis* axis = m_plotArea->GetIndependentAxis(); axis && m_hasScaleState)
        axis->SetScaleState(m_scaleState);
}
