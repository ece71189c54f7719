/*
 * Checks the line that a two-dimensional renderer shows in place of its curve when its dependent
 * input is a single value. The fixture sets up a plot, two axes and a constant held by the
 * process-wide repository; the tests then change the constant, the fake bundle or the renderer and
 * read the line back. Two bundles are in play: the fake one tells the renderer which source input
 * 1 has, while the number shown comes through a real bundle of the repository. A new value
 * therefore reaches the line only once the event loop has run.
 */
#include "Render/SingleValue/ZSingleValueDataRenderer.h"

#include "DataBundles/IDataBundle1D.h"
#include "DataBundles/ZDataBundle1D.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataSources/SingleValues/ZExperimentalConstant.h"
#include "DataStore/Repository/ZDataBundleFactory.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZUndoStack.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/TwoDimension/ZTwoDimensionDataRender.h"
#include "RenderTestSupport.h"
#include "fakes/FakeRendererDataBundle.h"

#include <QDir>
#include <QDomDocument>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A renderer over a fake two-input bundle whose dependent input reads a real
// experimental constant of the process's repository; the value line reads
// the constant through a real one-input bundle.
class SingleValueDataRendererTest : public ::testing::Test
{
protected:
    SingleValueDataRendererTest()
    {
        ZDataRepository::CreateInstance();
        repository = ZDataRepository::Instance();
        // Undone by the Unregister call in the destructor, so the registration does not outlast
        // the test.
        ZDataBundle1D::Register();
        plot = std::make_unique<ZPlotArea>(nullptr, &plotOwner);
        scene.addItem(plot.get());
        plot->resize(400, 300);
        // Axes of the plot, which lets them scale themselves.
        x = new SizedAxis(plot.get(), true, 10);
        y = new SizedAxis(plot.get(), false, 10);
        x->resize(400, 10);
        x->SetUnitRange(0.0, 10.0);
        y->resize(10, 300);
        // The range ends below the constant's 9.81, so a maximum of 9.81 later on shows that the
        // axis has stretched to take in the line.
        y->SetUnitRange(0.0, 5.0);
        // With this mechanism the maximum lands on the value itself, 9.81 or 20.5, with no margin
        // or rounding, which the tests compare against.
        y->SetAutomaticScalingMechanism(ZLinearAxis::ExtendExactly);

        auto made = std::make_unique<ZExperimentalConstant>(QUuid::createUuid(), true);
        // Ownership moves to the repository a few lines down, so this plain pointer is good only
        // for as long as the repository keeps the source.
        constant = made.get();
        constant->SetLongName(QStringLiteral("Gravity"));
        constant->SetValue(ZDataValue(9.81));
        repository->AddDataSource(std::move(made));
        // Input 1 is the dependent input. A test that wants something other than the constant
        // there changes this entry before it makes the renderer or raises a notice.
        bundle.sources[1] = constant;
        bundle.tokens[1] = constant->GetDataToken();
    }
    ~SingleValueDataRendererTest() override
    {
        // The renderer goes first, while the axes, the plot and the bundle it was built on still
        // exist.
        renderer.reset();
        // removeItem hands ownership back to the caller, which leaves the unique_ptr as the plot's
        // only owner.
        scene.removeItem(plot.get());
        delete x;
        delete y;
        plot.reset();
        ZUndoStack::DestroyInstance();
        // Carries out outstanding deletions while the repository and the bundle registration are
        // still there.
        repository->FlushPendingDeletions();
        ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle1D);
        ZDataRepository::DestroyInstance();
    }

    // Builds the renderer on the shared bundle, axes and plot and returns its line, or null when
    // it made none. A null axis stands for y, so a renderer with no dependent axis has to be
    // constructed directly. The fixture owns the result; a second call constructs the new renderer
    // before the old one is destroyed.
    ZSingleValueDataRenderer* MakeRenderer(ZLinearAxis* dependentAxis = nullptr)
    {
        renderer = std::make_unique<ZTwoDimensionDataRender>(
            nullptr, &bundle, nullptr, x, dependentAxis ? dependentAxis : y, nullptr, plot.get());
        return renderer->GetSingleValueRenderer();
    }
    // Waits until the line shows the value (the bundle reports changes
    // through the event loop).
    static bool ShowsValue(const ZSingleValueDataRenderer* line, double value)
    {
        // Processes events for at most 2000 ms. The comparison is exact, so it suits only values
        // that arrive unchanged.
        return QTest::qWaitFor([&] { return line->GetValue().ToDouble() == value; }, 2000);
    }

    QGraphicsScene scene;
    ZDataRepository* repository = nullptr;
    // Declared before the plot that is given its address, so it is destroyed after the plot.
    RecordingPlotAreaOwner plotOwner;
    std::unique_ptr<ZPlotArea> plot;
    SizedAxis* x = nullptr;
    SizedAxis* y = nullptr;
    ZExperimentalConstant* constant = nullptr;
    FakeRendererDataBundle bundle;
    std::unique_ptr<ZTwoDimensionDataRender> renderer;
};

TEST_F(SingleValueDataRendererTest, AConstantIsDrawnAsALineAtItsValueThatTheAxisIncludes)
{
    ZSingleValueDataRenderer* line = MakeRenderer();
    ASSERT_NE(line, nullptr);
    EXPECT_DOUBLE_EQ(line->GetValue().ToDouble(), 9.81);
    EXPECT_TRUE(line->GetLabelText().contains(QStringLiteral("Gravity")))
        << line->GetLabelText().toStdString();
    EXPECT_TRUE(line->GetLabelText().contains(QStringLiteral("9.81"))) << line->GetLabelText().toStdString();
    EXPECT_TRUE(line->GetShowUnit());
    EXPECT_DOUBLE_EQ(y->GetMaximum(), 9.81);
    // The curve is not drawn while the line is.
    EXPECT_FALSE(renderer->IsDrawTimerRunning());
    // The renderer stands for the constant.
    EXPECT_EQ(renderer->GetDataToken().GetEUID(), constant->GetEUID());
    EXPECT_TRUE(line->MatchesToken(constant->GetDataToken()));
    EXPECT_TRUE(renderer->MatchesToken(constant->GetDataToken()));
    // A fresh random id shows that the match really depends on the token.
    EXPECT_FALSE(renderer->MatchesToken(ZDataToken(QUuid::createUuid(), QUuid(), 100, -1)));
    EXPECT_EQ(line->GetOwnerDescription(), QStringLiteral("ZSingleValueDataRenderer"));
    EXPECT_FALSE(line->UsesSnapshotZeroOffset());
    EXPECT_FALSE(line->AcceptsSourceReplacement());
}

TEST_F(SingleValueDataRendererTest, ThePictureShowsTheLineAtTheConstantsHeightInItsColour)
{
    ZDataSymbol symbol = constant->GetDataSymbol();
    symbol.SetColor(0xFF1060D0u);
    constant->SetDataSymbol(symbol);
    // 9.81 lies about 59 percent of the way up this range, (9.81 + 5) / 25, so the line is well
    // clear of the picture's edges.
    y->SetUnitRange(-5.0, 20.0);
    ZSingleValueDataRenderer* line = MakeRenderer();
    ASSERT_NE(line, nullptr);
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Source and target are the same rectangle, so a scene position is also a pixel position; the
    // pixel lookup below relies on that.
    scene.render(&painter, QRectF(0, 0, 400, 300), QRectF(0, 0, 400, 300));
    // The painter has to let go of the image before it is saved and read.
    painter.end();
    EXPECT_TRUE(image.save(QDir(QString::fromStdString(::testing::TempDir())).filePath("ConstantLine.png")));

    const QLineF drawn = line->GetArrowAndLine().line;
    ASSERT_TRUE(line->GetArrowAndLine().lineDrawn);
    const QPointF middle = line->mapToScene(drawn.pointAt(0.5));
    // On the data area, the line lies where the axis puts 9.81.
    const double along = line->parentItem()->mapFromScene(middle).y();
    EXPECT_LE(std::abs(along - y->ValueToPosition(9.81)), 2.0) << along;
    const QRgb pixel = image.pixel(middle.toPoint());
    // The chosen colour has red 16 and blue 208. White would pass the blue check with 255, so it
    // is the red check that tells the line from the background.
    EXPECT_GT(qBlue(pixel), 150) << std::hex << pixel;
    EXPECT_LT(qRed(pixel), 120) << std::hex << pixel;
}

TEST_F(SingleValueDataRendererTest, ANewValueMovesTheLineThroughItsBundle)
{
    ZSingleValueDataRenderer* line = MakeRenderer();
    ASSERT_NE(line, nullptr);
    constant->SetValue(ZDataValue(20.5));
    ASSERT_TRUE(ShowsValue(line, 20.5)) << line->GetValue().ToDouble();
    EXPECT_TRUE(line->GetLabelText().contains(QStringLiteral("20.5")));
    EXPECT_DOUBLE_EQ(y->GetMaximum(), 20.5);
    // The source's own notice alone moves nothing: the value comes from the
    // bundle.
    ZData::ZSingleValueChangedEventArgs args(ZDataValue(20.5), ZDataValue(1.0));
    // The notice carries 1.0 while the constant still holds 20.5, so a line that took its value
    // from the arguments would show 1.0.
    constant->SingleValueChanged.Raise(*constant, args);
    EXPECT_DOUBLE_EQ(line->GetValue().ToDouble(), 20.5);
}

TEST_F(SingleValueDataRendererTest, ARenameRelabelsAndASymbolRecoloursExceptWhileTheSourceIsDeleted)
{
    ZSingleValueDataRenderer* line = MakeRenderer();
    ASSERT_NE(line, nullptr);
    constant->SetLongName(QStringLiteral("g"));
    EXPECT_EQ(line->GetName(), QStringLiteral("g"));

    ZDataSymbol symbol = constant->GetDataSymbol();
    symbol.SetShape(symbol.GetShape() + 1);
    symbol.SetColor(0xFF123456u);
    constant->SetDataSymbol(symbol);
    EXPECT_EQ(line->baseColor, QColor::fromRgba(0xFF123456u));

    // With true the source can be brought back, so the pointer stays usable for the rename and the
    // undelete below.
    ASSERT_TRUE(repository->DeleteDataSource(constant->GetEUID(), true));
    EXPECT_FALSE(line->IsSubscribedToSource());
    constant->SetLongName(QStringLiteral("while deleted"));
    EXPECT_EQ(line->GetName(), QStringLiteral("g"));

    ASSERT_TRUE(repository->UndeleteDataSource(constant->GetEUID()));
    EXPECT_TRUE(line->IsSubscribedToSource());
    constant->SetLongName(QStringLiteral("Gravity again"));
    EXPECT_EQ(line->GetName(), QStringLiteral("Gravity again"));
}

TEST_F(SingleValueDataRendererTest, ASourceDeletedForGoodIsForgotten)
{
    ZSingleValueDataRenderer* line = MakeRenderer();
    ASSERT_NE(line, nullptr);
    // Cleared before the deletion, so the fake bundle does not go on handing out the deleted
    // constant.
    bundle.sources[1] = nullptr;
    // With false the source is gone for good, and the constant pointer must not be used from here
    // on.
    ASSERT_TRUE(repository->DeleteDataSource(constant->GetEUID(), false));
    EXPECT_EQ(line->GetSource(), nullptr);
    EXPECT_FALSE(line->IsSubscribedToSource());
    // Destroying the renderer and the line afterwards touches no source.
    renderer.reset();
}

TEST_F(SingleValueDataRendererTest, DeletingTheRendererDeletesTheLineAndGivesItsBundleBack)
{
    const int before = repository->GetBundleCount();
    // A QPointer turns null when its object is destroyed, which makes the line's deletion visible.
    QPointer<ZSingleValueDataRenderer> line = MakeRenderer();
    ASSERT_FALSE(line.isNull());
    // The one extra bundle is the line's own; the fake bundle is not counted by the repository.
    EXPECT_EQ(repository->GetBundleCount(), before + 1);
    renderer.reset();
    EXPECT_TRUE(line.isNull());
    // The count is compared only after the flush, since a bundle given back may still be waiting
    // for deletion.
    repository->FlushPendingDeletions();
    EXPECT_EQ(repository->GetBundleCount(), before);
}

TEST_F(SingleValueDataRendererTest, WithoutItsBundleTheLineAnswersEmpty)
{
    ZSingleValueDataRenderer* line = MakeRenderer();
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->GetValueBundle(), nullptr);
    // Takes the bundle away underneath a living line, which must then report null and not a stale
    // pointer.
    repository->DeleteDataBundle(line->GetValueBundle());
    repository->FlushPendingDeletions();
    EXPECT_EQ(line->GetValueBundle(), nullptr);
    EXPECT_EQ(line->GetDataToken(), ZDataToken::DefaultToken());
    line->RefreshValue();
    EXPECT_TRUE(line->GetValue().IsEmpty());
    // The unit is kept even with no bundle to pass it to.
    line->SetUnit(0x200);
    EXPECT_EQ(line->GetUnit(), 0x200);
}

TEST_F(SingleValueDataRendererTest, OnlyASingleValueSourceWithADependentAxisGetsALine)
{
    // No dependent axis.
    renderer =
        std::make_unique<ZTwoDimensionDataRender>(nullptr, &bundle, nullptr, x, nullptr, nullptr, plot.get());
    EXPECT_EQ(renderer->GetSingleValueRenderer(), nullptr);
    // A series source.
    bundle.sources[1] = nullptr;
    EXPECT_EQ(MakeRenderer(), nullptr);
    // The fake bundle still has the constant's token, and without a line the renderer answers with
    // that token of its dependent input.
    EXPECT_EQ(renderer->GetDataToken(), bundle.tokens[1]);
}

TEST_F(SingleValueDataRendererTest, ADependentSourceChangeMakesOrDropsTheLine)
{
    bundle.sources[1] = nullptr;
    ASSERT_EQ(MakeRenderer(), nullptr);
    // The entry is changed before the notice is raised, so the bundle and the notice agree when
    // the renderer reacts.
    bundle.sources[1] = constant;
    ZData::ZInputDataSourceChangedEventArgs toConstant(1, constant, nullptr);
    bundle.InputDataSourceChanged.Raise(bundle, toConstant);
    QPointer<ZSingleValueDataRenderer> line = renderer->GetSingleValueRenderer();
    ASSERT_FALSE(line.isNull());
    EXPECT_FALSE(renderer->IsDrawTimerRunning());

    bundle.sources[1] = nullptr;
    ZData::ZInputDataSourceChangedEventArgs toSeries(1, nullptr, constant);
    bundle.InputDataSourceChanged.Raise(bundle, toSeries);
    EXPECT_TRUE(line.isNull());
    EXPECT_EQ(renderer->GetSingleValueRenderer(), nullptr);
}

TEST_F(SingleValueDataRendererTest, TheOwnerShowsHidesAndFadesTheLineAndLoadingMakesItAnew)
{
    ZSingleValueDataRenderer* line = MakeRenderer();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    renderer->SetShowRenderer(false);
    EXPECT_FALSE(line->isVisible());
    // A hidden line leaves the renderer's own token to the renderer.
    EXPECT_EQ(renderer->GetDataToken(), renderer->GetToken());
    renderer->SetShowRenderer(true);
    EXPECT_TRUE(line->isVisible());
    // Opacity and unit are set on the renderer and read from the line, which shows that the
    // renderer passes them on.
    renderer->SetStatisticsOpacity(0.4);
    EXPECT_DOUBLE_EQ(line->GetRendererOpacity(), 0.4);
    renderer->SetDependentUnitType(0x200);
    EXPECT_EQ(line->GetUnit(), 0x200);

    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("Renderer"));
    renderer->Save(element);
    QPointer<ZSingleValueDataRenderer> old = line;
    // Loading replaces the line with a new object, so the earlier pointer is dead afterwards and
    // the line has to be fetched from the renderer again.
    renderer->Load(element);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(renderer->GetSingleValueRenderer(), nullptr);
    EXPECT_DOUBLE_EQ(renderer->GetSingleValueRenderer()->GetValue().ToDouble(), 9.81);
}

} // namespace
