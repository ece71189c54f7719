#pragma once

#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/PlotArea/ZAxisUsage.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "RenderTestSupport.h"
#include "fakes/FakeAxisDataBundle.h"
#include "fakes/FakeRenderSetBundle.h"
#include "fakes/FakeRunMeasurement.h"

#include <QStringList>
#include <memory>

// A renderer's holder that hears every notice and does nothing with it, as
// an undo command that only holds what it is given.
class QuietRendererOwner : public ITwoDimensionDataRendererOwner
{
public:
    void RendererCreated(ZTwoDimensionDataRender*) override {}
    bool RendererDataSetDeleted(ZTwoDimensionDataRender*) override { return false; }
    void RendererDataSetUndeleted(ZTwoDimensionDataRender*) override {}
    void RendererNotice(ZTwoDimensionDataRender*, int) override {}
    void RendererCurveFitRequest(ZTwoDimensionDataRender*, int, int, int) override {}
    void RendererActiveChanged(ZTwoDimensionDataRender*, bool) override {}
    void RendererVisibilityChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool) override {}
    void RendererSourceTypeChanged(ZTwoDimensionDataRender*, int, const ZDataToken&, int,
                                   const ZDataToken&) override
    {
    }
    bool ReleaseRenderer(ZTwoDimensionDataRender*, const ZDataToken&) override { return false; }
    void RendererDataSetRenamed(ZTwoDimensionDataRender*, const ZDataToken&) override {}
    void RendererLockChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool) override {}
    void RendererCurveFitsChanged(ZTwoDimensionDataRender*, ZCurveFitDisplayItem*, bool) override {}
};

// A curve-fit display as a concrete display would be, without a label: it
// keeps what it is told. Made for loading, so no fit starts.
class PlainCurveFitItem : public ZCurveFitDisplayItem
{
public:
    PlainCurveFitItem(ZTwoDimensionDataRender* renderer, int fitType,
                      ICurveFitDisplayItemOwner* owner = nullptr, ZPlotArea* plotArea = nullptr,
                      ZLinearAxis* dependentAxis = nullptr)
        : ZCurveFitDisplayItem(nullptr, renderer->GetDataBundle(), renderer, 1, owner, plotArea,
                               dependentAxis, fitType, true)
    {
    }
    // Over a source bundle other than the renderer's.
    PlainCurveFitItem(ZTwoDimensionDataRender* renderer, int fitType, IRendererDataBundle* source)
        : ZCurveFitDisplayItem(nullptr, source, renderer, 1, nullptr, nullptr, nullptr, fitType, true)
    {
    }

    QString GetLabelText() const override { return GetCurveFitName(); }
    bool IsLabelShown() const override { return false; }
    void SetLabelShown(bool) override {}
    QPointF GetLabelOffset() const override { return {}; }
    void SetLabelOffset(const QPointF&) override {}
    void ShowEditor() override {}
};

// A renderer that makes a plain curve-fit item for each fit it is asked to add.
class FittingRenderer : public ZTwoDimensionDataRender
{
public:
    using ZTwoDimensionDataRender::ZTwoDimensionDataRender;

    ZCurveFitDisplayItem* AddCurveFit(int fitType, bool option, bool loading) override
    {
        auto* item = new PlainCurveFitItem(this, fitType);
        AdoptCurveFit(item);
        ZTwoDimensionDataRender::AddCurveFit(fitType, option, loading);
        return item;
    }
};

// A render set whose bundles are fakes; it can be told to make none, and to
// make renderers that make curve fits.
class FakeBundleRenderSet : public ZRenderSet
{
public:
    explicit FakeBundleRenderSet(ZPlotArea* plotArea) : ZRenderSet(plotArea, nullptr) {}

    bool makeFittingRenderers = false;

    ZTwoDimensionDataRender* CreateRenderer(QGraphicsItem* parentItem, IRenderSetBundle* bundle,
                                            ZLinearAxis* independentAxis, ZLinearAxis* dependentAxis,
                                            ZPlotArea* plotArea, bool keepProperties, int flag) override
    {
        if (!makeFittingRenderers)
            return ZRenderSet::CreateRenderer(parentItem, bundle, independentAxis, dependentAxis, plotArea,
                                              keepProperties, flag);
        auto* renderer = new FittingRenderer(parentItem, bundle ? bundle->GetRendererBundle() : nullptr, this,
                                             independentAxis, dependentAxis, GetRenderAggregator());
        if (!keepProperties)
            ApplyNewRendererProperties(*renderer, bundle, plotArea);
        return renderer;
    }

    bool makeBundles = true;
    bool usePlotDefaults = false;
    // The independent token a bundle binds as natural to its dependent data.
    ZDataToken naturalIndependent;
    QList<FakeRenderSetBundle*> bundles;
    // Holds asked of the bundles this set made.
    int heldBundles = 0;

protected:
    std::unique_ptr<IRenderSetBundle> NewDataBundle() override
    {
        if (!makeBundles)
            return nullptr;
        auto bundle = std::make_unique<FakeRenderSetBundle>();
        bundle->usePlotDefaults = usePlotDefaults;
        bundle->naturalIndependent = naturalIndependent;
        bundle->holds = &heldBundles;
        bundles.append(bundle.get());
        return bundle;
    }
};

// The plot's owner: its display id and the renderer requests it hears.
class RenderSetPlotOwner : public IPlotAreaOwner
{
public:
    QUuid GetDisplayId() override { return displayId; }
    void OnRendererRequested(ZPlotArea*, const ZDataToken& token, int flag) override
    {
        requested.append(token);
        requestFlags.append(flag);
    }
    int OnDataSetAdded(const ZDataToken& token) override
    {
        newDataSets.append(token);
        return 0;
    }

    QUuid displayId = QUuid::createUuid();
    QList<ZDataToken> requested;
    QList<int> requestFlags;
    QList<ZDataToken> newDataSets;
};

// A plot area that lets its render sets show new data sets themselves (the
// base leaves them to its owner) and notes the render-set notices by slot.
class RenderSetPlotArea : public ZPlotArea
{
public:
    explicit RenderSetPlotArea(IPlotAreaOwner* owner) : ZPlotArea(nullptr, owner) {}

    bool AcceptsNewDataSets(ZRenderSet*) override { return acceptNewDataSets; }
    void OnRenderSetTokenAdded(ZRenderSet*, const ZDataToken&) override { notices.append(3); }
    void OnRenderSetTokenRemoved(ZRenderSet*, const ZDataToken&) override { notices.append(4); }
    void OnRenderSetSourceUndeleted(ZRenderSet*, ZData::IDataSource*, const ZDataToken&) override
    {
        notices.append(5);
    }
    void OnRenderSetSourceDeleted(ZRenderSet*, ZData::IDataSource*, const ZDataToken&) override
    {
        notices.append(6);
    }
    void OnRenderSetRendererCreated(ZRenderSet*, ZTwoDimensionDataRender*) override { notices.append(7); }
    void OnRenderSetRunSwitch(ZRenderSet*, bool begins) override { notices.append(begins ? 8 : -8); }
    void OnRenderSetNewDataSet(ZRenderSet*, ZData::IDataMeasurement&,
                               ZData::ZDataSetAddedEventArgs& args) override
    {
        notices.append(18);
        handedOverGroups.append(args.GetDataGroup());
    }

    // What the curve-fit items of the sets report, by slot (19 to 22).
    struct FitItemNotice
    {
        int slot;
        ZRenderSet* set;
        ZCurveFitDisplayItem* item;
        bool flag;
    };
    void OnRenderSetCurveFitItemActivated(ZRenderSet* s, ZCurveFitDisplayItem* item, bool flag) override
    {
        fitItemNotices.append({19, s, item, flag});
    }
    void OnRenderSetCurveFitItemCreated(ZRenderSet* s, ZCurveFitDisplayItem* item, bool flag) override
    {
        fitItemNotices.append({20, s, item, flag});
    }
    void OnRenderSetCurveFitItemEnabledChanged(ZRenderSet* s, ZCurveFitDisplayItem* item, bool flag) override
    {
        fitItemNotices.append({21, s, item, flag});
    }
    void OnRenderSetCurveFitItemDestroyed(ZRenderSet* s, ZCurveFitDisplayItem* item) override
    {
        fitItemNotices.append({22, s, item, false});
    }

    bool acceptNewDataSets = true;
    QList<int> notices;
    QList<int> handedOverGroups;
    QList<FitItemNotice> fitItemNotices;
};

// A plot with one dependent axis (unit 0x200 on its bundle) and one render
// set of fake bundles, over a repository of fake measurements.
class RenderSetFixture
{
public:
    RenderSetFixture()
    {
        ZDataRepository::CreateInstance();
        plot = std::make_unique<RenderSetPlotArea>(&owner);
        plot->resize(400, 300);
        plot->GetIndependentAxis()->SetDataBundle(&independentBundle);
        axis = new SizedAxis(plot.get(), false, 30.0);
        axisBundle.units[1] = 0x200;
        axis->SetDataBundle(&axisBundle);
        plot->AddDependentAxis(axis, ZAxisUsage(plot.get(), ZAxisUsage::LeftDependent, -1));
        set = new FakeBundleRenderSet(plot.get());
        set->SetDependentAxis(axis);
        plot->AddRenderSet(set);
    }
    ~RenderSetFixture()
    {
        plot.reset();
        ZUndoStack::DestroyInstance();
        ZDataRepository::DestroyInstance();
    }

    // A measurement the repository knows, with runs of the given names and groups.
    FakeRunMeasurement* AddMeasurement(const QString& name, const QList<QPair<QString, int>>& runs = {},
                                       int32_t type = 1000)
    {
        auto measurement = std::make_unique<FakeRunMeasurement>(type, name);
        for (const auto& run : runs)
            measurement->AddRun(run.first, run.second);
        FakeRunMeasurement* added = measurement.get();
        ZDataRepository::Instance()->AddDataSource(std::move(measurement));
        return added;
    }
    // The names of the runs the active renderers draw, in list order.
    QStringList ActiveRunNames(FakeRunMeasurement* measurement) const
    {
        QStringList names;
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
            ZData::IDataInfo* run = measurement->GetDataSetInfo(renderer->GetToken().GetDataSetID());
            names.append(run ? run->GetName() : QStringLiteral("?"));
        }
        return names;
    }
    QStringList ShownRunNames(FakeRunMeasurement* measurement) const
    {
        QStringList names;
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
            if (!renderer->showRenderer)
                continue;
            ZData::IDataInfo* run = measurement->GetDataSetInfo(renderer->GetToken().GetDataSetID());
            names.append(run ? run->GetName() : QStringLiteral("?"));
        }
        return names;
    }
    ZTwoDimensionDataRender* RendererOf(FakeRunMeasurement* measurement, const QString& runName) const
    {
        for (ZTwoDimensionDataRender* renderer : set->GetActiveRenderers()) {
            ZData::IDataInfo* run = measurement->GetDataSetInfo(renderer->GetToken().GetDataSetID());
            if (run && run->GetName() == runName)
                return renderer;
        }
        return nullptr;
    }

    RenderSetPlotOwner owner;
    FakeAxisDataBundle independentBundle;
    FakeAxisDataBundle axisBundle;
    std::unique_ptr<RenderSetPlotArea> plot;
    SizedAxis* axis = nullptr;
    FakeBundleRenderSet* set = nullptr;
};
