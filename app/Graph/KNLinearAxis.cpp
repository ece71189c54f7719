/*
 * Ties together an axis's measurement label, the two-input bundle behind it and the black drawing.
 * CreateDataSelector takes the bundle from the repository and builds the label; SetLabelToken
 * later writes the shown column into that bundle. When the label asks which sources are connected,
 * the answer comes from the plot area: the independent measurement for the horizontal axis, the
 * first render set's sources otherwise.
 */
#include "Graph/KNLinearAxis.h"

#include "DataBundles/IDataBundle2D.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Graph/KNPlotArea.h"
#include "Graph/KNRenderSet.h"
#include "Plot/IGUIAppearance.h"
#include "Plot/ZDataSelectorGraphicsItem.h"

#include <QSet>
#include <QUuid>

#include <cmath>

namespace {
constexpr int kWideningPixels = 10;
const char* const kWarningIcon = ":/Resources/Images/general_Warning.ico";
} // namespace

KNLinearAxis::KNLinearAxis(KNPlotArea* plotArea, int orientation)
    : ZLinearAxis(plotArea, plotArea, plotArea, orientation == 1, false), m_creatingPlotArea(plotArea)
{
    if (IGUIAppearance* appearance = IGUIAppearance::Instance())
        connect(appearance, &IGUIAppearance::UpdateColorAppearance, this,
                &KNLinearAxis::UpdateColorAppearance);
}

KNLinearAxis::~KNLinearAxis()
{
    // The label lets go of the bundle before the repository deletes it below, so it is not left
    // with a pointer to a deleted bundle.
    if (ZDataSelectorGraphicsItem* label = GetMeasurementLabel())
        label->SetDataChannel(GetChannel(), nullptr);
    if (m_labelBundle) {
        if (ZDataRepository* repository = ZDataRepository::Instance())
            repository->DeleteDataBundle(m_labelBundle);
        m_labelBundle = nullptr;
    }
}

QGraphicsWidget* KNLinearAxis::CreateDataSelector()
{
    // The bundle is made once and kept across labels: a further call reuses it, and a call that
    // found no repository leaves the pointer null, so the next one tries again.
    if (!m_labelBundle) {
        if (ZDataRepository* repository = ZDataRepository::Instance()) {
            ZData::IDataBundle* bundle = repository->CreateDataBundle2D(this);
            m_labelBundle = dynamic_cast<ZData::IDataBundle2D*>(bundle);
            // A bundle of another kind goes back at once, because only m_labelBundle is returned
            // by the destructor and it stays null here.
            if (bundle && !m_labelBundle)
                repository->DeleteDataBundle(bundle);
        }
    }
    auto* label = new ZDataSelectorGraphicsItem(this, 0, true);
    label->SetIcon(QIcon(QString::fromLatin1(kWarningIcon)));
    label->SetKeepNamingConvention(true);
    label->SetAddMeasurementMenuEnabled(true);
    label->SetNamingConvention(IDataSelector::GenericName);
    label->SetTextColor(Qt::black);
    label->SetAllowChannelIDName(false);
    connect(label, &ZDataSelectorGraphicsItem::RequestConnectedDataSources, this,
            &KNLinearAxis::SlotRequestConnectedTokens);
    return label;
}

ZData::IDataBundle* KNLinearAxis::GetSelectorBundle() const
{
    return m_labelBundle;
}

ZDataSelectorGraphicsItem* KNLinearAxis::GetMeasurementLabel() const
{
    return qobject_cast<ZDataSelectorGraphicsItem*>(GetDataSelector());
}

void KNLinearAxis::SetLabelToken(const ZDataToken& token)
{
    // The label names the column, whichever run of it the graph shows.
    if (m_labelBundle)
        m_labelBundle->SetInputToken(GetChannel(), token.SourceOnly());
}

void KNLinearAxis::SlotRequestConnectedTokens(ZDataSelectorGraphicsItem* selector)
{
    if (!selector)
        return;
    QSet<QUuid> ids;
    if (IsIndependentAxis()) {
        const QUuid euid = m_creatingPlotArea->GetIndependentDataToken().GetEUID();
        // Without an independent measurement the set stays empty, and the empty set is still sent
        // to the label.
        if (!euid.isNull())
            ids.insert(euid);
    } else if (KNRenderSet* set = m_creatingPlotArea->GetFirstRenderSet()) {
        set->CollectDataSourceIds(ids);
    }
    selector->SetConnectedDataSources(ids);
}

void KNLinearAxis::WidenRangeByPixels(double& minimum, double& maximum) const
{
    // Both ends are tested before either moves: one infinite or NaN end would make the widening
    // unusable and spoil the finite end too.
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    // Computed once from the range as given, so both ends move by the same amount. If 10 pixels
    // show 0.5 units over 0 to 20, the result is -0.5 to 20.5.
    const double widening = PixelsToUnitsInRange(kWideningPixels, minimum, maximum);
    minimum -= widening;
    maximum += widening;
}

void KNLinearAxis::UpdateColorAppearance(bool isPrinterFriendly)
{
    Q_UNUSED(isPrinterFriendly);
    if (ZDataSelectorGraphicsItem* label = GetMeasurementLabel())
        label->SetTextColor(Qt::black);
    SetMajorGridColor(Qt::black);
    SetScaleValueColor(Qt::black);
}
