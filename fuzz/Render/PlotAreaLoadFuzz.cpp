// Loads a plot element of arbitrary text ("ZPlotArea" with its settings,
// curve-fit selections, axes, renderer properties and render sets with their
// tokens and renderers) into a freshly built plot area with its first render
// set, saves it and loads the save into a second fresh plot. Checks: no crash
// or undefined behaviour, the axis and render-set counts stay within the
// loader's limits, loaded instance ids stay in range, a refused document
// leaves the plot as it was, and the saved plot reads back with the same
// axes, render sets (ids, measurements, renderers) and curve-fit selections.
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZUndoStack.h"
#include "Render/Contracts/IPlotAreaOwner.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"
#include "support/OffscreenApplication.h"
#include "support/XmlMutator.h"

#include <QApplication>
#include <QDomDocument>

#include <cstdio>
#include <cstdlib>
#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

void EnsureWidgetApplication()
{
    if (QCoreApplication::instance())
        return;
    FuzzSupport::EnsureOffscreenApplication("PlotAreaLoadFuzz");
    ZDataRepository::CreateInstance();
}

void CheckAt(bool condition, int line)
{
    if (condition)
        return;
    std::fprintf(stderr, "PlotAreaLoadFuzz: check at line %d failed\n", line);
    std::abort();
}
#define Check(condition) CheckAt((condition), __LINE__)

// An owner whose menu has twenty curve fits: type = 100 + index; entries of
// the earlier form map to their own index.
class MenuOwner : public IPlotAreaOwner
{
public:
    int GetCurveFitTypeForMenuIndex(int menuIndex) override { return 100 + menuIndex; }
    int GetMenuIndexForLegacyIndex(int itemIndex) override { return itemIndex < 20 ? itemIndex : -1; }
    int GetMenuIndexForCurveFitType(int type) override { return type >= 100 && type < 120 ? type - 100 : -1; }
};

// A plot area as the application builds it: 400 x 300 with its first set.
struct Stage
{
    Stage() : plot(std::make_unique<ZPlotArea>(nullptr, &owner))
    {
        plot->resize(400, 300);
        plot->AddRenderSet(plot->CreateRenderSet());
    }
    ~Stage()
    {
        plot.reset();
        ZUndoStack::DestroyInstance();
    }
    MenuOwner owner;
    std::unique_ptr<ZPlotArea> plot;
};

QString Saved(ZPlotArea& plot)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Graph"));
    document.appendChild(root);
    plot.Save(root);
    return document.toString();
}

void CheckBounds(const ZPlotArea& plot)
{
    Check(plot.GetLeftAxes().size() <= ZPlotArea::kMaxLoadedAxesPerSide);
    Check(plot.GetRightAxes().size() <= ZPlotArea::kMaxLoadedAxesPerSide);
    Check(plot.GetRenderSets().size() <= ZPlotArea::kMaxLoadedRenderSets);
    for (const ZRenderSet* set : plot.GetRenderSets()) {
        Check(set->GetOwnerId() >= 0);
        Check(set->GetActiveRenderers().size() <= ZRenderSet::kMaxLoadedRenderers);
    }
    Check(ZRenderSet::GetInstanceCounter() < ZRenderSet::kMaxRaisedInstanceCounter + (1 << 20));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureWidgetApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureWidgetApplication();
    const FuzzSupport::StagedInput input = FuzzSupport::SplitStagedInput(data, size);
    QDomDocument document;
    if (!document.setContent(input.document))
        return 0;
    Stage first;
    const QString before = Saved(*first.plot);
    QString error;
    if (!first.plot->Load(document.documentElement(), &error)) {
        Check(!error.isEmpty());
        Check(Saved(*first.plot) == before);
        return 0;
    }
    CheckBounds(*first.plot);

    const QString saved = Saved(*first.plot);
    QDomDocument again;
    Check(again.setContent(saved));
    Stage second;
    Check(second.plot->Load(again.documentElement()));
    CheckBounds(*second.plot);
    Check(second.plot->GetLeftAxes().size() == first.plot->GetLeftAxes().size());
    Check(second.plot->GetRightAxes().size() == first.plot->GetRightAxes().size());
    Check(second.plot->GetRenderSets().size() == first.plot->GetRenderSets().size());
    for (int i = 0; i < first.plot->GetRenderSets().size(); ++i) {
        const ZRenderSet* a = first.plot->GetRenderSets().at(i);
        const ZRenderSet* b = second.plot->GetRenderSets().at(i);
        Check(a->GetOwnerId() == b->GetOwnerId());
        Check(a->GetDataTokens() == b->GetDataTokens());
        Check(a->GetActiveRenderers().size() == b->GetActiveRenderers().size());
        Check((a->GetDependentAxis() == nullptr) == (b->GetDependentAxis() == nullptr));
    }
    Check(second.plot->GetCurveFitSelections().checked == first.plot->GetCurveFitSelections().checked);
    Check(second.plot->GetCurveFitSelections().enabled == first.plot->GetCurveFitSelections().enabled);
    return 0;
}
