// A class's game with two players and a fitted run: each player is shown
// only their own score of the profile chosen, on the meters, in a journal
// snapshot and on its print; a fitted run played again and the game then
// left (New, Open) leaves the program running.
#include "GameRoadFixture.h"

#include <QRegularExpression>

namespace {

// Where the two meters lie on a picture of the scene (the snapshot, or the
// snapshot on a printed page, placed at scene): the measurement's in the
// lower left 0.28 of the width, the score's in the lower right, both 0.15 of
// the height tall.
QRect MeterRegion(const QRectF& scene, bool score)
{
    const double width = 0.28 * scene.width();
    const double height = 0.15 * scene.height();
    const double left = score ? scene.right() - width : scene.left();
    return QRectF(left, scene.bottom() - height, width, height).toAlignedRect();
}

// The text of one meter on the picture, read as a person reads it.
QString MeterText(const QString& picture, const QRectF& scene, bool score, const QString& name)
{
    const QImage image(picture);
    const QString cut = Artefacts() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (image.isNull() || !image.copy(MeterRegion(scene, score)).save(cut))
        return QString();
    return ReadText(cut).simplified();
}

bool HasDigit(const QString& text)
{
    return text.contains(QRegularExpression(QStringLiteral("\\d")));
}

} // namespace

// A suite of its own: GoogleTest's shards deal the suites' tests out in
// order, so this one, after the suites of the other road sources, joins a
// shard of shorter tests and leaves the others' shards as they were.
class GameRoadFitTest : public GameRoadTest
{
};

TEST_F(GameRoadFitTest, EachPlayerSeesOnlyTheirOwnScoreAndAFittedRunPlayedAgainLeavesTheGameWhole)
{
    auto road = MakeRoad(QStringLiteral("fit"));
    ASSERT_NO_FATAL_FAILURE(StartAndPlug(*road));
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Anna")));
    const QJsonObject first = Object(road->State(), "profile");
    ASSERT_NO_FATAL_FAILURE(RecordScored(*road, QStringLiteral("0.10"), first, 1));
    const QString annasScore = QLocale::c().toString(IniScores(*road, first).first().second, 'f', 2);
    const auto meter = [&](const char* which) {
        return Object(Object(road->State(), "meters"), which).value(QStringLiteral("value")).toString();
    };
    ASSERT_TRUE(road->WaitFor([&](const QJsonObject&) { return meter("score") == annasScore; }, 10000))
        << "Anna's score shows " << meter("score").toStdString();
    const QString file = road->GetHome() + QStringLiteral("/fitted");
    ASSERT_NO_FATAL_FAILURE(SaveAs(*road, file));

    const auto pickPlayer = [&](const QString& name) {
        // The players' menu: Edit User Name, then the players in order.
        ASSERT_NO_FATAL_FAILURE(Menu(*road, QStringLiteral("names"), name == QLatin1String("Anna") ? 1 : 2));
        ASSERT_TRUE(road->WaitFor(
            [&](const QJsonObject& s) { return s.value(QStringLiteral("player")) == name; }, 10000))
            << name.toStdString() << " was not chosen";
    };
    // Neither meter shows a value: the player has no run of the profile. The
    // game shows the choice at once, so the meters read now are final.
    const auto expectNoScore = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_FALSE(HasDigit(meter("score"))) << "the score meter shows " << meter("score").toStdString();
        EXPECT_FALSE(HasDigit(meter("measurement")))
            << "the measurement meter shows " << meter("measurement").toStdString();
        ASSERT_TRUE(road->WaitForRepaint());
        road->Shot(QString::fromLatin1(step));
    };

    // Ben, who has played nothing: no score on Anna's profile, nor on one
    // nobody played.
    ASSERT_NO_FATAL_FAILURE(AddPlayer(*road, QStringLiteral("Ben")));
    ASSERT_NO_FATAL_FAILURE(expectNoScore("1-ben-profile-1"));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("3")));
    ASSERT_NO_FATAL_FAILURE(expectNoScore("2-ben-profile-3"));

    // His journal snapshot and its print name him and show no score.
    ASSERT_TRUE(
        road->Command(QStringLiteral("press %1").arg(kSnapshotKey)).value(QStringLiteral("ok")).toBool());
    ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSnapshotDialog"), 20000));
    ASSERT_TRUE(WaitForSnapshots(*road, 1));
    const QString snapshot = Snapshots(*road).first();
    const QRectF snapshotScene(0, 0, 1024, 768);
    EXPECT_TRUE(ReadText(snapshot).contains(QLatin1String("Name: Ben")));
    const QString snapshotScore =
        MeterText(snapshot, snapshotScene, true, QStringLiteral("fit-3-snapshot-score"));
    EXPECT_TRUE(snapshotScore.contains(QLatin1String("Score"))) << snapshotScore.toStdString();
    EXPECT_FALSE(HasDigit(snapshotScore)) << "the snapshot shows a score: " << snapshotScore.toStdString();
    EXPECT_FALSE(
        HasDigit(MeterText(snapshot, snapshotScene, false, QStringLiteral("fit-3-snapshot-position"))));
    const QString pdf = road->GetHome() + QStringLiteral("/ben.pdf");
    ASSERT_NO_FATAL_FAILURE(PrintSnapshotToPdf(*road, pdf));
    // At 200 dpi the page's 1 inch margins are 200 px; the snapshot fills
    // the width between them.
    const QString page = RenderPage(pdf, 200, QStringLiteral("fit-4-page"));
    ASSERT_FALSE(page.isEmpty());
    const double scale = (QImage(page).width() - 400) / 1024.0;
    const QRectF printedScene(200, 200, 1024 * scale, 768 * scale);
    EXPECT_TRUE(ReadText(page).contains(QLatin1String("Name: Ben")));
    const QString printedScore = MeterText(page, printedScene, true, QStringLiteral("fit-4-page-score"));
    EXPECT_TRUE(printedScore.contains(QLatin1String("Score"))) << printedScore.toStdString();
    EXPECT_FALSE(HasDigit(printedScore)) << "the print shows a score: " << printedScore.toStdString();
    ASSERT_TRUE(road->XDo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(road->WaitForNoDialog(10000));

    // Anna: nothing on the profile she did not play, her score on hers.
    ASSERT_NO_FATAL_FAILURE(pickPlayer(QStringLiteral("Anna")));
    ASSERT_NO_FATAL_FAILURE(expectNoScore("5-anna-profile-3"));
    ASSERT_NO_FATAL_FAILURE(PickProfile(*road, QStringLiteral("1")));
    EXPECT_TRUE(road->WaitFor([&](const QJsonObject&) { return meter("score") == annasScore; }, 10000))
        << "Anna's score shows " << meter("score").toStdString();

    // A line fitted to her run from the graph's menu: labelled with its
    // values, clear of the run.
    const auto fitALine = [&](const char* step) {
        SCOPED_TRACE(step);
        const QJsonObject plot = Object(road->State(), "plot");
        const QRect data = GameRoad::ToRect(Object(plot, "data"));
        ASSERT_FALSE(data.isEmpty());
        ASSERT_TRUE(road->XDo({QStringLiteral("mousemove"), QString::number(data.center().x()),
                               QString::number(data.center().y())}));
        ASSERT_TRUE(road->XDo({QStringLiteral("click"), QStringLiteral("3")}));
        ASSERT_TRUE(road->WaitFor(
            [](const QJsonObject& s) {
                return s.value(QStringLiteral("popup")).toString() == QLatin1String("QMenu");
            },
            10000));
        ASSERT_TRUE(road->Click(data.center().x() + 30, data.center().y() + 12));
        QJsonObject label;
        ASSERT_TRUE(road->WaitFor(
            [&](const QJsonObject& s) {
                for (const QJsonValue fit : Object(s, "plot").value(QStringLiteral("fits")).toArray())
                    if (fit.toObject().value(QStringLiteral("visible")).toBool() &&
                        fit.toObject()
                            .value(QStringLiteral("label"))
                            .toString()
                            .contains(QLatin1String("\nm = ")))
                        label = fit.toObject();
                return !label.isEmpty();
            },
            20000))
            << "no fitted line labelled with its values";
        ASSERT_TRUE(road->WaitForRepaint());
        road->Shot(QString::fromLatin1(step));
        const QStringList lines = label.value(QStringLiteral("label")).toString().split(QLatin1Char('\n'));
        EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Linear: m")) &&
                    lines.first().endsWith(QStringLiteral(" + b")))
            << lines.first().toStdString();
        // Where the run lies on the screen: none of it under the label.
        const QRect onScreen = GameRoad::ToRect(label.value(QStringLiteral("screen")).toObject());
        const double xMin = plot.value(QStringLiteral("xMin")).toDouble();
        const double xMax = plot.value(QStringLiteral("xMax")).toDouble();
        const double yMin = plot.value(QStringLiteral("yMin")).toDouble();
        const double yMax = plot.value(QStringLiteral("yMax")).toDouble();
        const QJsonArray runs = road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray();
        ASSERT_FALSE(runs.isEmpty());
        const QJsonObject run = runs.last().toObject();
        const QJsonArray times = run.value(QStringLiteral("times")).toArray();
        const QJsonArray values = run.value(QStringLiteral("values")).toArray();
        int covered = 0;
        for (int i = 0; i < times.size() && i < values.size(); ++i) {
            const QPointF point(data.left() + (times[i].toDouble() - xMin) / (xMax - xMin) * data.width(),
                                data.bottom() -
                                    (values[i].toDouble() - yMin) / (yMax - yMin) * data.height());
            covered += onScreen.contains(point.toPoint()) ? 1 : 0;
        }
        EXPECT_EQ(covered, 0) << covered << " points of the run lie under the label";
    };
    // Her run played again in place of the fitted one.
    const auto playAgain = [&](const QString& offset) {
        const int before = IniScores(*road, first).size();
        ASSERT_NO_FATAL_FAILURE(RecordScored(*road, offset, first, before + 1));
        EXPECT_EQ(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().size(), 1)
            << "the fitted run was not replaced";
    };
    // The save question after a run answered with Discard.
    const auto discard = [&] {
        ASSERT_TRUE(road->WaitForDialog(QStringLiteral("KNSaveWarningBox"), 20000));
        const QJsonObject button = road->Command(QStringLiteral("find Discard"));
        ASSERT_TRUE(button.value(QStringLiteral("ok")).toBool()) << "no Discard button";
        ASSERT_TRUE(road->Click(button.value(QStringLiteral("x")).toInt(),
                                button.value(QStringLiteral("y")).toInt()));
    };
    const auto expectAlive = [&](const QString& player, const char* step) {
        ASSERT_TRUE(road->WaitFor(
            [&](const QJsonObject& s) {
                return s.value(QStringLiteral("player")).toString() == player &&
                       s.value(QStringLiteral("modal")).toString().isEmpty();
            },
            30000))
            << step << ": the program is gone or stuck\n"
            << QJsonDocument(road->State()).toJson().toStdString() << road->Log().right(6000).toStdString()
            << road->Output().toStdString();
        ASSERT_TRUE(road->WaitForNoDialog(10000));
        road->Shot(QString::fromLatin1(step));
    };

    // A fit, the run played again, then a new game.
    ASSERT_NO_FATAL_FAILURE(fitALine("6-fitted"));
    ASSERT_NO_FATAL_FAILURE(playAgain(QStringLiteral("0.05")));
    road->Shot(QStringLiteral("7-played-again"));
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kNewItem));
    ASSERT_NO_FATAL_FAILURE(discard());
    ASSERT_NO_FATAL_FAILURE(expectAlive(QStringLiteral("Unknown"), "8-new-game"));

    // The saved game opened: a fit, the run played again, the game opened again.
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kOpenItem));
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file + QStringLiteral(".kn")));
    ASSERT_NO_FATAL_FAILURE(expectAlive(QStringLiteral("Anna"), "9-opened"));
    ASSERT_NO_FATAL_FAILURE(fitALine("10-fitted-again"));
    ASSERT_NO_FATAL_FAILURE(playAgain(QStringLiteral("0.15")));
    ASSERT_NO_FATAL_FAILURE(DocumentsMenu(*road, kOpenItem));
    ASSERT_NO_FATAL_FAILURE(discard());
    ASSERT_NO_FATAL_FAILURE(TypeFileName(*road, file + QStringLiteral(".kn")));
    ASSERT_NO_FATAL_FAILURE(expectAlive(QStringLiteral("Anna"), "11-opened-again"));
    EXPECT_EQ(road->Command(QStringLiteral("runs")).value(QStringLiteral("runs")).toArray().size(), 1);
    EXPECT_TRUE(road->WaitFor([&](const QJsonObject&) { return meter("score") == annasScore; }, 10000))
        << "the saved run's score shows " << meter("score").toStdString();

    EXPECT_EQ(road->Quit(), 0) << road->Output().toStdString();
    const QString log = road->Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Shutdown done"))) << log.right(4000).toStdString();
}
