#pragma once

#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "DataStore/Values/ZDataToken.h"
#include "Graph/KNMultiRunDisplay.h"
#include "Graph/KNPlotAreaDisplay.h"
#include "Graph/KNRunCurveFits.h"
#include "Plot/IEmbeddableContent.h"
#include "Render/Contracts/IPlotAreaOwner.h"

#include <QGraphicsWidget>
#include <QPointF>
#include <QPointer>
#include <QUuid>

class KNLinearAxis;
class KNPlotArea;
class KNRenderSet;
struct KNProfile;

// The game's line graph: the target profile in black and the live run in
// red against time, in the upper part of the game view. It owns one game
// plot area filling its rectangle; the axes never move by themselves, only
// a new profile sets them. GUI thread only.
class KNLineGraph : public QGraphicsWidget,
                    public IPlotAreaOwner,
                    public IEmbeddableContent,
                    public KNPlotAreaDisplay,
                    public KNMultiRunDisplay
{
    Q_OBJECT

public:
    KNLineGraph();
    ~KNLineGraph() override;

    // Binds the profile's target, its time column and the run's live
    // measurement to the graph, then sets the axes from the profile.
    void ShowProfile(const KNProfile& profile, const Namespaces::ZNumberedObjectID& runId);
    // The top-left corner of the plot's data area, in graph coordinates.
    QPointF GetDataAreaTopLeft() const;

    // Shows the token on the first dependent axis (the null token clears it).
    // IEmbeddableContent: the token becomes the dependent measurement shown.
    void ShowToken(const ZDataToken& token) override { ShowDependentToken(token); }
    void ShowDependentToken(const ZDataToken& token);
    // Replaces the live measurement shown beside the target.
    void SetLiveToken(const ZDataToken& token);
    // The dependent step and both axis ranges of the profile, each range
    // widened by 10 pixels on both ends.
    void ApplyProfileScales(const KNProfile& profile);
    // The token of a source in a run: its data set of the run when it has
    // one, else the source's own token, which follows the newest run; the
    // null token when no source has the EUID.
    static ZDataToken RunTokenOf(const QUuid& euid, const Namespaces::ZNumberedObjectID& runId);
    // The dependent step for a span of the dependent axis.
    static double DependentStepForSpan(double span);
    // Scales the independent axis to the plot's data range (-1 to 10 when
    // the plot has none) as one undo step.
    void AutoScale();

    KNPlotArea* GetGamePlotArea() const;
    KNLinearAxis* GetFirstDependentAxis() const;
    KNLinearAxis* GetIndependentAxis() const;
    const ZDataToken& GetLiveToken() const { return m_liveToken; }
    const ZDataToken& GetTargetToken() const { return m_targetToken; }
    bool IsProfileShown() const { return m_profileShown; }
    bool IsBusy() const { return m_busy; }

    // KNPlotAreaDisplay
    QGraphicsWidget* GetOwningItem() override { return this; }
    IPlotAreaOwner* GetPlotAreaOwner() override { return this; }
    QRectF GetDisplayRect() const override { return rect(); }
    QGraphicsWidget* GetFocusWidget() override { return this; }
    ZPlotArea* CreatePlotArea(QGraphicsWidget* parent, IPlotAreaOwner* owner, ZData::IDataBundle* bundle,
                              bool withAxes) override;
    void RelayoutOnResize() override { Relayout(); }
    void RelayoutOnShow() override { Relayout(); }

    // IPlotAreaOwner
    void GetDataAreaMargins(double& left, double& right) override;
    bool AcceptsNewDataSets(ZPlotArea*, ZRenderSet*) override { return m_ownerAnswer; }
    // The graph's curve-fit menu keeps its choices by fit type, so a saved
    // game's ticked fits read back as they were.
    int GetCurveFitTypeForMenuIndex(int menuIndex) override { return menuIndex; }
    int GetMenuIndexForCurveFitType(int curveFitType) override { return curveFitType; }
    void OnLayoutChanged(ZPlotArea* plotArea) override;
    // The user's request to fit the plot: the graph's own AutoScale.
    bool RequestAutoScale(ZPlotArea* plotArea) override;
    // The repaint notices repaint the whole plot area (the highlight's only
    // when it went on).
    void OnPlotAreaRescaled(ZPlotArea* plotArea) override { RepaintPlotArea(plotArea); }
    void OnPlotAreaAppearanceChanged(ZPlotArea* plotArea) override { RepaintPlotArea(plotArea); }
    void OnHoverHighlightChanged(ZPlotArea* plotArea, bool shown) override;
    // Busy while a profile is being bound (ShowProfile).
    bool IsOwnerBusy() override { return m_busy; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    // The graph receives its profile through ShowProfile; the view's
    // ProfileChanged is connected here and needs nothing more.
    void SlotProfileChanged(const KNProfile& profile);

protected:
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Initialize();
    // Whether the target is the one listed and its curve is drawn.
    bool IsTargetDrawn(const ZDataToken& target) const;
    // Keeps the live measurement's drawn curve when the token names the
    // measurement shown already or the run it drew while recording (its
    // other runs' curves go); false when a new curve is needed.
    bool KeepDrawnLiveRun(KNRenderSet& set, const ZDataToken& token);
    static bool SameToken(const ZDataToken& first, const ZDataToken& second);
    // The live curve of a player without a run of the profile draws none of
    // the runs there are now, only one recorded from here on.
    void WithholdRunsOfOthers(KNRenderSet& set);
    // The fits of the curves about to be taken off are kept with their runs;
    // a run's curve drawn again takes its fits back, and gets a new fit of
    // each type the graph's menu still fits that it has none of.
    void KeepRunFits(KNRenderSet& set);
    void RestoreRunFits(KNRenderSet& set);
    // Gives every axis of the plot the automatic-scaling mechanism of the
    // measurement kind; the game's kinds all keep the axes still.
    void ApplyAutoScalingMode(int measurementKind);
    void RepaintPlotArea(ZPlotArea* plotArea);

    bool m_ownerAnswer = true;
    bool m_profileShown = true;
    bool m_busy = false;
    int m_measurementKind = 0;
    ZDataToken m_liveToken;
    ZDataToken m_targetToken;
    QPointer<KNLinearAxis> m_dependentAxis;
    QPointer<KNLinearAxis> m_independentAxis;
    QUuid m_timeSourceId;
    KNRunCurveFits m_runFits;
};
