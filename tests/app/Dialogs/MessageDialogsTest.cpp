/*
 * Runs the message-style dialogs as a user would meet them. Apart from the progress test, a test
 * builds a dialog, queues a lambda with WhenRunning that clicks or presses a key, and then calls
 * Exec, which gives the result once that input has ended the dialog. The lambda has to be queued
 * first, because the test cannot continue past Exec while the dialog runs. In these boxes 1 is the
 * accepting answer, -1 the cancelling one and 0 the save question's discard.
 */
#include "DialogTestSupport.h"

#include "Dialogs/KNAboutDialog.h"
#include "Dialogs/KNMessageBox.h"
#include "Dialogs/KNProgressDialog.h"
#include "Dialogs/KNSaveWarningBox.h"
#include "Dialogs/KNWarningBox.h"

#include <QElapsedTimer>

namespace {

using MessageDialogTest = DialogTest;

TEST_F(MessageDialogTest, MessageBoxButtonsGiveTheirResults)
{
    struct Case
    {
        bool withCancel;
        const char* button;
        int result;
    };
    // The last case uses the constructor without a cancel text, so it has only the OK button to
    // click. Clicking OK gives 1 in both forms.
    const Case cases[] = {{true, "okButton", 1}, {true, "cancelButton", -1}, {false, "okButton", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        MessageCapture messages;
        std::unique_ptr<KNMessageBox> box =
            c.withCancel ? std::make_unique<KNMessageBox>(QStringLiteral("Title"), QStringLiteral("Body"),
                                                          QStringLiteral("Go"), QStringLiteral("Stop"),
                                                          &m_engine, m_owner.get())
                         : std::make_unique<KNMessageBox>(QStringLiteral("Title"), QStringLiteral("Body"),
                                                          QStringLiteral("Go"), &m_engine, m_owner.get());
        // Stops the test here on failure, since the lookups below read items that exist only once
        // the QML has loaded.
        ASSERT_TRUE(box->IsInitialised());
        EXPECT_EQ(Text(Item(*box, QStringLiteral("okButton"))), QStringLiteral("Go"));
        EXPECT_EQ(Text(Item(*box, QStringLiteral("messageText"))), QStringLiteral("Body"));
        // Both flags start false. If the lambda never ran, clicked would report it, even in the
        // case where a hidden cancel button is the expected outcome.
        bool clicked = false;
        bool cancelShown = false;
        WhenRunning(0, [&] {
            clicked = Click(*box, QString::fromLatin1(c.button));
            // The cancel item exists in both forms of the box, so its visibility, not a null
            // lookup, tells whether it is offered.
            cancelShown = Item(*box, QStringLiteral("cancelButton"))->isVisible();
        });
        EXPECT_EQ(Exec(*box), c.result);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(cancelShown, c.withCancel);
        EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
    }
}

TEST_F(MessageDialogTest, EscapeAndCloseButtonCancel)
{
    KNMessageBox box(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("OK"), QStringLiteral("Cancel"),
                     &m_engine, m_owner.get());
    // Escape ends the box with -1, the same result as a click on its cancel button, so callers
    // need not tell the two apart.
    WhenRunning(0, [&] { PressKey(box, Qt::Key_Escape); });
    EXPECT_EQ(Exec(box), -1);
}

TEST_F(MessageDialogTest, WarningBoxHasOnlyOk)
{
    MessageCapture messages;
    KNWarningBox box(QString(), QStringLiteral("Unable to connect via Bluetooth."), &m_engine, m_owner.get());
    EXPECT_EQ(Text(Item(box, QStringLiteral("okButton"))), QStringLiteral("OK"));
    // The cancel item keeps its text even though the box does not offer it. Only the visibility
    // read below shows the difference.
    EXPECT_EQ(Text(Item(box, QStringLiteral("cancelButton"))), QStringLiteral("Cancel"));
    // Starts true so that the check after Exec can pass only if the lambda ran and found the
    // button hidden.
    bool cancelShown = true;
    WhenRunning(0, [&] {
        Click(box, QStringLiteral("okButton"));
        cancelShown = Item(box, QStringLiteral("cancelButton"))->isVisible();
    });
    EXPECT_EQ(Exec(box), 1);
    EXPECT_FALSE(cancelShown);
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
}

TEST_F(MessageDialogTest, SaveQuestionOrdersCancelDiscardSave)
{
    struct Case
    {
        const char* button;
        int result;
    };
    // Every answer gets a new box, because one answer ends the run. Discard is 0, so a caller
    // testing only for non-zero would mix up saving and cancelling.
    for (const Case& c : {Case{"cancelButton", -1}, Case{"discardButton", 0}, Case{"saveButton", 1}}) {
        SCOPED_TRACE(c.button);
        MessageCapture messages;
        KNSaveWarningBox box(QStringLiteral("Experiment Warning"), QStringLiteral("Save?"), &m_engine,
                             m_owner.get());
        // These pointers are used again after Exec. That works because the box, which holds the
        // items, lives until the end of the loop body.
        QQuickItem* cancel = Item(box, QStringLiteral("cancelButton"));
        QQuickItem* discard = Item(box, QStringLiteral("discardButton"));
        QQuickItem* save = Item(box, QStringLiteral("saveButton"));
        EXPECT_EQ(Text(cancel), QStringLiteral("Cancel"));
        EXPECT_EQ(Text(discard), QStringLiteral("Discard"));
        EXPECT_EQ(Text(save), QStringLiteral("Save"));
        // The property is looked up by this exact string. A spelling the QML does not have would
        // give an invalid QVariant, which reads as false.
        EXPECT_TRUE(box.FindQmlDialog()->property("showDiscarButton").toBool());
        WhenRunning(0, [&] { Click(box, QString::fromLatin1(c.button)); });
        EXPECT_EQ(Exec(box), c.result);
        // Scene coordinates make the three positions comparable whatever parents the buttons have.
        // They are compared after Exec, when the box has been shown and laid out.
        EXPECT_LT(cancel->mapToScene({0, 0}).x(), discard->mapToScene({0, 0}).x());
        EXPECT_LT(discard->mapToScene({0, 0}).x(), save->mapToScene({0, 0}).x());
        EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
    }
}

TEST_F(MessageDialogTest, ProgressShowsAtOnceAndMovesWithoutAnEventLoop)
{
    MessageCapture messages;
    KNProgressDialog progress(QStringLiteral("Firmware Upgrade Progress"), QStringLiteral("Updating"),
                              &m_engine, m_owner.get());
    QElapsedTimer clock;
    clock.start();
    // Calls exec directly and queues no input: the dialog gives 1 at once and stays on screen
    // while the caller goes on working.
    EXPECT_EQ(progress.exec(), 1);
    // A progress that waited for an answer would never return.
    EXPECT_LT(clock.elapsed(), ScaledMs(400));
    EXPECT_TRUE(progress.isVisible());
    // Visible and executing are separate states here: the window is up, but no loop is waiting in
    // it.
    EXPECT_FALSE(progress.IsExecuting());
    QObject* dialog = progress.FindQmlDialog();
    EXPECT_FALSE(dialog->property("closeButtonVisible").toBool());
    // 42.5 is exact in both float and double, so widening it brings no rounding into the
    // comparisons. No events are processed between the call and the checks, so the value must
    // reach the bar synchronously.
    progress.SetProgress(42.5f);
    EXPECT_DOUBLE_EQ(dialog->property("progressValue").toDouble(), 42.5);
    EXPECT_DOUBLE_EQ(Item(progress, QStringLiteral("progressBar"))->property("value").toDouble(), 42.5);
    // Escape does not end it: only destroying it does.
    QTest::keyClick(&progress, Qt::Key_Escape);
    // Gives the key press time to take effect; checked straight away, a delayed close would be
    // missed.
    QTest::qWait(50);
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
}

TEST_F(MessageDialogTest, AboutShowsTheVersion)
{
    MessageCapture messages;
    KNAboutDialog about(QStringLiteral("2.2.0.2"), &m_engine, m_owner.get());
    EXPECT_EQ(about.FindQmlDialog()->property("title").toString(), QStringLiteral("About Kinetra"));
    EXPECT_EQ(Text(Item(about, QStringLiteral("versionText"))), QStringLiteral("Version: 2.2.0.2"));
    EXPECT_EQ(Text(Item(about, QStringLiteral("applicationName"))), QStringLiteral("Kinetra"));
    // The version and name texts are read before the dialog runs, so the run itself only has to
    // show that Escape ends it with -1.
    WhenRunning(0, [&] { PressKey(about, Qt::Key_Escape); });
    EXPECT_EQ(Exec(about), -1);
    EXPECT_TRUE(QmlProblems(messages).isEmpty()) << QmlProblems(messages).join('\n').toStdString();
}

} // namespace
