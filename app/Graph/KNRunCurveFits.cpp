/*
 * Carries curve fits over the time in which their run has no curve, keyed by the data set id in
 * the curve's token. Keep has to run while the old curves still exist; Restore takes a run's entry
 * out and rebuilds its fits on the new curve.
 */
#include "Graph/KNRunCurveFits.h"

#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

namespace {

QUuid RunOf(const ZTwoDimensionDataRender& curve)
{
    return curve.GetToken().GetDataSetID();
}

} // namespace

void KNRunCurveFits::Keep(const QList<ZTwoDimensionDataRender*>& curves)
{
    for (const ZTwoDimensionDataRender* curve : curves) {
        const QUuid run = RunOf(*curve);
        // Curves without a data set would all share the null key and mix their fits.
        if (run.isNull())
            continue;
        QList<KeptFit> fits;
        for (ZCurveFitDisplayItem* item : curve->GetCurveFitItems()) {
            KeptFit fit;
            fit.type = item->GetCurveFitType();
            fit.active = item->IsActive();
            fit.labelShown = item->IsLabelShown();
            // The document only makes the element and does not get it as a child; copies of
            // KeptFit share the same element.
            fit.element = m_document.createElement(QStringLiteral("ZRSCurveFit"));
            item->Save(fit.element);
            fits << fit;
        }
        // A curve without fits may be one that draws nothing of its run (the
        // run is another player's): what was kept of that run stays.
        if (!fits.isEmpty())
            m_kept.insert(run, fits);
    }
}

void KNRunCurveFits::Restore(ZTwoDimensionDataRender& curve, const QMap<int, bool>& fittedTypes)
{
    const QUuid run = RunOf(curve);
    auto kept = m_kept.find(run);
    if (run.isNull() || kept == m_kept.end())
        return;
    // Copied first, since erasing destroys the stored list. The whole entry goes: with types 1 and
    // 2 kept and only 1 still fitted, 2 is dropped for good.
    const QList<KeptFit> fits = kept.value();
    m_kept.erase(kept);
    for (KeptFit fit : fits) {
        if (HasFit(curve, fit.type) || !fittedTypes.value(fit.type, false))
            continue;
        // Made for loading: the kept fit's outcome comes back, no fit runs.
        ZCurveFitDisplayItem* item = curve.AddCurveFit(fit.type, true, true);
        if (!item)
            continue;
        item->Load(fit.element);
        item->SetActive(fit.active);
        // An inactive fit keeps the enabled state it has after loading.
        if (fit.active)
            item->SetEnabled(true);
        item->SetLabelShown(fit.labelShown);
    }
}

bool KNRunCurveFits::HasFit(const ZTwoDimensionDataRender& curve, int type)
{
    for (const ZCurveFitDisplayItem* item : curve.GetCurveFitItems()) {
        if (item->GetCurveFitType() == type)
            return true;
    }
    return false;
}
