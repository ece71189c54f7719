// A game saved and opened again on the real start-up: the score formulas,
// the profile shown and its drawn target agree whatever was chosen when the
// game was saved, and a game opened and saved over and over stays the size
// it was.
#include "Program/KinetraLifecycle.h"

#include "Calculator/CalcManagerAccess.h"
#include "Calculator/ZCalcManager.h"
#include "DataSources/ZDataMeasurement.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "DataStore/Storage/ZDataCache.h"
#include "Document/KNDocumentManager.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/ZApplicationPaths.h"
#include "Game/KNController.h"
#include "Game/KNDefaultDocument.h"
#include "Graph/KNLineGraph.h"
#include "RecordingStatusBroadcaster.h"
#include "Snapshots/ZSnapshotManager.h"
#include "Window/KNControllerLink.h"
#include "Window/KinetraView.h"
#include "Window/MainWindow.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedResourceFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace ReopenedGameTests {

// The columns the calculator's formulas of the game refer to, as it writes
// them into a document.
QSet<QUuid> FormulaColumns()
{
    QDomDocument document;
    QDomElement element = document.createElement(QStringLiteral("CalculationManager"));
    document.appendChild(element);
    GetCalcManager()->Save(element);
    QSet<QUuid> read;
    const QDomNodeList nodes = element.elementsByTagName(QStringLiteral("ASTNode"));
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement node = nodes.at(i).toElement();
        if (node.attribute(QStringLiteral("Type")) == QLatin1String("3"))
            read.insert(QUuid(node.attribute(QStringLiteral("EUID"))));
    }
    return read;
}

// The targets of the list that the formulas read.
QList<QUuid> TargetsRead(const std::vector<KNProfile>& profiles)
{
    const QSet<QUuid> read = FormulaColumns();
    QList<QUuid> targets;
    for (const KNProfile& profile : profiles) {
        if (read.contains(profile.UedId))
            targets << profile.UedId;
    }
    return targets;
}

std::unique_ptr<ZDataCache> Samples(int rows, double step)
{
    auto store = std::make_unique<ZDataCache>(true);
    for (int i = 0; i < rows; ++i)
        store->AppendValue(ZDataValue(i * step));
    return store;
}

// What a document's main.xml holds of what grows: its size, its columns
// and its run-parameter definitions.
struct DocumentShape
{
    int bytes = 0;
    int columns = 0;
    int parameters = 0;
};

DocumentShape ShapeOf(const QString& path)
{
    DocumentShape shape;
    QByteArray bytes;
    if (!KNDefaultDocument::ReadMainXml(path, bytes))
        return shape;
    QDomDocument document;
    document.setContent(bytes);
    shape.bytes = bytes.size();
    shape.columns = document.elementsByTagName(QStringLiteral("DataSource")).size();
    shape.parameters = document.elementsByTagName(QStringLiteral("RunParameterDefinition")).size();
    return shape;
}

class ReopenedGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           home.path() + QStringLiteral("/config"));
        SetCommonResourcePath(QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR));
        Namespaces::ZNamespaceFactory::Uninstall();
        seams.usbCreators = UsbDriverMgrCreators{nullptr, nullptr, nullptr};
        seams.clock = &clock;
        seams.broadcaster = &broadcaster;
        seams.applyDefaultDocument = [] { KNDefaultDocument::LoadDefaultDocumentSettings(); };
        seams.showError = [this](const QString&, const QString& text) { errors << text; };
        ZSnapshotManager::Instance().Clear();
        lifecycle = std::make_unique<KinetraLifecycle>(KinetraCommandLine::Parse({}), seams);
        ASSERT_EQ(lifecycle->Start(), 0);
        // The motion-sensor check after the window shows asks in a dialog of
        // its own: closed as soon as it shows.
        closer = std::make_unique<QTimer>();
        QObject::connect(closer.get(), &QTimer::timeout, lifecycle->GetMainWindow(),
                         &MainWindow::ForceCloseDialogs);
        closer->start(100);
        auto* link = dynamic_cast<KNControllerLink*>(lifecycle->GetMainWindow()->GetGame());
        ASSERT_NE(link, nullptr);
        controller = &link->GetController();
    }
    void TearDown() override
    {
        closer.reset();
        if (lifecycle)
            lifecycle->Stop();
        lifecycle.reset();
        ZSnapshotManager::Instance().Clear();
        qApp->setStyleSheet(QString());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }
    QString Home(const QString& name) const { return home.path() + QLatin1Char('/') + name; }
    const KNProfileSet& Set() const { return controller->GetCurrentSet(); }
    ZDataToken DrawnTarget() const
    {
        return lifecycle->GetMainWindow()->GetView()->GetLineGraph()->GetTargetToken();
    }
    // A run of the current profile's measurement, as a recording leaves it.
    void RecordRun(int rows)
    {
        auto* column = dynamic_cast<ZDataMeasurement*>(
            ZDataRepository::Instance()->FindMeasurement(controller->ProfileMeasurementId()));
        ASSERT_NE(column, nullptr);
        const int run = ZExperimentControl::Instance()->CreateRun();
        ASSERT_TRUE(column->AddDataSet(
            std::make_unique<ZDataSet>(QUuid::createUuid(), uint32_t(run), 1, false, ZDataSet::TimeVariable,
                                       Samples(rows, 0.05), Samples(rows, 0.01), column)));
    }

    QTemporaryDir home;
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    FakeMonotonicClock clock;
    RecordingStatusBroadcaster broadcaster;
    KinetraStartupSeams seams;
    QStringList errors;
    std::unique_ptr<KinetraLifecycle> lifecycle;
    std::unique_ptr<QTimer> closer;
    KNController* controller = nullptr;
};

// Saved with position 3 chosen, the game comes back on position 3; saved
// with a velocity profile, on position 1 (the measurement choice is not
// kept). Either way both formulas read the targets of the profile shown,
// not those of the profile chosen at the save.
TEST_F(ReopenedGame, TheScoresReadTheTargetsOfTheProfileShownWhateverWasChosenAtTheSave)
{
    const struct
    {
        const char* file;
        bool velocity;
        int chosen;
        int shown;
    } cases[] = {
        {"position3.kn", false, 2, 2},
        {"velocity3.kn", true, 2, 0},
        {"velocity1.kn", true, 0, 0},
        {"velocity10.kn", true, 9, 0},
    };
    KNDocumentManager* manager = lifecycle->GetDocumentManager();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        manager->NewDocument();
        ASSERT_TRUE(controller->IsPositionChosen());
        if (c.velocity)
            controller->SlotPickMeasurement();
        const KNProfile chosen =
            c.velocity ? Set().VelocityProfileAt(c.chosen) : Set().PositionProfileAt(c.chosen);
        controller->SlotPickProfile(chosen.UedId.toString());
        ASSERT_EQ(Set().CurrentProfile().UedId, chosen.UedId);
        ASSERT_EQ(TargetsRead(Set().GetVelocityProfiles()),
                  QList<QUuid>{Set().VelocityProfileAt(c.chosen).UedId});
        ASSERT_TRUE(lifecycle->SaveDocument(Home(QString::fromUtf8(c.file))));

        manager->NewDocument();
        ASSERT_TRUE(lifecycle->OpenDocument(Home(QString::fromUtf8(c.file))));
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(controller->IsPositionChosen());
        ASSERT_EQ(Set().GetCurrentIndex(), c.shown);
        const KNProfile shown = Set().CurrentProfile();
        EXPECT_EQ(TargetsRead(Set().GetPositionProfiles()),
                  QList<QUuid>{Set().PositionProfileAt(c.shown).UedId});
        EXPECT_EQ(TargetsRead(Set().GetVelocityProfiles()),
                  QList<QUuid>{Set().VelocityProfileAt(c.shown).UedId});
        EXPECT_EQ(DrawnTarget().GetEUID(), shown.UedId);

        // Playing on keeps them together.
        controller->SlotPickMeasurement();
        controller->SlotPickProfile(Set().VelocityProfileAt(4).UedId.toString());
        EXPECT_EQ(TargetsRead(Set().GetPositionProfiles()), QList<QUuid>{Set().PositionProfileAt(4).UedId});
        EXPECT_EQ(TargetsRead(Set().GetVelocityProfiles()), QList<QUuid>{Set().VelocityProfileAt(4).UedId});
        EXPECT_EQ(DrawnTarget().GetEUID(), Set().VelocityProfileAt(4).UedId);
    }
}

// Each open and save used to add the score formulas' hidden columns and the
// game's run-parameter definitions once more.
TEST_F(ReopenedGame, OpenedAndSavedFiveTimesTheGameKeepsItsSizeAndColumns)
{
    controller->AddUser(QStringLiteral("Ann"));
    ASSERT_NO_FATAL_FAILURE(RecordRun(41));
    const QString file = Home(QStringLiteral("game.kn"));
    ASSERT_TRUE(lifecycle->SaveDocument(file));
    const DocumentShape first = ShapeOf(file);
    ASSERT_GT(first.bytes, 0);
    for (int cycle = 1; cycle <= 5; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(lifecycle->OpenDocument(file));
        ASSERT_TRUE(lifecycle->SaveDocument(file));
        const DocumentShape again = ShapeOf(file);
        EXPECT_EQ(again.columns, first.columns);
        EXPECT_EQ(again.parameters, first.parameters);
        // Each cycle used to add some 22 KB; a counter gaining a digit is
        // no growth.
        EXPECT_LE(std::abs(again.bytes - first.bytes), 64) << again.bytes << " bytes, first " << first.bytes;
    }
    EXPECT_EQ(controller->UserNames(), QStringList{QStringLiteral("Ann")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

} // namespace ReopenedGameTests
