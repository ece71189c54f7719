// The renderer's uncertainty options: forwarded to its bundle's error
// options; the renderer keeps none of them.

#include "Render/TwoDimension/ZTwoDimensionDataRenderUncertainty.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include "Render/Contracts/IRendererDataBundle.h"

namespace {

// The two modes in which ReapplyErrorMode also puts back both bounds.
constexpr int kPercentMode = 1;
constexpr int kAmountMode = 2;

} // namespace

void ZTwoDimensionDataRenderUncertainty::SetDependentAccuracyType(int type)
{
    // Without a bundle the setting is dropped, not kept for a later one. No redraw is asked for
    // here; the Reapply methods do that.
    if (m_render.m_bundle)
        m_render.m_bundle->SetErrorMode(1, type);
}

int ZTwoDimensionDataRenderUncertainty::GetDependentAccuracyType() const
{
    // 0 is also the answer when there is no bundle.
    return m_render.m_bundle ? m_render.m_bundle->GetErrorMode(1) : 0;
}

void ZTwoDimensionDataRenderUncertainty::SetIndependentAccuracyType(int type)
{
    if (m_render.m_bundle)
        m_render.m_bundle->SetErrorMode(0, type);
}

int ZTwoDimensionDataRenderUncertainty::GetIndependentAccuracyType() const
{
    return m_render.m_bundle ? m_render.m_bundle->GetErrorMode(0) : 0;
}

// Input is 0 or 1 as above, and which picks one of the input's two bounds, 0 or 1.
double ZTwoDimensionDataRenderUncertainty::ErrorAmount(int input, int which) const
{
    return m_render.m_bundle ? m_render.m_bundle->GetErrorValue(input, which) : 0.0;
}

void ZTwoDimensionDataRenderUncertainty::SetErrorAmount(int input, int which, double value)
{
    if (m_render.m_bundle)
        m_render.m_bundle->SetErrorValue(input, which, value);
}

// Reads the bundle's value and writes the same one back, then asks for a repaint.
void ZTwoDimensionDataRenderUncertainty::ReapplyErrorAmount(int input, int which)
{
    SetErrorAmount(input, which, ErrorAmount(input, which));
    m_render.update();
}

void ZTwoDimensionDataRenderUncertainty::ReapplyErrorMode(int input)
{
    if (!m_render.m_bundle)
        return;
    // The mode is put back before the bounds, as these belong to the current mode. With mode 1 on
    // input 0, SetErrorMode(0, 1) is followed by bounds 0 and 1 of input 0; in other modes the
    // bounds are left alone.
    const int mode = m_render.m_bundle->GetErrorMode(input);
    m_render.m_bundle->SetErrorMode(input, mode);
    if (mode == kPercentMode || mode == kAmountMode) {
        for (int which = 0; which < 2; ++which)
            m_render.m_bundle->SetErrorValue(input, which, m_render.m_bundle->GetErrorValue(input, which));
    }
    // A changed mode starts the drawing afresh, where a single bound or column only asks for an
    // update.
    m_render.StartIncrementalDrawing();
}

// Without a bundle the property wraps the default token.
ZDataTokenProperty ZTwoDimensionDataRenderUncertainty::ErrorColumn(int input, int which) const
{
    return ZDataTokenProperty(m_render.m_bundle ? m_render.m_bundle->GetErrorToken(input, which)
                                                : ZDataToken::DefaultToken());
}

void ZTwoDimensionDataRenderUncertainty::SetErrorColumn(int input, int which, const ZDataToken& token)
{
    if (m_render.m_bundle)
        m_render.m_bundle->SetErrorToken(input, which, token);
}

void ZTwoDimensionDataRenderUncertainty::ReapplyErrorColumn(int input, int which)
{
    SetErrorColumn(input, which, ErrorColumn(input, which));
    m_render.update();
}

// Takes the dependent input first, then the independent one. With toSourceProposal the mode
// becomes the bundle's default; otherwise the current mode is set again. The input's other error
// options are reset in both cases.
void ZTwoDimensionDataRenderUncertainty::ResetErrorOptions(bool toSourceProposal)
{
    if (!m_render.m_bundle)
        return;
    for (int input : {1, 0}) {
        m_render.m_bundle->SetErrorMode(input, toSourceProposal
                                                   ? m_render.m_bundle->GetDefaultErrorMode(input)
                                                   : m_render.m_bundle->GetErrorMode(input));
        m_render.m_bundle->ResetErrorOptions(input);
    }
}

// Only a reference is kept, so the renderer must outlive this object.
ZTwoDimensionDataRenderUncertainty::ZTwoDimensionDataRenderUncertainty(ZTwoDimensionDataRender& owner)
    : m_render(owner)
{
}
