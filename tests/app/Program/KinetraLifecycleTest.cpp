/*
 * Runs whole start-ups and shutdowns of the program inside the test process and checks which
 * services exist after each step, what is broadcast and what the chosen language does to shared
 * texts, style sheet and layout direction. The fixture fills a set of seams, some tests add
 * callbacks, and each test hands them to a KinetraLifecycle and inspects process-wide objects
 * around Start and Stop. Because such objects outlast a single test, the fixture resets several of
 * them before and after each one. Whatever a callback captures is declared before the lifecycle,
 * since its destructor can also run the shutdown.
 */
#include "Program/KinetraLifecycle.h"
#include "Calculator/Scopes/CalcManagerAccess.h"
#include "Calculator/Scopes/ZCalcManager.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZNamespaceFactory.h"
#include "DataStore/RunParameters/ZNumberedObjectID.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "Datasheets/DatasheetManager.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Firmware/NorvaFirmware.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Foundation/Process/ProgressReporting.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Settings/ZSettings.h"
#include "Foundation/Threads/_ThreadWithMessageQueueQT.h"
#include "Hardware/NorvaHardware.h"
#include "Program/KNNameSpaceFactory.h"
#include "RecordingStatusBroadcaster.h"
#include "Transports/UsbDriverMgrSet.h"
#include "Window/MainWindow.h"
#include "fakes/FakeMonotonicClock.h"
#include "fakes/ScopedResourceFolder.h"

#include <QWindow>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

namespace {

// What the process looks like right after one step of the start-up or the
// shutdown.
struct Snapshot
{
    // Steps are numbered from 1 within each phase, "startup" up to 20 and "shutdown" up to 7, so a
    // step number means nothing without its phase.
    std::string phase;
    int step;
    bool queue;
    bool hardware;
    bool repository;
    bool calculator;
    bool experiment;
    bool window;
    // False also when there is no window, so it can be true only together with the window flag.
    bool shown;
    // Running total of the statuses sent so far, not those of this step: it stays at 1 from
    // start-up step 19 until shutdown step 7 makes it 2.
    int broadcasts;

    // Comparing two vectors of snapshots relies on this. A field added to the struct has to be
    // added here too, or a difference in it would pass unnoticed.
    bool operator==(const Snapshot& o) const
    {
        return phase == o.phase && step == o.step && queue == o.queue && hardware == o.hardware &&
               repository == o.repository && calculator == o.calculator && experiment == o.experiment &&
               window == o.window && shown == o.shown && broadcasts == o.broadcasts;
    }
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Snapshot. Without it a failed comparison would print raw bytes instead of the step and its
// flags.
void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << s.phase << " " << s.step << ": queue " << s.queue << " hw " << s.hardware << " repo "
        << s.repository << " calc " << s.calculator << " exp " << s.experiment << " window " << s.window
        << " shown " << s.shown << " broadcasts " << s.broadcasts;
}

// The program's start-up over the compiled-in resources and the product's
// datasheets, with no USB manager, a hand-moved clock and a recording
// broadcaster; every process-wide object it makes is gone again afterwards.
class LifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // User settings of this process alone: the shards run side by side.
        ASSERT_TRUE(settingsHome.isValid());
        // setPath affects only QSettings objects made afterwards, so it has to come before the
        // first ZSettings below.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsHome.path());
        SetCommonResourcePath(QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR));
        // A lifecycle keeps a factory that is already installed, so one left by an earlier test
        // has to go before this test starts its own.
        Namespaces::ZNamespaceFactory::Uninstall();
        // With no stored language, a test that names none on the command line falls through to the
        // system's choice.
        ZSettings().remove(QStringLiteral("Language"));
        seams.usbCreators =
            std::make_shared<UsbDriverMgrCreators>(UsbDriverMgrCreators{nullptr, nullptr, nullptr});
        // The seams hold plain pointers to these fixture members. The members outlive every
        // lifecycle, because the lifecycles are locals of the test bodies.
        seams.clock = &clock;
        seams.broadcaster = &broadcaster;
    }
    void TearDown() override
    {
        // Done while the user scope still points at the temporary folder. After the setPath below,
        // the removal would go to the ordinary user location.
        ZSettings().remove(QStringLiteral("Language"));
        // The style sheet and the layout direction belong to the application object, not to the
        // lifecycle. The Arabic test turns the direction to right-to-left, for example, and that
        // must not reach the next test.
        qApp->setStyleSheet(QString());
        QApplication::setLayoutDirection(Qt::LeftToRight);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    // Deleted with its contents when the fixture is destroyed, which is after TearDown has pointed
    // QSettings away from it.
    QTemporaryDir settingsHome;
    ScopedResourceFolder resources{QStringLiteral(":/Resources")};
    FakeMonotonicClock clock;
    RecordingStatusBroadcaster broadcaster;
    // Declared last and so destroyed first, while the clock and the broadcaster it points to still
    // exist.
    KinetraStartupSeams seams;
};

TEST_F(LifecycleTest, StartsAndStopsTheServicesInOrder)
{
    std::vector<Snapshot> seen;
    // The callback captures this by reference, so it reports no window while the pointer is null
    // and asks the lifecycle as soon as the pointer is set, just before Start.
    KinetraLifecycle* running = nullptr;
    seams.stepDone = [&](const char* phase, int step) {
        MainWindow* window = running ? running->GetMainWindow() : nullptr;
        seen.push_back({phase, step, GetCurrentThreadMessageQueue() != nullptr,
                        NorvaHardware::Instance() != nullptr, ZDataRepository::Instance() != nullptr,
                        GetCalcManager() != nullptr, ZExperimentControl::GetCurrent() != nullptr,
                        window != nullptr, window && window->isVisible(), int(broadcaster.statuses.size())});
    };
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    running = &lifecycle;
    // A failed ASSERT leaves the test body here. The destructor then still runs the shutdown, and
    // the callback can still use seen and running, because both were declared before the
    // lifecycle.
    ASSERT_EQ(lifecycle.Start(), 0);
    lifecycle.Stop();

    // queue, hardware, repository, calculator, experiment, window, shown, broadcasts
    const std::vector<Snapshot> expected = {
        {"startup", 1, true, false, false, false, false, false, false, 0},
        {"startup", 2, true, false, false, false, false, false, false, 0},
        {"startup", 3, true, false, false, false, false, false, false, 0},
        {"startup", 4, true, false, false, false, false, false, false, 0},
        {"startup", 5, true, false, false, false, false, false, false, 0},
        {"startup", 6, true, false, false, false, false, false, false, 0},
        {"startup", 7, true, false, false, false, false, false, false, 0},
        {"startup", 8, true, false, false, false, false, false, false, 0},
        {"startup", 9, true, false, false, false, false, false, false, 0},
        {"startup", 10, true, true, false, false, false, false, false, 0},
        {"startup", 11, true, true, true, false, false, false, false, 0},
        {"startup", 12, true, true, true, true, false, false, false, 0},
        {"startup", 13, true, true, true, true, true, false, false, 0},
        {"startup", 14, true, true, true, true, true, false, false, 0},
        {"startup", 15, true, true, true, true, true, false, false, 0},
        {"startup", 16, true, true, true, true, true, true, false, 0},
        {"startup", 17, true, true, true, true, true, true, false, 0},
        {"startup", 18, true, true, true, true, true, true, true, 0},
        {"startup", 19, true, true, true, true, true, true, true, 1},
        {"startup", 20, true, true, true, true, true, true, true, 1},
        {"shutdown", 1, true, true, true, true, true, false, false, 1},
        {"shutdown", 2, true, true, true, true, false, false, false, 1},
        {"shutdown", 3, true, false, true, true, false, false, false, 1},
        {"shutdown", 4, true, false, true, true, false, false, false, 1},
        {"shutdown", 5, true, false, true, false, false, false, false, 1},
        {"shutdown", 6, true, false, false, false, false, false, false, 1},
        {"shutdown", 7, false, false, false, false, false, false, false, 2},
    };
    // Comparing the whole vector also checks the number and the order of the steps. The shutdown
    // is not the plain reverse of the start-up: the hardware appears at step 10, before the
    // repository at 11 and the calculator at 12, yet it goes at shutdown step 3, ahead of the
    // calculator at 5 and the repository at 6.
    EXPECT_EQ(seen, expected);
    // The 1 is sent in start-up step 19, after the window is shown at 18, and the 0 in shutdown
    // step 7, the last one.
    EXPECT_EQ(broadcaster.statuses, (QList<int>{1, 0}));
    // Asked again from the test's own thread after Stop, independently of what the callback
    // recorded.
    EXPECT_EQ(GetCurrentThreadMessageQueue(), nullptr);
}

TEST_F(LifecycleTest, SecondStartAndStopDoNothing)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    lifecycle.Start();
    MainWindow* window = lifecycle.GetMainWindow();
    // A repeated start-up would show in two ways: as a different window pointer, or as a second 1
    // among the statuses, giving {1, 1, 0} or longer instead of {1, 0}.
    lifecycle.Start();
    EXPECT_EQ(lifecycle.GetMainWindow(), window);
    lifecycle.Stop();
    lifecycle.Stop();
    EXPECT_EQ(broadcaster.statuses, (QList<int>{1, 0}));
}

TEST_F(LifecycleTest, DestructionWithoutStopRunsTheShutdown)
{
    {
        // The inner scope ends the lifecycle's life, so the checks after it see only what the
        // destructor left behind.
        KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
        lifecycle.Start();
    }
    EXPECT_EQ(NorvaHardware::Instance(), nullptr);
    EXPECT_EQ(ZDataRepository::Instance(), nullptr);
    EXPECT_EQ(GetProgressSink(), nullptr);
    EXPECT_EQ(broadcaster.statuses, (QList<int>{1, 0}));
}

TEST_F(LifecycleTest, WindowIsTheWorkspaceWhileItExists)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    lifecycle.Start();
    MainWindow* window = lifecycle.GetMainWindow();
    ASSERT_NE(window, nullptr);
    // A new game's title names its file and the program, as shown with no
    // unsaved changes.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Untitled.kn[*] - Kinetra"));
    // The handle is null until the native window has been created, which showing the window has
    // brought about by now.
    ASSERT_NE(window->windowHandle(), nullptr);
    // Qt replaces the [*] placeholder on the way to the native window: with an asterisk while the
    // window is marked modified, with nothing otherwise. That is why this title differs from
    // windowTitle().
    EXPECT_EQ(window->windowHandle()->title(), QStringLiteral("Untitled.kn - Kinetra"));
    EXPECT_EQ(window->objectName(), QStringLiteral("MainWindow"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(1024, 768));
    EXPECT_EQ(window->minimumSize(), QSize(1024, 695));
    // Checked on both sides of Stop: the window is destroyed in the shutdown, so a sink still
    // pointing at it would dangle.
    EXPECT_EQ(GetProgressSink(), window);
    lifecycle.Stop();
    EXPECT_EQ(GetProgressSink(), nullptr);
}

TEST_F(LifecycleTest, DefaultDocumentAndFirmwareSeamsRunAtTheirSteps)
{
    std::vector<std::string> calls;
    seams.applyDefaultDocument = [&] { calls.push_back("default document"); };
    seams.destroyFirmwareRegistry = [&] { calls.push_back("firmware"); };
    // A step is reported after its work, so a seam's entry that stands before a step's entry ran
    // no later than that step. Only start-up 17 and shutdown 4 are recorded, which also shows that
    // the firmware seam had not run by start-up step 17.
    seams.stepDone = [&](const char* phase, int step) {
        if ((std::string(phase) == "startup" && step == 17) ||
            (std::string(phase) == "shutdown" && step == 4))
            calls.push_back(std::string(phase) + " " + std::to_string(step));
    };
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    lifecycle.Start();
    lifecycle.Stop();
    EXPECT_EQ(calls, (std::vector<std::string>{"default document", "startup 17", "firmware", "shutdown 4"}));
}

TEST_F(LifecycleTest, FirmwareRegistryServesTheGameFromStartUpToShutdownStepFour)
{
    std::vector<std::string> seen;
    seams.stepDone = [&](const char* phase, int step) {
        const std::string at = std::string(phase) + " " + std::to_string(step);
        // QMetaType::type returns 0 for a name that has not been registered. The type has to be
        // known by step 2, well before the registry is checked at step 10.
        if (at == "startup 2")
            seen.push_back(at + (QMetaType::type("NorvaFirmwareUpgradeStatusEventArgs") != 0 ? " type" : ""));
        // The hardware is already gone after shutdown step 3, but the registry must still be
        // installed then. It is step 4 that takes it away, so the last entry has no suffix.
        if (at == "startup 10" || at == "shutdown 3" || at == "shutdown 4")
            seen.push_back(at + (IFirmwareRegistry::GetInstalled() ? " registry" : ""));
    };
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    lifecycle.Start();
    // Looked up between Start and Stop, because no registry is installed any more once shutdown
    // step 4 is done.
    auto* registry = dynamic_cast<NorvaFirmware*>(IFirmwareRegistry::GetInstalled());
    ASSERT_NE(registry, nullptr);
    // The game's controller, built with the window, asks the player.
    EXPECT_GE(registry->UpgradeRequested.GetHandlerCount(), 1);
    EXPECT_GE(registry->UpgradeStatus.GetHandlerCount(), 1);
    lifecycle.Stop();
    EXPECT_EQ(seen, (std::vector<std::string>{"startup 2 type", "startup 10 registry", "shutdown 3 registry",
                                              "shutdown 4"}));
}

TEST_F(LifecycleTest, InstallsItsNamespaceFactoryOnlyWhenNoneExists)
{
    {
        KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
        lifecycle.Start();
        // The cast succeeds only for the program's own factory class. The plain base class, as
        // installed further down, would give null here.
        auto* factory = dynamic_cast<KNNameSpaceFactory*>(Namespaces::ZNamespaceFactory::Instance());
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory->GetName(Namespaces::ZNumberedObjectID(QStringLiteral("Run"), 12)),
                  QStringLiteral("Run #12"));
    }
    // Installed before the lifecycle starts, so Start finds a factory in place and must leave it
    // there. A replacement would show as a different pointer.
    auto* existing = new Namespaces::ZNamespaceFactory();
    Namespaces::ZNamespaceFactory::Install(existing);
    {
        KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
        lifecycle.Start();
        EXPECT_EQ(Namespaces::ZNamespaceFactory::Instance(), existing);
    }
    // The test put this factory into the process-wide slot itself, so it also empties the slot
    // again.
    Namespaces::ZNamespaceFactory::Uninstall();
}

TEST_F(LifecycleTest, LanguageComesFromCommandLineElseSettingsElseTheSystem)
{
    {
        // Both sources are set and disagree, so the result shows which one wins. The setting is
        // left in place for the next block.
        ZSettings().setValue(QStringLiteral("Language"), QStringLiteral("frf"));
        KinetraLifecycle lifecycle(KinetraCommandLine::Parse({QStringLiteral("lang-dex")}), seams);
        lifecycle.Start();
        EXPECT_EQ(lifecycle.GetLanguage(), QStringLiteral("dex"));
        EXPECT_EQ(ZLocaleSettings::GetInstance().GetLanguageAbbreviation(), QStringLiteral("dex"));
    }
    {
        // Relies on the "frf" stored above. It also shows that the earlier run with "lang-dex" did
        // not write its language over the user's setting.
        KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
        lifecycle.Start();
        EXPECT_EQ(lifecycle.GetLanguage(), QStringLiteral("frf"));
        EXPECT_EQ(ZLocaleSettings::GetInstance().GetLanguageAbbreviation(), QStringLiteral("frf"));
    }
    // Removes the second source as well, so only the system's language is left to choose from.
    ZSettings().remove(QStringLiteral("Language"));
    {
        // The system's best match, stored as the program's language.
        KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
        lifecycle.Start();
        // The actual language depends on the machine, so the test checks only that there is one
        // and that the lifecycle and the locale settings agree on it.
        EXPECT_FALSE(lifecycle.GetLanguage().isEmpty());
        EXPECT_EQ(lifecycle.GetLanguage(), ZLocaleSettings::GetInstance().GetLanguageAbbreviation());
    }
}

TEST_F(LifecycleTest, SetsTheSharedTextsOfTheLanguage)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({QStringLiteral("lang-enu")}), seams);
    lifecycle.Start();
    // These patterns, the infinity texts and the not-a-number text are reached without the
    // lifecycle object: the start-up writes them into process-wide state that other code reads.
    EXPECT_EQ(GetLabelPattern(LabelPattern::ValueUnit), QStringLiteral("%1 %2"));
    EXPECT_EQ(GetLabelPattern(LabelPattern::MultiLineValueUnit), QStringLiteral("%1 %2"));
    EXPECT_EQ(GetLabelPattern(LabelPattern::SingleLineNameUnit), QStringLiteral("%1 (%2)"));
    EXPECT_EQ(GetLabelPattern(LabelPattern::UnitBrackets), QStringLiteral("(%1)"));
    EXPECT_EQ(ZNumberConventions::PositiveInfinityText, QString::fromUtf8("∞"));
    EXPECT_EQ(ZNumberConventions::NegativeInfinityText, QString::fromUtf8("-∞"));
    EXPECT_EQ(ZNumberConventions::NotANumberText, QStringLiteral("NAN"));
    EXPECT_EQ(ZDataParameterManager::Instance()->GetParameterName(ZData::RunParameterIds::RunName),
              QStringLiteral("Name"));
    EXPECT_EQ(ZDataParameterManager::Instance()->GetParameterName(ZData::RunParameterIds::RecordingStartTime),
              QStringLiteral("Recording Start"));
    EXPECT_EQ(ZDataParameterManager::Instance()->GetParameterName(ZData::RunParameterIds::SamplingMode),
              QStringLiteral("Mode"));
    const ZCalcLocalization& calculator = GetCalcManager()->GetLocalization();
    // The id is put together from two strings holding hexadecimal numbers: the first gives the low
    // bits, the second is shifted up by 10. With 9 and 1 the result is 9 | (1 << 10) = 9 + 1024 =
    // 1033.
    const int expectedId = ZResourceManager::GetInstance().GetString(5000).toInt(nullptr, 16) |
                           (ZResourceManager::GetInstance().GetString(5001).toInt(nullptr, 16) << 10);
    EXPECT_EQ(calculator.GetLanguageId(), expectedId);
    // Pins the number itself. The comparison above takes both sides from the same string table, so
    // on its own it would also hold if both lookups failed alike.
    EXPECT_EQ(calculator.GetLanguageId(), 1033);
    EXPECT_EQ(calculator.GetLocalisedName(21), QByteArray("abs"));
    EXPECT_EQ(calculator.GetLocalisedName(39), QByteArray("sum"));
    EXPECT_EQ(calculator.GetLocalisedName(47), QByteArray("limit"));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
}

TEST_F(LifecycleTest, TheRepositoryTimeColumnTakesTheLanguagesTimeNames)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({QStringLiteral("lang-dex")}), seams);
    lifecycle.Start();
    ZData::IRepository* repository = ZDataRepository::Instance();
    ASSERT_NE(repository, nullptr);
    // The master time column is reached through its token's EUID, and the lookup can come back
    // null, hence the ASSERT before the names are read.
    ZData::IDataSource* time = repository->FindMeasurement(repository->GetMasterTimeToken().GetEUID());
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetLongName(), QStringLiteral("Zeit"));
    EXPECT_EQ(time->GetShortName(), QStringLiteral("Zeit"));
    EXPECT_EQ(time->GetSymbolName(), QStringLiteral("t"));
    // The display name is asked for by naming convention, a different route from the long, short
    // and symbol names above, so it is checked separately.
    EXPECT_EQ(time->GetDisplayName(ZData::NamingConventionID::GenericTypeName, 0), QStringLiteral("Zeit"))
        << "the fourth time name";
    // The date-and-time column keeps its own names.
    ZData::IDataSource* dateTime =
        repository->FindMeasurement(repository->GetMasterDateTimeToken().GetEUID());
    ASSERT_NE(dateTime, nullptr);
    // Both columns are looked up the same way, so this catches a time name applied to the wrong
    // one.
    EXPECT_NE(dateTime->GetLongName(), QStringLiteral("Zeit"));
}

TEST_F(LifecycleTest, NewDataSetsAreNamedInTheLanguage)
{
    const struct
    {
        const char* language;
        const char* name;
    } cases[] = {
        {"enu", "Set %1"},
        {"dex", "Datensatz %1"},
        {"frf", "S\u00e9rie %1"},
        {"jpn", "\u30bb\u30c3\u30c8 %1"},
    };
    // Each round builds and destroys a complete lifecycle, so the language of one round has to be
    // replaced by that of the next within the same process.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        KinetraLifecycle lifecycle(
            KinetraCommandLine::Parse({QStringLiteral("lang-") + QString::fromUtf8(c.language)}), seams);
        lifecycle.Start();
        ASSERT_NE(ZDataRepository::Instance(), nullptr);
        // The name is still a pattern, compared with its %1 unfilled. The escapes above sit in
        // narrow literals read by fromUtf8, so the compiler's execution character set has to be
        // UTF-8.
        EXPECT_EQ(ZDataRepository::Instance()->GetDefaultDataSetName(), QString::fromUtf8(c.name));
    }
}

TEST_F(LifecycleTest, ShowStringIdsFollowsTheOption)
{
    {
        KinetraLifecycle lifecycle(KinetraCommandLine::Parse({QStringLiteral("StringID")}), seams);
        lifecycle.Start();
        EXPECT_TRUE(ZResourceManager::GetInstance().GetShowIds());
    }
    // The resource manager is process-wide and was switched to showing ids a moment ago. A start
    // without the option has to switch it off, not merely leave it alone.
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({}), seams);
    lifecycle.Start();
    EXPECT_FALSE(ZResourceManager::GetInstance().GetShowIds());
}

TEST_F(LifecycleTest, ArabicLaysOutRightToLeftWithTheScaledSheet)
{
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({QStringLiteral("lang-arx")}), seams);
    lifecycle.Start();
    // An ASSERT, because the direction and the sheet below say nothing if the language was not
    // accepted.
    ASSERT_EQ(ZLocaleSettings::GetInstance().GetLanguageAbbreviation(), QStringLiteral("arx"));
    EXPECT_EQ(QApplication::layoutDirection(), Qt::RightToLeft);
    // The compiled-in normal sheet has 10pt, which the enlargement for this script turns into
    // 12pt. Right-to-left layout also drops the PAD_FIX marker.
    EXPECT_TRUE(qApp->styleSheet().contains(QLatin1String("font-size:12pt;")));
    EXPECT_FALSE(qApp->styleSheet().contains(QLatin1String("PAD_FIX")));
}

TEST_F(LifecycleTest, LanguageWithoutStringTableKeepsTheBuiltInTexts)
{
    // The resource folder holds no tables: every lookup misses.
    ScopedResourceFolder empty{QStringLiteral(":/NoSuchFolder")};
    // Set by hand because this static text may still hold what an earlier test's language put
    // there. The start-up must then leave it as it is.
    ZNumberConventions::NotANumberText = QStringLiteral("NAN");
    KinetraLifecycle lifecycle(KinetraCommandLine::Parse({QStringLiteral("lang-xyz")}), seams);
    EXPECT_EQ(lifecycle.Start(), 0);
    EXPECT_EQ(ZNumberConventions::NotANumberText, QStringLiteral("NAN"));
    // A failed lookup yields this marker text, which must not be taken over as the parameter's
    // name.
    EXPECT_NE(ZDataParameterManager::Instance()->GetParameterName(ZData::RunParameterIds::RunName),
              QLatin1String(ZResourceManager::kBadResourceId));
    // The English table says "Set %1", so "Data Set %1" shows that the built-in text was kept.
    EXPECT_EQ(ZDataRepository::Instance()->GetDefaultDataSetName(), QStringLiteral("Data Set %1"));
    EXPECT_TRUE(lifecycle.GetMainWindow()->isVisible());
}

// A missing common resource folder is told over the shown window in plain
// words, once, naming the folder; the start-up goes on.
TEST_F(LifecycleTest, MissingCommonResourcesAreToldPlainly)
{
    QTemporaryDir install;
    // A path inside an existing temporary folder that is never created, so it is certain not to
    // exist.
    const QString missing = QDir::cleanPath(install.filePath(QStringLiteral("CommonResources")));
    SetCommonResourcePath(missing);
    // The manager is a singleton that may already have read the product's datasheets. Without the
    // reset the new path might go unnoticed.
    DatasheetManager::Instance()->ResetForTests();
    std::vector<std::pair<QString, QString>> boxes;
    // Takes the place of a message box, so nothing waits for a click and the calls can be counted.
    seams.showError = [&](const QString& title, const QString& text) { boxes.emplace_back(title, text); };
    {
        KinetraLifecycle lifecycle(KinetraCommandLine::Parse({QStringLiteral("lang-enu")}), seams);
        EXPECT_EQ(lifecycle.Start(), 0);
        EXPECT_TRUE(lifecycle.GetMainWindow()->isVisible());
        QElapsedTimer waited;
        waited.start();
        // The message may arrive through the event loop after Start has returned, so events are
        // processed until it does, for at most 10 seconds. The time limit turns a message that
        // never comes into a failed size check instead of a hang.
        while (boxes.empty() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        lifecycle.Stop();
    }
    // The other tests read the product's datasheets again.
    SetCommonResourcePath(QStringLiteral(KINETRA_PRODUCT_RESOURCES_DIR));
    DatasheetManager::Instance()->ResetForTests();
    DatasheetManager::Instance()->SummarizeSensors();

    // Checked only after the path and the datasheets are back in place: a failed ASSERT returns at
    // once and would otherwise leave the missing folder set for the tests that follow.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, QStringLiteral("Kinetra Error"));
    EXPECT_TRUE(boxes[0].second.startsWith(
        QStringLiteral("The folder of Kinetra's common resources, \u201c%1\u201d, does not exist.")
            .arg(missing)))
        << boxes[0].second.toStdString();
    EXPECT_FALSE(boxes[0].second.contains(QLatin1Char('?')));
}

} // namespace
