// The save-changes question the document commands ask: which texts it shows
// as the title and as the message, and the answers its buttons give.
#include "app/Dialogs/DialogTestSupport.h"

#include "Dialogs/KNSaveWarningBox.h"
#include "Window/KNDocumentDialogs.h"

namespace {

using DocumentDialogsTest = DialogTest;

// One row of the question table. newActivity goes into AskSaveChanges and picks the texts, button
// names what gets clicked, and answer is the code that must come back: 1 for save, 0 for discard,
// -1 for cancel.
struct QuestionCase
{
    const char* name;
    bool newActivity;
    const char* title;
    const char* message;
    const char* button;
    int answer;
};

TEST_F(DocumentDialogsTest, AsksWithTheNewActivityOrTheModifiedGameTextsAndGivesTheButtonsAnswer)
{
    const QuestionCase cases[] = {
        {"new activity, save", true, "New Activity",
         "Starting a new activity will delete all entered names and recorded data. Are you sure you would "
         "like to start a new activity?",
         "saveButton", 1},
        {"new activity, cancel", true, "New Activity",
         "Starting a new activity will delete all entered names and recorded data. Are you sure you would "
         "like to start a new activity?",
         "cancelButton", -1},
        {"modified game, discard", false, "Experiment Warning",
         "The experiment has been modified. Do you want to save your changes?", "discardButton", 0},
        {"modified game, save", false, "Experiment Warning",
         "The experiment has been modified. Do you want to save your changes?", "saveButton", 1},
    };
    // A single object asks all four questions, so one answer must not leak into the next.
    KNDocumentDialogs dialogs(&m_engine, m_owner.get());
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "title" and "message" are the box's title bar and body texts.
        QString title, message;
        bool clicked = false;
        // The answer is queued before AskSaveChanges, because it has to run while that call is
        // still waiting on the box. It writes to this row's locals by reference, which outlive the
        // call.
        AnswerNext<KNSaveWarningBox>([&](KNSaveWarningBox& box) {
            QObject* dialog = box.FindQmlDialog();
            title = dialog->property("title").toString();
            message = dialog->property("message").toString();
            clicked = Click(box, QString::fromLatin1(c.button));
            // A click that fails would leave the box open and the test hanging. Ending it with
            // -99, a code no row expects, lets the row go on to fail on clicked.
            if (!clicked)
                box.done(-99);
        });
        // The timer lives inside the loop body, so it is destroyed with its row and cannot end the
        // box of a later one.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (auto* box = OpenDialog<KNSaveWarningBox>())
                box->done(-99);
        });
        watchdog.start(15000);
        EXPECT_EQ(dialogs.AskSaveChanges(c.newActivity), c.answer);
        EXPECT_TRUE(clicked);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

} // namespace
