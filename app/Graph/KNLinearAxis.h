#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "Plot/ZLinearAxis.h"

class KNPlotArea;
class ZDataSelectorGraphicsItem;

namespace ZData {
class IDataBundle2D;
}

// An axis of the game's graph: black grid and scale values, no minor
// divisions, and the unit step that one zoom request moves the axis by.
// GUI thread only.
// Its measurement label reads a two-input bundle of the repository that the
// axis keeps for it and that the line graph points at the shown measurement.
class KNLinearAxis : public ZLinearAxis, public ZData::IDataBundleOwner
{
    Q_OBJECT

public:
    // orientation 1 horizontal (the time axis), 0 vertical.
    KNLinearAxis(KNPlotArea* plotArea, int orientation);
    ~KNLinearAxis() override;

    // The label with the warning icon, bound to the label's bundle.
    QGraphicsWidget* CreateDataSelector() override;
    ZData::IDataBundle* GetSelectorBundle() const override;
    ZDataSelectorGraphicsItem* GetMeasurementLabel() const;
    // Names the column the axis shows in its label; the null token clears it.
    void SetLabelToken(const ZDataToken& token);

    // ZData::IDataBundleOwner
    QString GetOwnerDescription() const override { return QStringLiteral("KNLinearAxis"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return true; }

    KNPlotArea* GetCreatingPlotArea() const { return m_creatingPlotArea; }
    bool IsIndependentAxis() const { return IsHorizontal(); }

    // The step a zoom request larger than 0.3 of it changes the axis by.
    void SetUnitStep(double step) { m_unitStep = step; }
    double GetUnitStep() const { return m_unitStep; }

    // Widens [minimum, maximum] on both ends by the units that 10 pixels of
    // this axis show for that range. Ends that are not finite stay as given.
    virtual void WidenRangeByPixels(double& minimum, double& maximum) const;

public slots:
    // Keeps the game's black drawing whatever colours the appearance sets.
    void UpdateColorAppearance(bool isPrinterFriendly);
    // Tells the label which sources the axis already shows.
    void SlotRequestConnectedTokens(ZDataSelectorGraphicsItem* selector);

private:
    KNPlotArea* m_creatingPlotArea;
    // The label's bundle; given back to the repository with the axis.
    ZData::IDataBundle2D* m_labelBundle = nullptr;
    double m_unitStep = 1.0;
};
