// The renderer's uncertainty options: forwarded to its bundle's error
// options; the renderer keeps none of them.

#include "Render/ZTwoDimensionDataRender.h"

#include "Render/IRendererDataBundle.h"

namespace {

// Reads and writes error modes, amounts and columns in the bundle, with input 1 for the dependent
// side and 0 for the independent. Without a bundle the setters do nothing and the getters return 0
// or the default token. The Reapply methods write the current values back through the bundle's
// setters and then ask for a redraw.
constexpr int kPercentMode = 1;
constexpr int kAmountMode = 2;

} // namespace

void ZTwoDimensionDataRender::SetDependentAccuracyType(int type)
{
    if (m_bundle)
        m_bundle->SetErrorMode(1, type);
}

int ZTwoDimensionDataRender::GetDependentAccuracyType() const
{
    return m_bundle ? m_bundle->GetErrorMode(1) : 0;
}

void ZTwoDimensionDataRender::SetIndependentAccuracyType(int type)
{
    if (m_bundle)
        m_bundle->SetErrorMode(0, type);
}

int ZTwoDimensionDataRender::GetIndependentAccuracyType() const
{
    return m_bundle ? m_bundle->GetErrorMode(0) : 0;
}

double ZTwoDimensionDataRender::ErrorAmount(int input, int which) const
{
    return m_bundle ? m_bundle->GetErrorValue(input, which) : 0.0;
}

void ZTwoDimensionDataRender::SetErrorAmount(int input, int which, double value)
{
    if (m_bundle)
        m_bundle->SetErrorValue(input, which, value);
}

void ZTwoDimensionDataRender::ReapplyErrorAmount(int input, int which)
{
    // Without a bundle the amount reads as 0.0, but the setter then drops it, so nothing is
    // stored.
    SetErrorAmount(input, which, ErrorAmount(input, which));
    update();
}

void ZTwoDimensionDataRender::ReapplyErrorMode(int input)
{
    if (!m_bundle)
        return;
    const int mode = m_bundle->GetErrorMode(input);
    m_bundle->SetErrorMode(input, mode);
    // Amounts are written back just for these two modes, after the mode itself, and both amounts
    // of the input are covered.
    if (mode == kPercentMode || mode == kAmountMode) {
        for (int which = 0; which < 2; ++which)
            m_bundle->SetErrorValue(input, which, m_bundle->GetErrorValue(input, which));
    }
    StartIncrementalDrawing();
}

ZDataTokenProperty ZTwoDimensionDataRender::ErrorColumn(int input, int which) const
{
    return ZDataTokenProperty(m_bundle ? m_bundle->GetErrorToken(input, which) : ZDataToken::DefaultToken());
}

void ZTwoDimensionDataRender::SetErrorColumn(int input, int which, const ZDataToken& token)
{
    if (m_bundle)
        m_bundle->SetErrorToken(input, which, token);
}

void ZTwoDimensionDataRender::ReapplyErrorColumn(int input, int which)
{
    SetErrorColumn(input, which, ErrorColumn(input, which));
    update();
}

// For each input, sets the mode first and then has the bundle reset its options. With
// toSourceProposal the mode becomes the bundle's default; otherwise the current one is written
// back, so an input in mode 2 is set to 2 again.
void ZTwoDimensionDataRender::ResetErrorOptions(bool toSourceProposal)
{
    if (!m_bundle)
        return;
    for (int input : {1, 0}) {
        m_bundle->SetErrorMode(input, toSourceProposal ? m_bundle->GetDefaultErrorMode(input)
                                                       : m_bundle->GetErrorMode(input));
        m_bundle->ResetErrorOptions(input);
    }
}
