// Loads a curve-fit element of arbitrary text ("ZRSCurveFit" with its
// formats, expression, term count, status, descriptions, parameters and
// results) into a Polynomial and a user-defined display item made for
// loading, paints their curves, saves them and loads each save into a fresh
// item of the same type. Checks: no crash or undefined behaviour; the
// parameter, default and fitted vectors keep one length; every description
// the item calls valid reaches a parameter; a save of a loaded item loads.
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "DataBundles/ZDataBundleCurveFit.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZLinearAxis.h"
#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/CurveFits/ZCurveFitRenderer.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "fakes/FakeRendererDataBundle.h"
#include "support/OffscreenApplication.h"
#include "support/XmlMutator.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

KINETRA_XML_CUSTOM_MUTATOR

namespace {

using FuzzSupport::Check;

// A display that keeps its label state and nothing more.
class FuzzItem : public ZCurveFitDisplayItem
{
public:
    using ZCurveFitDisplayItem::ZCurveFitDisplayItem;
    QString GetLabelText() const override { return GetEquation(); }
    bool IsLabelShown() const override { return false; }
    void SetLabelShown(bool) override {}
    QPointF GetLabelOffset() const override { return QPointF(); }
    void SetLabelOffset(const QPointF&) override {}
    void ShowEditor() override {}
};

// The process-wide services a display item asks for: the repository with
// the real curve-fit bundle kind, and the calculator for user expressions.
void EnsureServices()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    FuzzSupport::EnsureOffscreenApplication("CurveFitLoadFuzz");
    ZDataRepository::CreateInstance();
    ZDataBundleCurveFit::Register();
    CreateCalcManager();
}

// A plot of 10 pixels per unit with a data renderer over a short series.
struct Stage
{
    Stage()
        : x(nullptr, nullptr, nullptr, true, false), y(nullptr, nullptr, nullptr, false, false),
          plot(nullptr, nullptr)
    {
        x.resize(64, 10);
        x.SetUnitRange(-3.2, 3.2);
        y.resize(10, 48);
        y.SetUnitRange(-2.4, 2.4);
        bundle.SetSeries({QPointF(-1, 1), QPointF(0, 0), QPointF(1, 1), QPointF(2, 4)});
        dataRenderer = std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, &x, &y, nullptr);
    }
    std::unique_ptr<FuzzItem> Make(int type)
    {
        auto item = std::make_unique<FuzzItem>(nullptr, &bundle, dataRenderer.get(), 1, nullptr, &plot, &y,
                                               type, true);
        if (ZCurveFitRenderer* renderer = item->GetCurveRenderer()) {
            renderer->SetIndependentAxis(&x);
            renderer->resize(64, 48);
            renderer->RestartSampling();
        }
        return item;
    }

    ZLinearAxis x;
    ZLinearAxis y;
    ZPlotArea plot;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> dataRenderer;
};

void CheckConsistent(ZCurveFitDisplayItem& item)
{
    const int size = item.GetParameters().size();
    Check(item.GetDefaultParameters().size() == size);
    Check(item.GetFittedParameters().size() == size);
    for (int i = -1; i <= item.GetParameterDescriptions().size(); ++i) {
        if (!item.IsParameterValid(i))
            continue;
        const int k = item.GetParameterDescriptions()[i].parameterIndex;
        Check(k >= 0 && k < size);
        (void)item.GetParameterFitValue(i);
        (void)item.GetParameterName(i);
    }
    for (int j = 0; j < item.GetResultCount(); ++j)
        (void)item.GetResultValue(j);
    (void)item.GetFitStatusText();
    (void)item.GetLabelAnchor();
}

void Paint(ZCurveFitDisplayItem& item)
{
    ZCurveFitRenderer* renderer = item.GetCurveRenderer();
    if (!renderer)
        return;
    QImage image(64, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // A few paints: at most 2000 samples each.
    for (int i = 0; i < 3 && renderer->IsTimerRunning(); ++i)
        renderer->paint(&painter, nullptr, nullptr);
}

QString Saved(ZCurveFitDisplayItem& item)
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("ZRSCurveFit"));
    document.appendChild(element);
    item.Save(element);
    return document.toString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureServices();
    const FuzzSupport::StagedInput input = FuzzSupport::SplitStagedInput(data, size);
    QDomDocument document;
    if (!document.setContent(input.document))
        return 0;
    {
        Stage stage;
        for (int type : {3, 16}) {
            std::unique_ptr<FuzzItem> item = stage.Make(type);
            QDomElement element = document.documentElement();
            item->Load(element);
            CheckConsistent(*item);
            Paint(*item);

            QDomDocument again;
            Check(again.setContent(Saved(*item)));
            std::unique_ptr<FuzzItem> reloaded = stage.Make(type);
            QDomElement savedElement = again.documentElement();
            reloaded->Load(savedElement);
            CheckConsistent(*reloaded);
        }
    }
    // The bundles given back are deleted on a later turn of the loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return 0;
}
