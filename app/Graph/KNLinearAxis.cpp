#include "Graph/KNLinearAxis.h"

#include "Graph/KNPlotArea.h"
#include "Plot/IGUIAppearance.h"

#include <cmath>

namespace {
constexpr int kWideningPixels = 10;
}

KNLinearAxis::KNLinearAxis(KNPlotArea* plotArea, int orientation)
    : ZLinearAxis(plotArea, plotArea, plotArea, orientation == 1, false), m_creatingPlotArea(plotArea)
{
    if (IGUIAppearance* appearance = IGUIAppearance::Instance())
        connect(appearance, &IGUIAppearance::UpdateColorAppearance, this,
                &KNLinearAxis::UpdateColorAppearance);
}

KNLinearAxis::~KNLinearAxis() = default;

void KNLinearAxis::WidenRangeByPixels(double& minimum, double& maximum) const
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    const double widening = PixelsToUnitsInRange(kWideningPixels, minimum, maximum);
    minimum -= widening;
    maximum += widening;
}

void KNLinearAxis::UpdateColorAppearance(bool isPrinterFriendly)
{
    Q_UNUSED(isPrinterFriendly);
    SetMajorGridColor(Qt::black);
    SetScaleValueColor(Qt::black);
}
