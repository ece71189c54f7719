/*
 * Runs the editor's modal dialogs as Qt widgets and checks that values travel from the window's
 * context into the controls and, on a valid OK, back again. Running a dialog blocks until it ends,
 * so a test hands over its steps beforehand and a timer carries them out inside the dialog's own
 * event loop. The outcome is then read from the return value, the context and the recorded message
 * boxes. A separate test covers the conversion of file filters.
 */
#include "TeskTestFixture.h"

#include "TeskContext.h"
#include "TeskEditDialogs.h"
#include "ZWidgetDialogHost.h"
#include "support/WaitUntil.h"
#include "tesk.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {

class ZWidgetDialogHostTest : public TeskTest
{
protected:
    void SetUp() override
    {
        TeskTest::SetUp();
        wnd = NewWindow();
        ASSERT_EQ(1, TeskInitialize(wnd, 0));
        // The cast gives null if another kind of host is installed. The ASSERT then keeps the test
        // body from running, so no test works with a null host.
        host = dynamic_cast<ZWidgetDialogHost*>(TeskEditDialogs::Host());
        ASSERT_TRUE(host) << "a widget application shows the dialogs as widgets";
    }

    // Runs the dialog; `drive` works on it once it shows. A dialog still
    // open when `drive` returns is cancelled, so a failing test cannot hang.
    int Run(TeskEditDialogs::Dialog dialog, const std::function<void(QDialog&)>& drive)
    {
        // A zero timer fires only when an event loop runs, and the next one is the loop of the
        // dialog started below. Queued after that call, it would never get its turn while the
        // dialog is open.
        QTimer::singleShot(0, [this, drive] {
            if (!WaitUntil([this] { return host->CurrentDialog() && host->CurrentDialog()->isVisible(); })) {
                ADD_FAILURE() << "the dialog did not show";
                return;
            }
            QDialog* shown = host->CurrentDialog();
            drive(*shown);
            // The comparison comes first so that a dialog which has already ended is not touched
            // through the old pointer.
            if (host->CurrentDialog() == shown && shown->isVisible())
                shown->reject();
        });
        return TeskEditDialogs::Run(Context(wnd), dialog, 0);
    }
    // Finds a control by the object name built from its ID. The result is null if no control has
    // the ID or if its widget is of another class.
    template <class W> static W* Control(QDialog& dialog, int id)
    {
        return dialog.findChild<W*>(QStringLiteral("control%1").arg(id));
    }

    KilnerWnd wnd = 0;
    ZWidgetDialogHost* host = nullptr;
};

TEST_F(ZWidgetDialogHostTest, ARuleDialogChecksItsNumbersAndEndsOnAValidOk)
{
    Context(wnd)->dialog.param1 = 100;
    Context(wnd)->dialog.param3 = 1;
    bool stayedOpen = false;
    const int result = Run(TeskEditDialogs::RuleParam, [&](QDialog& dialog) {
        // A failing ASSERT leaves only this lambda; Run then cancels the dialog and the checks
        // after it still execute.
        ASSERT_TRUE(Control<QLineEdit>(dialog, 720));
        EXPECT_EQ("100", Control<QLineEdit>(dialog, 720)->text());
        EXPECT_TRUE(Control<QRadioButton>(dialog, 723)->isChecked());
        Control<QLineEdit>(dialog, 720)->setText("0");
        Control<QPushButton>(dialog, TeskEditDialogs::IdOk)->click();
        // Noted right after the refused OK, since the second OK closes the dialog.
        stayedOpen = dialog.isVisible();
        Control<QLineEdit>(dialog, 720)->setText("40");
        Control<QRadioButton>(dialog, 724)->click();
        Control<QPushButton>(dialog, TeskEditDialogs::IdOk)->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ("Invalid value or value out of range", prompt.Boxes().value(0).text);
    EXPECT_EQ(1, result);
    EXPECT_EQ(40, Context(wnd)->dialog.param1);
    // The radio buttons stand for the values of param3: 1 showed button 723 as checked, and
    // choosing 724 stores 2.
    EXPECT_EQ(2, Context(wnd)->dialog.param3);
}

TEST_F(ZWidgetDialogHostTest, ClicksEnableWhatTheProcedureEnablesAndCancelEnds)
{
    Context(wnd)->dialog.param1 = -1;
    // Both flags start with the opposite of what is expected, so the test fails if the steps never
    // ran.
    bool rowsBefore = true;
    bool rowsAfter = false;
    const int result = Run(TeskEditDialogs::TextFieldParam, [&](QDialog& dialog) {
        rowsBefore = Control<QLineEdit>(dialog, 755)->isEnabled();
        Control<QRadioButton>(dialog, 748)->click();
        rowsAfter = Control<QLineEdit>(dialog, 755)->isEnabled();
        Control<QPushButton>(dialog, TeskEditDialogs::IdCancel)->click();
    });
    EXPECT_FALSE(rowsBefore);
    EXPECT_TRUE(rowsAfter);
    EXPECT_EQ(0, result);
}

TEST(ZWidgetDialogHostFilters, PairsBecomeQtFilters)
{
    // Each label and pattern pair becomes one Qt entry, with the pattern in upper and lower case.
    // The bar at the end must not add an empty entry.
    EXPECT_EQ(QStringLiteral("Bitmap format (*.BMP *.bmp);;GIF Format (*.GIF *.gif)"),
              ZWidgetDialogHost::FileDialogFilter("Bitmap format(*.BMP)|*.BMP|GIF Format(*.GIF)|*.GIF|"));
}

} // namespace
