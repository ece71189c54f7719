// The game's dialogs with their QML taken away (the dialogs' QML folder
// pointed at one that does not exist): each fails cleanly, saying so in the
// log, shows nothing and gives its "not answered" result; the commands that
// open them answer as if the player had cancelled, and what they started
// (the wireless scan) is stopped again.
#include "DialogTestSupport.h"
#include "FakeWirelessLink.h"

#include "Dialogs/KNAboutDialog.h"
#include "Dialogs/KNDialogCommands.h"
#include "Dialogs/KNDialogResources.h"
#include "Dialogs/KNHighScores.h"
#include "Dialogs/KNLanguagePicker.h"
#include "Dialogs/KNMessageBox.h"
#include "Dialogs/KNNameInput.h"
#include "Dialogs/KNProfilePicker.h"
#include "Dialogs/KNProgressDialog.h"
#include "Dialogs/KNSaveWarningBox.h"
#include "Dialogs/KNSensorWarningDialog.h"
#include "Dialogs/KNSkytetherDialog.h"
#include "Dialogs/KNSnapshotDialog.h"
#include "Dialogs/KNWarningBox.h"

#include <QElapsedTimer>
#include <QUuid>

namespace {

// The captured lines are compared as whole strings, so a log line has to equal this text; a longer
// line that merely contains it does not count.
constexpr const char* kFailure = "ZAppDialog failed to initialize";

// Fixture that makes QML loading fail for every dialog a test builds. The folder is set through a
// static call rather than per dialog, so it also reaches the dialogs that KNDialogCommands creates
// internally.
class MissingQmlTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        KNDialogResources::SetSourceFolder(QStringLiteral("qrc:/Resources/NoQmlHere/"));
    }
    void TearDown() override
    {
        // Takes the missing folder away again before the base teardown. The setting outlives the
        // fixture object, so later tests in the same process would otherwise fail to load their
        // dialogs.
        KNDialogResources::SetSourceFolder(QString());
        DialogTest::TearDown();
    }

    // Belongs to the fixture so that it outlives the chooser and the commands, and its scanning
    // flag can still be read after the chooser is destroyed.
    FakeWirelessLink link;
};

TEST_F(MissingQmlTest, EveryDialogFailsAtOnceWithAWarningAndShowsNothing)
{
    // A table of factories rather than of finished dialogs: each dialog is built inside the loop,
    // after the message capture for its own entry has started.
    const struct
    {
        const char* name;
        // Returns the base type, so dialogs with quite different constructor arguments go through
        // the same checks. The unique_ptr to the derived class converts on return.
        std::function<std::unique_ptr<ZAppDialog>(QQmlEngine*, QWidget*)> make;
    } dialogs[] = {
        {"about", [](QQmlEngine* e,
                     QWidget* o) { return std::make_unique<KNAboutDialog>(QStringLiteral("1.0"), e, o); }},
        {"high scores",
         [](QQmlEngine* e, QWidget* o) {
             QMultiMap<double, QString> scores;
             scores.insert(90.0, QStringLiteral("Ann"));
             return std::make_unique<KNHighScores>(scores, e, o);
         }},
        {"language picker",
         [](QQmlEngine* e, QWidget* o) {
             return std::make_unique<KNLanguagePicker>(QStringList{QStringLiteral("English")}, 0, e, o);
         }},
        {"message box",
         [](QQmlEngine* e, QWidget* o) {
             return std::make_unique<KNMessageBox>(QStringLiteral("T"), QStringLiteral("M"),
                                                   QStringLiteral("OK"), QStringLiteral("Cancel"), e, o);
         }},
        {"name input",
         [](QQmlEngine* e, QWidget* o) {
             return std::make_unique<KNNameInput>(QStringLiteral("Ann"), QStringList{QStringLiteral("Bob")},
                                                  e, o);
         }},
        {"profile picker",
         [](QQmlEngine* e, QWidget* o) {
             return std::make_unique<KNProfilePicker>(QVector<KNProfilePickerData::Profile>{}, QUuid(), e, o);
         }},
        {"save question",
         [](QQmlEngine* e, QWidget* o) {
             return std::make_unique<KNSaveWarningBox>(QStringLiteral("T"), QStringLiteral("M"), e, o);
         }},
        {"sensor warning",
         [](QQmlEngine* e, QWidget* o) {
             return std::make_unique<KNSensorWarningDialog>(QUuid(), true, QStringLiteral("M"),
                                                            QStringLiteral("T"), e, o);
         }},
        {"journal", [](QQmlEngine* e, QWidget* o) { return std::make_unique<KNSnapshotDialog>(e, o); }},
        {"warning",
         [](QQmlEngine* e, QWidget* o) {
             return std::make_unique<KNWarningBox>(QStringLiteral("T"), QStringLiteral("M"), e, o);
         }},
        // Its exec returns at once even with its QML: it must not show an
        // empty window over the owner either.
        {"progress",
         [](QQmlEngine* e, QWidget* o) {
             return std::make_unique<KNProgressDialog>(QStringLiteral("T"), QStringLiteral("M"), e, o);
         }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        // Created before the dialog so that a failure logged during construction is caught as well
        // as one logged by exec.
        MessageCapture messages;
        std::unique_ptr<ZAppDialog> dialog = d.make(&m_engine, m_owner.get());
        // The object itself is still constructed when its QML is absent. Callers can ask
        // IsInitialised, and must expect a null FindQmlDialog.
        EXPECT_FALSE(dialog->IsInitialised());
        EXPECT_EQ(dialog->FindQmlDialog(), nullptr);
        QElapsedTimer clock;
        clock.start();
        // The same -1 that Escape gives in a working dialog. For the progress dialog it differs
        // from the 1 that its exec returns when the QML is present.
        EXPECT_EQ(dialog->exec(), -1);
        EXPECT_LT(clock.elapsed(), ScaledMs(5000)) << "no loop waits for an answer that cannot come";
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(messages.GetLines().contains(QLatin1String(kFailure)))
            << messages.GetLines().join('\n').toStdString();
    }

    // The wireless chooser starts its scan as it opens and stops it as it goes.
    {
        MessageCapture messages;
        // Held by pointer so that reset below can destroy it before the scanning flag is read.
        auto chooser = std::make_unique<KNSkytetherDialog>(link, &m_engine, m_owner.get());
        EXPECT_FALSE(chooser->IsInitialised());
        EXPECT_EQ(chooser->exec(), -1);
        // With no choice made the device name is empty, so a caller has nothing to connect to even
        // if it ignores the result code.
        EXPECT_TRUE(chooser->GetChosenDeviceName().isEmpty());
        chooser.reset();
        EXPECT_FALSE(link.scanning);
        EXPECT_TRUE(messages.GetLines().contains(QLatin1String(kFailure)));
    }
}

TEST_F(MissingQmlTest, TheCommandsAnswerAsCancelledAndLeaveNothingRunning)
{
    MessageCapture messages;
    KNDialogCommands commands(&m_engine, m_owner.get(), link);
    // A marker value: if either name command wrote to its output without an accepted answer, the
    // comparison below would show it.
    QString name = QStringLiteral("untouched");
    EXPECT_FALSE(commands.AskNewUserName({}, &name));
    EXPECT_FALSE(commands.AskRenameUser(QStringLiteral("Ann"), {}, &name));
    EXPECT_EQ(name, QStringLiteral("untouched"));
    EXPECT_FALSE(commands.ShowHighScores({})) << "no reset without an answer";
    EXPECT_FALSE(commands.PickLanguage());
    // The save question answers -1 and not 0, because 0 means discard: a dialog that could not be
    // shown must not cost the player unsaved changes.
    EXPECT_EQ(commands.AskSaveChanges(false), -1);
    EXPECT_EQ(commands.ShowSensorWarning(QUuid(), QStringLiteral("T"), QStringLiteral("M"), true), -1);
    // A sensor warning that failed to show must not stay recorded as open once its command has
    // returned.
    EXPECT_FALSE(commands.IsSensorWarningOpen());
    EXPECT_EQ(commands.ShowWirelessChooser(), -1);
    EXPECT_FALSE(link.scanning);
    commands.ShowWarning(QStringLiteral("T"), QStringLiteral("M"));
    commands.ShowAbout(QStringLiteral("1.0"));
    commands.ShowJournal([] {});
    // Ten of the calls above try to open a dialog: two for names, then scores, language, save
    // question, sensor warning, wireless chooser, warning, about and journal. Each has to log its
    // failure, and extra lines are allowed.
    EXPECT_GE(messages.GetLines().count(QLatin1String(kFailure)), 10);
    // The commands keep their dialogs to themselves, so the check goes through the application's
    // window list. The cast gives null for windows that are not dialogs, which leaves those out.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        EXPECT_FALSE(qobject_cast<ZAppDialog*>(window) && window->isVisible());
}

} // namespace
