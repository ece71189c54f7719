/*
 * Assembles a plot from one dependent axis, its render set and a horizontal independent axis, and
 * ties that last axis to input 0 of the owner's bundle. The constructor uses the same
 * CreateLinearAxis and CreateRenderSet that the class overrides for its base. Steps, tokens and
 * ranges then pass through getters that look up the first set or axis at each call and give null
 * when it is not of the game's type.
 */
#include "Graph/KNPlotArea.h"

#include "DataBundles/ZDataBundle.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "Graph/KNLinearAxis.h"
#include "Graph/KNRenderSet.h"
#include "Plot/ZAxisDataBundle.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/PlotArea/ZAxisUsage.h"

#include <QUuid>

KNPlotArea::KNPlotArea(QGraphicsItem* parent, IPlotAreaOwner* owner, ZData::IDataBundle* ownerBundle,
                       bool withAxes)
    : ZPlotArea(parent, owner), m_ownerBundle(ownerBundle),
      m_axisBundle(std::make_unique<ZAxisDataBundle>(dynamic_cast<ZDataBundle*>(ownerBundle)))
{
    // The grid is drawn by the data area from the axes' divisions: black, as
    // the axes' own major grid colour says.
    GetDataArea()->SetMajorGridColor(Qt::black);
    // A plot without axes keeps what the base constructor set up, and m_axisBundle is attached to
    // no axis.
    if (!withAxes)
        return;
    // Called during construction, the virtual factories run as defined in this class, even if a
    // subclass overrides them.
    if (ZLinearAxis* dependent = CreateLinearAxis(0)) {
        AddDependentAxis(dependent, ZAxisUsage(this, ZAxisUsage::LeftDependent, 0));
        ZRenderSet* set = CreateRenderSet();
        // The set knows its dependent axis before the plot takes it in.
        set->SetDependentAxis(dependent);
        AddRenderSet(set);
    }
    DeleteIndependentAxis();
    SetIndependentAxis(CreateLinearAxis(1));
    // The time axis's measurement is the owner bundle's input 0: the curves
    // of the runs read their times from the measurement the axis names.
    if (ZLinearAxis* independent = GetIndependentAxis())
        independent->SetDataBundle(m_axisBundle.get());
    // A null owner bundle fails this cast just as one of another type does; the independent
    // measurement is then left unset, as it is for a token with a null id.
    if (auto* bundle = dynamic_cast<ZDataBundle*>(ownerBundle)) {
        const ZDataToken token = bundle->GetInputToken(0);
        if (!token.GetEUID().isNull())
            SetIndependentMeasurement(token);
    }
}

KNPlotArea::~KNPlotArea()
{
    // Members are destroyed right after this body and before the base class part, so an axis still
    // holding m_axisBundle would point at a deleted object in between.
    if (ZLinearAxis* independent = GetIndependentAxis())
        independent->SetDataBundle(nullptr);
}

ZRenderSet* KNPlotArea::CreateRenderSet()
{
    // The game's sets report their data ranges and nearest points to the
    // plot's own aggregator, like the base plot's sets.
    auto* set = new KNRenderSet(this, GetRenderSetAggregator());
    // KNRenderSet::CreateRenderer passes this font on to curves made with keepProperties false.
    set->SetFont(GetFont());
    return set;
}

ZLinearAxis* KNPlotArea::CreateLinearAxis(int orientation)
{
    auto* axis = new KNLinearAxis(this, orientation);
    axis->SetFont(GetFont());
    axis->InitializeDataSelector();
    axis->SetMajorGridColor(Qt::black);
    axis->SetScaleValueColor(Qt::black);
    axis->SetShowMinorDivisions(false);
    if (ZDataSelectorGraphicsItem* label = axis->GetMeasurementLabel())
        label->SetNamingConvention(IDataSelector::GenericName);
    return axis;
}

bool KNPlotArea::GetDataRange(double* minimum, double* maximum)
{
    // Index 0 is the independent axis, index 1 the dependent one. Ranges of 0 to 10 and 1 to 4
    // give minimum {0, 1} and maximum {10, 4}. A missing axis leaves its pair as the caller passed
    // it.
    if (ZLinearAxis* independent = GetIndependentAxis()) {
        minimum[0] = independent->GetMinimum();
        maximum[0] = independent->GetMaximum();
    }
    if (ZLinearAxis* dependent = GetFirstDependentAxis()) {
        minimum[1] = dependent->GetMinimum();
        maximum[1] = dependent->GetMaximum();
    }
    return true;
}

bool KNPlotArea::AcceptsNewDataSets(ZRenderSet* set)
{
    IPlotAreaOwner* owner = GetOwner();
    // Without an owner there is nobody to decide, and new data sets are refused.
    return owner && owner->AcceptsNewDataSets(this, set);
}

void KNPlotArea::SetAxisStep(double step, int choice)
{
    // The step is only stored in the axes; no range changes here.
    KNLinearAxis* dependent = GetFirstDependentAxis();
    KNLinearAxis* independent = GetGameIndependentAxis();
    switch (choice) {
    case BothAxes:
        if (dependent && independent) {
            dependent->SetUnitStep(step);
            independent->SetUnitStep(step);
        }
        break;
    case DependentAxis:
        if (dependent)
            dependent->SetUnitStep(step);
        break;
    case IndependentAxis:
        if (independent)
            independent->SetUnitStep(step);
        break;
    default:
        break;
    }
}

void KNPlotArea::SetProfileTimeToken(const ZDataToken& token)
{
    // The set just stores the token, which CreateRenderer reads when it builds a target's curve,
    // so it has to be in place before that. With no game render set the token is dropped, not kept
    // for a later one.
    if (KNRenderSet* set = GetFirstRenderSet())
        set->SetProfileTimeToken(token);
}

KNRenderSet* KNPlotArea::GetFirstRenderSet() const
{
    const QList<ZRenderSet*>& sets = GetRenderSets();
    return sets.isEmpty() ? nullptr : dynamic_cast<KNRenderSet*>(sets.first());
}

KNLinearAxis* KNPlotArea::GetFirstDependentAxis() const
{
    QList<ZLinearAxis*> axes;
    GetDependentAxes(axes);
    return axes.isEmpty() ? nullptr : qobject_cast<KNLinearAxis*>(axes.first());
}

KNLinearAxis* KNPlotArea::GetGameIndependentAxis() const
{
    return qobject_cast<KNLinearAxis*>(GetIndependentAxis());
}
