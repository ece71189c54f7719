/*
 * Tests the behaviour of a curve-fit display item from construction to destruction: its renderer,
 * parameters, user expressions, observers, the fit itself and its look. Items come from the
 * fixture's Make, and the fake bundle behind each one lets a test finish a fit at once, let it end
 * later through the event loop, or raise progress by hand. Parameters are reached in two ways that
 * must not be mixed up: the item's indexed methods go by description, while GetParameters() gives
 * the order of the model. Several tests delete the bundle, the source or the item early to check
 * that nothing still refers to them.
 */
#include "CurveFitTestSupport.h"

#include "Analysis/IDataCurveFitFunction.h"
#include "DataStore/Selections/ZSelection.h"
#include "DataStore/Selections/ZSelectionEventArgs.h"
#include "Render/CurveFits/ZCurveFitStartedEventArgs.h"

#include <gtest/gtest.h>

#include <cmath>

using CurveFitItemTest = CurveFitItemFixture;

namespace {

// Receives the started event of a curve fit.
class StartListener : public ZEventHandlerHost
{
public:
    void OnStarted(ICurveFitControls& sender, ZCurveFitStartedEventArgs& args)
    {
        ++started;
        // Compares addresses: the sender and the controls carried in the arguments must be one
        // object, not equal copies.
        sameControls = &sender == &args.GetControls();
    }
    int started = 0;
    bool sameControls = false;
};

} // namespace

// ---- construction ------------------------------------------------------------------------------

TEST_F(CurveFitItemTest, StraightLineTypesGetTheLinearRendererAndInputZeroGetsNone)
{
    struct Case
    {
        int type;
        int input;
        bool renderer;
        bool linear;
    } cases[] = {{0, 1, true, true},  {1, 1, true, true},   {21, 1, true, true},
                 {2, 1, true, false}, {13, 1, true, false}, {1, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TestCurveFitItem& item = Make(c.type, false, c.input);
        ZCurveFitRenderer* renderer = item.GetCurveRenderer();
        ASSERT_EQ(renderer != nullptr, c.renderer);
        EXPECT_EQ(item.IsVisible(), c.renderer);
        if (renderer) {
            // The linear renderer derives from the general one, so only a cast can tell which of
            // the two was made.
            EXPECT_EQ(dynamic_cast<ZLinearCurveFitRenderer*>(renderer) != nullptr, c.linear);
            EXPECT_EQ(renderer->GetFitDisplayType(), c.type);
        }
        // A fit starts at once, unless there is nothing to draw it.
        EXPECT_EQ(BundleOf(item).starts, c.renderer ? 1 : 0);
    }
    // Six items were made, but the one with input 0 does not report itself as created, which
    // leaves five.
    EXPECT_EQ(owner.log.count(QStringLiteral("created 1")), 5);
}

TEST_F(CurveFitItemTest, StatusAndProgressAreDefinedBeforeAnyReport)
{
    TestCurveFitItem& item = Make(2, true);
    // Status 12 is the running state, and it is there from the start although no fit was begun.
    EXPECT_EQ(item.GetFitStatus(), 12);
    EXPECT_EQ(item.GetFitStatusText(), QStringLiteral("IN_PROGRESS"));
    EXPECT_EQ(item.GetFitProgress(), 0);
    EXPECT_FALSE(item.IsFitSuccessful());
    // Made for loading: no fit starts.
    EXPECT_EQ(BundleOf(item).starts, 0);
}

TEST_F(CurveFitItemTest, EnablingWorksOnlyWhileActiveAndTheRendererFollowsOnlyWhileEnabled)
{
    TestCurveFitItem& item = Make(2);
    owner.log.clear();
    // An item that is not active ignores the call and does not tell the owner.
    item.SetEnabled(false);
    EXPECT_TRUE(item.IsEnabled());
    EXPECT_TRUE(owner.log.isEmpty());

    item.SetActive(true);
    item.SetEnabled(false);
    EXPECT_FALSE(item.IsEnabled());
    EXPECT_EQ(owner.log, QStringList{QStringLiteral("enabled 0")});

    // The item is disabled here, so its renderer stays active; the same call takes effect once the
    // item is enabled again.
    item.SetRendererActive(false);
    EXPECT_TRUE(item.GetCurveRenderer()->active);
    item.SetEnabled(true);
    item.SetRendererActive(false);
    EXPECT_FALSE(item.GetCurveRenderer()->active);
}

// ---- parameters --------------------------------------------------------------------------------

TEST_F(CurveFitItemTest, TheDefaultValueTurnsEstimatingOnAndLockingTurnsItOff)
{
    // Quadratic: descriptions A (p2), B (p1), C (p0); defaults 0, 0, 1.
    TestCurveFitItem& item = Make(2);
    item.SetParameterInitialValue(0, 3.0);
    EXPECT_FALSE(item.GetParameterEstimateInitialGuess(0));
    // The value set through description 0 lands at place 2 of the model, since A is the factor of
    // the squared term.
    EXPECT_DOUBLE_EQ(item.GetParameters()[2].value, 3.0);
    // 1.0 is the default of A, and setting it counts as leaving the value to the estimate again.
    item.SetParameterInitialValue(0, 1.0);
    EXPECT_TRUE(item.GetParameterEstimateInitialGuess(0));

    item.SetParameterLocked(0, true);
    EXPECT_TRUE(item.IsParameterLocked(0));
    EXPECT_FALSE(item.GetParameterEstimateInitialGuess(0));
    // Unlocking decides afresh from the value: at the default 1.0 estimating comes back, while at
    // 4.0 further down it stays off.
    item.SetParameterLocked(0, false);
    EXPECT_TRUE(item.GetParameterEstimateInitialGuess(0));
    item.SetParameterInitialValue(0, 4.0);
    item.SetParameterLocked(0, false);
    EXPECT_FALSE(item.GetParameterEstimateInitialGuess(0));

    item.ResetParameters();
    EXPECT_DOUBLE_EQ(item.GetParameterInitialValue(0), 1.0);
}

TEST_F(CurveFitItemTest, AnIndexNoDescriptionReachesGivesTheFallbacksAndChangesNothing)
{
    TestCurveFitItem& item = Make(2);
    // A quadratic has descriptions 0 to 2, so 3 is the first index past the end.
    for (int i : {-1, 3, 5}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(item.GetParameterName(i), QStringLiteral("Invalid Parameter Index"));
        EXPECT_EQ(item.GetParameterAbbreviation(i), QStringLiteral("Invalid Parameter Index"));
        EXPECT_FALSE(item.SetParameterAbbreviation(i, QStringLiteral("Q")));
        EXPECT_FALSE(item.IsParameterValid(i));
        EXPECT_EQ(item.GetParameterInitialValue(i), 0.0);
        item.SetParameterInitialValue(i, 9.0);
        EXPECT_FALSE(item.IsParameterLocked(i));
    }
    // Each of the three calls with 9.0 must have been dropped, or the values would differ from the
    // defaults.
    EXPECT_TRUE(Same(item.GetParameters(), item.GetDefaultParameters()));
    EXPECT_EQ(item.GetResultName(7), QString());
    EXPECT_FALSE(item.SetResultName(-1, QStringLiteral("r")));
    EXPECT_EQ(item.GetResultValue(2), 0.0);
}

TEST_F(CurveFitItemTest, APolynomialStartsWithOneTermCountAndKeepsTheFirstValuesAcrossCounts)
{
    TestCurveFitItem& item = Make(3);
    // Equation, descriptions and model agree.
    EXPECT_EQ(item.GetCountOfTerms(), 4);
    EXPECT_EQ(item.GetParameterCount(), 4);
    EXPECT_EQ(item.GetFitFunction()->GetParameterCount(), 4);
    EXPECT_EQ(item.GetParameters().size(), 4);
    EXPECT_EQ(item.GetEquation(), QStringLiteral("A + B*x + C*x^2 + D*x^3"));

    item.SetParameterInitialValue(0, 5.0);
    item.SetParameterLocked(1, true);
    // The order matters. Going down to 1 drops everything but the first parameter, going up to 7
    // creates new ones, and 2 and 3 then keep the first of those. The 5.0 of p0 must come through
    // all four steps.
    for (int n : {1, 7, 2, 3}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(item.SetCountOfTerms(n));
        EXPECT_EQ(item.GetParameters().size(), n);
        EXPECT_EQ(item.GetFitFunction()->GetParameterCount(), n);
        EXPECT_DOUBLE_EQ(item.GetParameterInitialValue(0), 5.0);
    }
    // The lock of p1 was lost when one term was left.
    EXPECT_FALSE(item.IsParameterLocked(1));
    // One to seven terms are accepted; 0 and 8 are refused and leave the count at 3.
    EXPECT_FALSE(item.SetCountOfTerms(0));
    EXPECT_FALSE(item.SetCountOfTerms(8));
    EXPECT_EQ(item.GetCountOfTerms(), 3);

    TestCurveFitItem& quadratic = Make(2);
    // The quadratic has a fixed number of terms, so even a number in range is refused.
    EXPECT_FALSE(quadratic.SetCountOfTerms(2));
    EXPECT_EQ(quadratic.GetParameters().size(), 3);
}

TEST_F(CurveFitItemTest, LocksSurviveATermCountThatKeepsThem)
{
    TestCurveFitItem& item = Make(3);
    item.SetParameterLocked(2, true);
    item.SetParameterInitialValue(3, -2.0);
    // From four to six terms: p0 to p3 are carried over with values and locks, and p4 and p5 start
    // from their defaults, here 1.0.
    ASSERT_TRUE(item.SetCountOfTerms(6));
    EXPECT_TRUE(item.IsParameterLocked(2));
    EXPECT_DOUBLE_EQ(item.GetParameterInitialValue(3), -2.0);
    EXPECT_DOUBLE_EQ(item.GetParameterInitialValue(5), 1.0);
    // The bundle must hold the same parameters as the item, since the fit runs on the bundle's.
    EXPECT_TRUE(Same(BundleOf(item).GetParameters(), item.GetParameters()));
}

// ---- user expressions --------------------------------------------------------------------------

TEST_F(CurveFitItemTest, AUserExpressionKeepsSurvivingParametersAndLocksTheVariable)
{
    TestCurveFitItem& item = Make(16);
    EXPECT_EQ(item.GetEquation(), QStringLiteral("D*x + K"));
    ASSERT_EQ(item.GetParameterCount(), 2);
    EXPECT_EQ(item.GetParameterAbbreviation(0), QStringLiteral("D"));
    item.SetParameterInitialValue(0, 4.0);
    item.SetParameterLocked(0, true);
    item.SetParameterInitialValue(1, 9.0);

    // Parameters are matched by name, not by place: D moves from index 0 to 1 and takes 4.0 and
    // its lock along. K with its 9.0 is dropped.
    ASSERT_TRUE(item.SetUserExpression(QStringLiteral("A*x^2 + D"), false));
    EXPECT_EQ(item.GetEquation(), QStringLiteral("A*x^2 + D"));
    ASSERT_EQ(item.GetParameterCount(), 2);
    QStringList abbreviations;
    for (int i = 0; i < item.GetParameterCount(); ++i)
        abbreviations << item.GetParameterAbbreviation(i);
    EXPECT_EQ(abbreviations, (QStringList{QStringLiteral("A"), QStringLiteral("D")}));
    // D kept its value and lock; A is new.
    EXPECT_DOUBLE_EQ(item.GetParameterInitialValue(1), 4.0);
    EXPECT_TRUE(item.IsParameterLocked(1));
    EXPECT_DOUBLE_EQ(item.GetParameterInitialValue(0), 1.0);
    EXPECT_FALSE(item.IsParameterLocked(0));
    // The variable's own entry.
    const int variable = item.GetVariableIndex();
    // The variable has an entry in GetParameters() that GetParameterCount() leaves out. It is
    // locked, so it is not fitted like a parameter.
    ASSERT_GE(variable, 0);
    EXPECT_DOUBLE_EQ(item.GetParameters()[variable].value, 777.0);
    EXPECT_TRUE(item.GetParameters()[variable].locked);

    // A refused expression changes neither the equation nor starts a fit.
    const int starts = BundleOf(item).starts;
    // The open bracket makes the expression unreadable. The start count is compared because the
    // second argument is true here, unlike in the accepted call above.
    EXPECT_FALSE(item.SetUserExpression(QStringLiteral("A*(x"), true));
    EXPECT_EQ(item.GetEquation(), QStringLiteral("A*x^2 + D"));
    EXPECT_EQ(BundleOf(item).starts, starts);
}

TEST_F(CurveFitItemTest, ANewUserFitStartsFromTheLastAcceptedExpression)
{
    TestCurveFitItem& first = Make(16);
    EXPECT_EQ(first.GetCurveFitName(), QStringLiteral("UserDefined "));
    EXPECT_EQ(first.GetEquation(), QStringLiteral("D*x + K"));
    ASSERT_TRUE(first.SetUserExpression(QStringLiteral("B*x + T*x^2"), false));
    // The calculator writes the expression back in its own layout.
    const QString accepted = ZCurveFitDisplayItem::GetLastUserExpressionTemplate();
    // The stored template has %1 in the variable's place, which lets a later item put in its own
    // symbol.
    EXPECT_TRUE(accepted.contains(QStringLiteral("%1"))) << accepted.toStdString();

    TestCurveFitItem& second = Make(16);
    EXPECT_EQ(second.GetEquation(), QString(accepted).replace(QStringLiteral("%1"), QStringLiteral("x")));
    ASSERT_EQ(second.GetParameterCount(), 2);
    EXPECT_EQ(second.GetParameterAbbreviation(0), QStringLiteral("B"));
    EXPECT_EQ(second.GetParameterAbbreviation(1), QStringLiteral("T"));

    // With another independent symbol the template speaks of it.
    second.symbol = QStringLiteral("t");
    // The symbol is read again only on this call. The variable t and the parameter T differ just
    // in case, and the count of 2 shows that they are kept apart.
    second.RefreshSymbols();
    EXPECT_EQ(second.GetEquation(), QString(accepted).replace(QStringLiteral("%1"), QStringLiteral("t")));
    EXPECT_EQ(second.GetParameterCount(), 2);
}

TEST_F(CurveFitItemTest, AnItemWithoutParametersStillStatesItsUserStatus)
{
    TestCurveFitItem& standard = Make(2);
    EXPECT_EQ(standard.GetUserExpressionStatus(), 0);
    // Only a user fit takes an expression; the quadratic refuses even one that can be read.
    EXPECT_FALSE(standard.SetUserExpression(QStringLiteral("A*x"), false));
    TestCurveFitItem& user = Make(16);
    EXPECT_LE(user.GetUserExpressionStatus(), 1);
}

// ---- observers ---------------------------------------------------------------------------------

TEST_F(CurveFitItemTest, AnObserverAddedTwiceIsListedAndToldOnce)
{
    CountingObserver observer;
    CountingObserver other;
    other.answersTrueTo = 4;
    {
        TestCurveFitItem& item = Make(2);
        item.AddObserver(&observer);
        item.AddObserver(&observer);
        item.AddObserver(&other);
        EXPECT_EQ(item.GetObservers().size(), 2);
        item.NotifyObservers();
        EXPECT_EQ(observer.changes, 1);
        // One observer that answers true is enough: the first one is left at -1 and says false to
        // 4, the other says true.
        EXPECT_TRUE(item.QueryObservers(4));
        EXPECT_FALSE(item.QueryObservers(5));
        // Removed before the item goes, so the other observer must not hear of the destruction,
        // while the first one hears of it once despite being added twice.
        item.RemoveObserver(&other);
        items.clear();
    }
    EXPECT_EQ(observer.destroyed, 1);
    EXPECT_EQ(other.destroyed, 0);
}

// ---- the fit -----------------------------------------------------------------------------------

TEST_F(CurveFitItemTest, StartFitShowsPlaceholderResultsUntilTheFitsDataChangedEvent)
{
    // Runs as the bundle is created, so the figures are in place before the item first sees it.
    fakes.onCreate = [](FakeCurveFitBundle& bundle) {
        bundle.meanSquared = 0.25;
        bundle.correlation = 0.9;
    };
    TestCurveFitItem& item = Make(1, true);
    FakeCurveFitBundle& bundle = BundleOf(item);
    StartListener listener;
    item.CurveFitStarted.AddHandler(MakeDelegate(&listener, &StartListener::OnStarted));
    // The start only arranges for the fit to end later, so the state while running can be checked
    // right after StartFit.
    bundle.onStart = [this](FakeCurveFitBundle& b) { b.RunFakeFit(0, 9, Values({1.5, 2.0}), 20); };

    item.StartFit();
    EXPECT_EQ(listener.started, 1);
    EXPECT_TRUE(listener.sameControls);
    EXPECT_TRUE(item.IsFitRunning());
    ASSERT_EQ(item.GetResultCount(), 3);
    for (int j = 0; j < 3; ++j) {
        // The figure 7.77 stands in each result until real ones arrive, so IsResultValid must be
        // asked before a value is used.
        EXPECT_DOUBLE_EQ(item.GetResultValue(j), 7.77);
        EXPECT_FALSE(item.IsResultValid(j));
    }
    EXPECT_EQ(item.GetFitStatus(), 12);

    ASSERT_TRUE(WaitFor([&] { return item.AreResultsValid(); }));
    EXPECT_EQ(item.GetFitStatus(), 0);
    EXPECT_TRUE(item.IsFitSuccessful());
    EXPECT_EQ(item.GetFitProgress(), 9);
    // A straight line has three results: the correlation, the mean square, and its root, here 0.5
    // from 0.25.
    EXPECT_DOUBLE_EQ(item.GetResultValue(0), 0.9);
    EXPECT_DOUBLE_EQ(item.GetResultValue(1), 0.25);
    EXPECT_DOUBLE_EQ(item.GetResultValue(2), 0.5);
    EXPECT_TRUE(item.IsResultValid(2));
    // Slope m is p1, intercept b is p0.
    EXPECT_DOUBLE_EQ(item.GetParameterFitValue(0), 2.0);
    EXPECT_DOUBLE_EQ(item.GetParameterFitValue(1), 1.5);
    EXPECT_DOUBLE_EQ(item.GetParameterUncertainty(0), 0.5);
    EXPECT_EQ(item.statuses.last(), 0);
}

TEST_F(CurveFitItemTest, AProgressCountNotAboveTheCurrentOneAddsOne)
{
    TestCurveFitItem& item = Make(13, true);
    FakeCurveFitBundle& bundle = BundleOf(item);
    // Pairs of reported count and expected progress. From 0 the 5 is taken over; 3 is not above 5,
    // so it becomes 6; 6 is not above 6, so 7; 10 is taken over; 0 gives 11. Progress thus rises
    // with every report.
    struct Step
    {
        int count;
        int progress;
    } steps[] = {{5, 5}, {3, 6}, {6, 7}, {10, 10}, {0, 11}};
    for (const Step& step : steps) {
        bundle.RaiseProgress(12, step.count);
        EXPECT_EQ(item.GetFitProgress(), step.progress) << step.count;
    }
    EXPECT_EQ(item.statuses.size(), 5);
}

TEST_F(CurveFitItemTest, AProportionalFitIsDrawnThroughTheOrigin)
{
    TestCurveFitItem& item = Make(0);
    // The intercept is p0, locked at 0.
    ASSERT_EQ(item.GetParameters().size(), 2);
    EXPECT_TRUE(item.GetParameters()[0].locked);
    EXPECT_DOUBLE_EQ(item.GetParameters()[0].value, 0.0);
    // The model has two parameters but only the slope is described, so the locked intercept cannot
    // be reached by index.
    EXPECT_EQ(item.GetParameterCount(), 1);
    EXPECT_EQ(item.GetParameterAbbreviation(0), QStringLiteral("A"));

    FakeCurveFitBundle& bundle = BundleOf(item);
    // The fit is y = 0.5x, so the line rises from row 100 at column 0 to row 50 at column 200.
    bundle.FinishFit(0, 3, Values({0.0, 0.5}));
    ZCurveFitRenderer* renderer = item.GetCurveRenderer();
    ASSERT_NE(renderer, nullptr);
    QImage image(200, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    renderer->paint(&painter, nullptr, nullptr);
    ASSERT_EQ(renderer->GetSegments().size(), 1);
    // Extended, the segment meets the pixel of (0, 0): column 0, row 100.
    const QLineF line = renderer->GetSegments().first();
    // The drawn segment need not begin at column 0, so it is carried on to there by its slope
    // before the row is compared.
    const double rowAtZero = line.y1() + (0.0 - line.x1()) * line.dy() / line.dx();
    EXPECT_NEAR(rowAtZero, 100.0, 1e-9);
}

TEST_F(CurveFitItemTest, TheLabelAnchorOfARunningFitIsTheMiddleOfTheSelection)
{
    TestCurveFitItem& item = Make(13);
    item.setGeometry(QRectF(0, 0, 200, 100));
    EXPECT_EQ(item.GetLabelAnchor(), QPointF(100, 50));
    // The first index is the axis, 0 for x and 1 for y, and the second picks the lower or upper
    // end. The middles are 3 and 2.
    source.hasSelectionRange[0] = true;
    source.selectionRange[0][0] = 2.0;
    source.selectionRange[0][1] = 4.0;
    source.hasSelectionRange[1] = true;
    source.selectionRange[1][0] = 1.0;
    source.selectionRange[1][1] = 3.0;
    // x 3 is column 60, y 2 is row 80.
    EXPECT_EQ(item.GetLabelAnchor(), QPointF(60, 80));
    // Only x selected: y is the middle of the dependent axis.
    source.hasSelectionRange[1] = false;
    EXPECT_EQ(item.GetLabelAnchor(), QPointF(60, 50));
}

// ---- lifetime ----------------------------------------------------------------------------------

TEST_F(CurveFitItemTest, AnItemWithoutRendererGivesItsBundleBack)
{
    for (int input : {0, 1}) {
        SCOPED_TRACE(input);
        TestCurveFitItem& item = Make(2, false, input);
        FakeCurveFitBundle& bundle = BundleOf(item);
        EXPECT_FALSE(bundle.retired);
        items.clear();
        // The bundle is retired and no longer found by its id, yet it can still be read here
        // because its deletion waits for a later turn of the event loop.
        EXPECT_TRUE(bundle.retired);
        EXPECT_EQ(ZDataRepository::Instance()->FindDataBundle(bundle.GetEUID()), nullptr);
    }
    // The item with input 0 reports its destruction although it did not report its creation, so an
    // owner cannot pair the two.
    EXPECT_EQ(owner.log.count(QStringLiteral("destroyed")), 2);
}

TEST_F(CurveFitItemTest, AFitResultPostedAfterTheItemIsGoneReachesNobody)
{
    TestCurveFitItem& item = Make(13, true);
    BundleOf(item).RunFakeFit(0, 4, Values({0, 1, 1, 0}), 30);
    items.clear();
    // The bundle is deleted on a later turn of the loop; the posted end dies
    // with it or reaches a bundle without subscribers.
    QElapsedTimer timer;
    timer.start();
    // Runs well past the time given to the fake fit, so its end would arrive in here if it still
    // could.
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // There is nothing left to compare; the test passes by getting this far without a crash.
    SUCCEED();
}

TEST_F(CurveFitItemTest, ABundleDeletedWhileAFitRunsIsForgotten)
{
    TestCurveFitItem& item = Make(13, true);
    FakeCurveFitBundle* bundle = &BundleOf(item);
    bundle->RunFakeFit(0, 4, Values({0, 1, 1, 0}), 30);
    ZDataRepository::Instance()->DeleteDataBundle(bundle);
    // The item lets go of the bundle by way of the event loop, so the pointer is waited for and
    // not read at once.
    ASSERT_TRUE(WaitFor([&] { return item.GetCurveFitBundle() == nullptr; }));
    EXPECT_EQ(item.GetCurveRenderer()->GetCurveFitBundle(), nullptr);
    EXPECT_FALSE(item.IsFitRunning());
    // Without a bundle this does nothing, and the status keeps the 12 it had.
    item.StartFit();
    EXPECT_EQ(item.GetFitStatus(), 12);
    EXPECT_FALSE(item.SetCountOfTerms(2));
    QImage image(200, 100, QImage::Format_ARGB32);
    QPainter painter(&image);
    item.GetCurveRenderer()->paint(&painter, nullptr, nullptr);
    // Painting without a bundle must leave no segments behind instead of following the old
    // pointer.
    EXPECT_TRUE(item.GetCurveRenderer()->GetSegments().isEmpty());
}

TEST_F(CurveFitItemTest, ASourceBundleDeletedIsForgotten)
{
    auto gone = std::make_unique<FakeRendererDataBundle>();
    // Built by hand and not by Make, because the item needs a source that can be deleted before
    // it.
    items.push_back(std::make_unique<TestCurveFitItem>(nullptr, gone.get(), dataRenderer.get(), 1, &owner,
                                                       plot.get(), &y, 2, false));
    TestCurveFitItem& item = *items.back();
    gone.reset();
    EXPECT_DOUBLE_EQ(item.GetIndependentOffset(), 0.0);
    EXPECT_EQ(item.GetLabelAnchor(), item.rect().center());
    // Hiding and showing normally ends and renews the subscription to the source's events, so both
    // must work when the source is gone.
    item.SetVisible(false);
    item.SetVisible(true);
    EXPECT_TRUE(item.IsVisible());
}

// ---- following the data, appearance -----------------------------------------------------------

TEST_F(CurveFitItemTest, ASelectionChangeShowsTheFitAsRunningOnlyWhileTheItemIsShown)
{
    TestCurveFitItem& item = Make(13, true);
    BundleOf(item).FinishFit(0, 3, Values({0, 1, 1, 0}));
    ASSERT_EQ(item.GetFitStatus(), 0);
    const ZSelection selection;
    // Both selections are empty, as the item reacts to the event itself.
    ZData::ZSelectionEventArgs args(selection, selection);

    item.SetVisible(false);
    EXPECT_FALSE(item.IsVisible());
    source.SelectionAdded.Raise(source, args);
    // The finished status stays, because a hidden item does not listen to the source.
    EXPECT_EQ(item.GetFitStatus(), 0);

    item.SetVisible(true);
    // The second call must not subscribe again, or hiding once further down would leave one
    // subscription in force.
    item.SetVisible(true);
    source.SelectionRemoved.Raise(source, args);
    EXPECT_EQ(item.GetFitStatus(), 12);
    item.SetVisible(false);
    // One subscription per shown state: hiding once stops the following.
    BundleOf(item).FinishFit(0, 3, Values({0, 1, 1, 0}));
    source.SelectionChanged.Raise(source, args);
    EXPECT_EQ(item.GetFitStatus(), 0);
}

TEST_F(CurveFitItemTest, ActivatingTellsTheOwnerAndMakesTheCurveActive)
{
    TestCurveFitItem& item = Make(13);
    // Switched off first, so that the check below sees what Activate itself does.
    item.GetCurveRenderer()->active = false;
    owner.log.clear();
    item.Activate();
    EXPECT_TRUE(item.GetCurveRenderer()->active);
    EXPECT_EQ(owner.log, QStringList{QStringLiteral("activated 1")});

    item.SetLineThickness(4);
    EXPECT_EQ(item.GetLineThickness(), 4);
    item.SetCurveColor(QColor(0, 0, 255));
    EXPECT_EQ(item.GetCurveColor(), QColor(0, 0, 255));
    ZNumberFormatter format;
    format.SetOutputFormatMode(ZNumberFormatter::Scientific);
    item.SetNumberFormatter(3, format);
    EXPECT_TRUE(item.GetNumberFormatter(3) == format);
    // Formatters 1 and 2 keep their own, different defaults, so setting number 3 has touched
    // neither.
    EXPECT_EQ(item.GetNumberFormatter(1).GetOutputFormatMode(), int(ZNumberFormatter::SignificantFigures));
    EXPECT_EQ(item.GetNumberFormatter(2).GetOutputFormatMode(), int(ZNumberFormatter::FixedDecimals));

    // Line thickness and colour belong to the curve renderer. With none, the value set is lost,
    // and the getters give 0, an invalid colour and an anchor at the origin.
    TestCurveFitItem& bare = Make(13, false, 0);
    bare.SetLineThickness(4);
    EXPECT_EQ(bare.GetLineThickness(), 0);
    EXPECT_FALSE(bare.GetCurveColor().isValid());
    EXPECT_EQ(bare.GetLabelAnchorValue(), std::make_pair(0.0, 0.0));
}

TEST_F(CurveFitItemTest, TheCurveTakesTheRunColourUntilAnotherColourIsChosen)
{
    // The run symbol is given to the source before the item is made, so the item finds its colour
    // from the start.
    source.hasRunSymbol = true;
    source.runSymbol.SetColor(qRgba(10, 120, 30, 255));
    const QColor run(10, 120, 30);
    TestCurveFitItem& item = Make(13);
    EXPECT_EQ(item.GetCurveColor(), run);
    EXPECT_TRUE(item.GetUseRunColor());
    // Choosing the very colour of the run does not count as another choice, so the item goes on
    // following the run.
    item.SetCurveColor(run);
    EXPECT_TRUE(item.GetUseRunColor());
    item.SetCurveColor(QColor(0, 0, 255));
    EXPECT_FALSE(item.GetUseRunColor());
    EXPECT_EQ(item.GetCurveColor(), QColor(0, 0, 255));
    // Going back to the run colour replaces the blue chosen above.
    item.SetUseRunColor(true);
    EXPECT_EQ(item.GetCurveColor(), run);
}
