#pragma once

#include "DataStore/Contracts/IDataBundleOwner.h"
#include "Plot/ZScaleState.h"

#include <QFont>
#include <QRectF>

class IPlotAreaOwner;
class QGraphicsWidget;
class ZPlotArea;

namespace ZData {
class IDataBundle;
}

// The plot-area plumbing of a graph item: it owns the plot area and a
// two-dimensional bundle from the repository, hands the plot the display
// font and lays it out over the owning item's rectangle. The owning item
// supplies itself, its plot-area owner, the rectangle and the plot's kind.
// GUI thread only.
class KNPlotAreaDisplay : public ZData::IDataBundleOwner
{
public:
    // The plot font when no appearance object exists.
    static QFont DefaultPlotFont();

    KNPlotAreaDisplay();
    // Detaches and deletes the plot area, then gives the bundle back.
    ~KNPlotAreaDisplay() override;
    KNPlotAreaDisplay(const KNPlotAreaDisplay&) = delete;
    KNPlotAreaDisplay& operator=(const KNPlotAreaDisplay&) = delete;

    // ZData::IDataBundleOwner
    QString GetOwnerDescription() const override { return QStringLiteral("KNPlotAreaDisplay"); }
    bool UsesSnapshotZeroOffset() const override { return false; }
    bool AcceptsSourceReplacement() const override { return false; }

    // What the owning item supplies.
    virtual QGraphicsWidget* GetOwningItem() = 0;
    virtual IPlotAreaOwner* GetPlotAreaOwner() = 0;
    virtual QRectF GetDisplayRect() const = 0;
    virtual QGraphicsWidget* GetFocusWidget() = 0;
    virtual ZPlotArea* CreatePlotArea(QGraphicsWidget* parent, IPlotAreaOwner* owner,
                                      ZData::IDataBundle* bundle, bool withAxes) = 0;
    virtual void RelayoutOnResize() = 0;
    virtual void RelayoutOnShow() = 0;

    // A new bundle from the repository, owned by this display; null without
    // a repository.
    virtual ZData::IDataBundle* CreateDataBundle();
    // Stores the font and gives it to the plot area.
    virtual void SetFont(const QFont& font);
    QFont GetFont() const { return m_font; }

    // Creates the plot area through CreatePlotArea, gives it the display
    // font, attaches it and lays it out.
    void InstallPlotArea();
    // Makes the plot area the display's plot (keeping the previous plot's
    // independent-axis settings) and lays it out.
    void AttachPlotArea(ZPlotArea* plotArea);
    // Fits the plot area to the owning item's rectangle.
    void Relayout();

    ZPlotArea* GetPlotArea() const { return m_plotArea; }
    ZData::IDataBundle* GetDataBundle() const { return m_bundle; }
    int GetLeftMargin() const { return m_leftMargin; }
    int GetRightMargin() const { return m_rightMargin; }

protected:
    // The owning item calls this first in its destructor, while it still
    // stands: the plot area is its child item.
    void ReleasePlotArea();

private:
    ZPlotArea* m_plotArea = nullptr;
    ZData::IDataBundle* m_bundle = nullptr;
    int m_leftMargin = 0;
    int m_rightMargin = 0;
    QFont m_font;
};
