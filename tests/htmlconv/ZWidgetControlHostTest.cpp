/*
 * Puts HTML forms on screen as real Qt widgets and checks both directions: what the library holds
 * shows in the widget, and what is done to the widget is read back through the library's own field
 * call. Each test loads a form into a new window, turns a field index into a control window and
 * asks the host for that control's widget. Messages sent to the window's callback collect in one
 * file-wide vector, from which form submissions are counted. The host works on the fixture's
 * model, so it is made after the base set-up and dropped before the base tear-down.
 */
#include "ZWidgetControlHost.h"
#include "TeskEditorCallback.h"
#include "TeskFormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace {

// File-wide because the callback is a plain function pointer that cannot carry a fixture with it.
// SetUp empties it, so counts do not run on from one test to the next.
std::vector<unsigned> g_hostMessages;

// Keeps just the message number and answers 0 to each message; the window and both parameters are
// ignored.
std::intptr_t WidgetHostCallback(KilnerWnd, unsigned message, std::uintptr_t, std::intptr_t)
{
    g_hostMessages.push_back(message);
    return 0;
}

class ZWidgetControlHostTest : public TeskFormTest
{
protected:
    void SetUp() override
    {
        TeskFormTest::SetUp();
        g_hostMessages.clear();
        // Made before a test opens its page, so the host already exists when the page's controls
        // are created.
        host = std::make_unique<ZWidgetControlHost>(model);
    }
    void TearDown() override
    {
        // Released here by hand: left to the member's destructor, the host would still be alive
        // while the base fixture is taken down.
        host.reset();
        TeskFormTest::TearDown();
    }
    // Opens a window with the recording callback and reads the form into it. The callback belongs
    // to the window's creation options, so it has to be set before NewWindow. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value; the window comes
    // back even if reading failed.
    KilnerWnd Page(const QByteArray& html)
    {
        ZKilnerDocumentModel::WindowOptions options;
        options.hostCallback = &WidgetHostCallback;
        const KilnerWnd wnd = NewWindow(options);
        EXPECT_EQ(TeskInitialize(wnd, 0), 1);
        model.KilnerSetFlags(wnd, 1, TeskLibrary::QuietErrorsFlag);
        EXPECT_EQ(ReadHtml(wnd, html), 1);
        return wnd;
    }
    // Goes from field index to control window to widget, then casts. The result is null both when
    // there is no widget and when it is of another class, so one null check in a test covers
    // existence and type.
    template <class W> W* WidgetOf(KilnerWnd wnd, int index)
    {
        return qobject_cast<W*>(host->Widget(ControlOf(wnd, index)));
    }
    // Asks the library for the field, not the widget, so a result proves that the change arrived
    // there. The buffers start zeroed: a call that writes nothing gives an empty value and a check
    // state of 0.
    QByteArray FieldValue(KilnerWnd wnd, int number, int* checked = nullptr)
    {
        char name[64] = {};
        char value[256] = {};
        int check = 0;
        TeskGetFieldData(wnd, 0, number, name, &check, value, sizeof value);
        if (checked)
            *checked = check;
        return value;
    }
    // Counts over everything recorded since SetUp, so a test compares running totals and not the
    // messages of its last step.
    int Submissions() const
    {
        return int(std::count(g_hostMessages.begin(), g_hostMessages.end(),
                              unsigned(TeskEditorCallback::SubmitFormMessage)));
    }

    std::unique_ptr<ZWidgetControlHost> host;
};

// Tests address the fields by their order here: 0 is the text line, 1 the password, 2 the check
// box, 3 and 4 the radio buttons, 5 the single select, 6 the multiple select, 7 the text area and
// 8 the submit button. Inserting a field shifts the indexes after it.
const QByteArray kWidgetForm =
    "<form action=\"go.cgi\"><input name=a value=\"first\"><input type=password name=p size=4>"
    "<input type=checkbox name=c><input type=radio name=r value=1 checked>"
    "<input type=radio name=r value=2><select name=s><option>one<option selected>two</select>"
    "<select name=m multiple size=3><option>x<option>y<option>z</select>"
    "<textarea name=t>line1\r\nline2</textarea><input type=submit></form>";

TEST_F(ZWidgetControlHostTest, EachControlIsShownAsItsWidgetWithTheControlsState)
{
    const KilnerWnd wnd = Page(kWidgetForm);
    ASSERT_NE(host->Page(wnd), nullptr);
    auto* line = WidgetOf<QLineEdit>(wnd, 0);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("first"));
    EXPECT_EQ(line->objectName(), QStringLiteral("control%1").arg(FieldOf(wnd, 0)->controlId));
    ASSERT_NE(WidgetOf<QLineEdit>(wnd, 1), nullptr);
    EXPECT_EQ(WidgetOf<QLineEdit>(wnd, 1)->echoMode(), QLineEdit::Password);
    ASSERT_NE(WidgetOf<QCheckBox>(wnd, 2), nullptr);
    EXPECT_FALSE(WidgetOf<QCheckBox>(wnd, 2)->isChecked());
    ASSERT_NE(WidgetOf<QRadioButton>(wnd, 3), nullptr);
    EXPECT_TRUE(WidgetOf<QRadioButton>(wnd, 3)->isChecked());
    EXPECT_FALSE(WidgetOf<QRadioButton>(wnd, 4)->isChecked());
    auto* combo = WidgetOf<QComboBox>(wnd, 5);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("two"));
    auto* list = WidgetOf<QListWidget>(wnd, 6);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(list->count(), 3);
    auto* area = WidgetOf<QPlainTextEdit>(wnd, 7);
    ASSERT_NE(area, nullptr);
    // The form's text has a carriage return and line feed, while the widget's plain text separates
    // lines with a line feed alone; the pair must arrive as one break, not two.
    EXPECT_EQ(area->toPlainText(), QStringLiteral("line1\nline2"));
    auto* submit = WidgetOf<QPushButton>(wnd, 8);
    ASSERT_NE(submit, nullptr);
    // The form gives this button no value, so the label is the default one.
    EXPECT_EQ(submit->text(), QStringLiteral("Submit"));

    // What the library sets later shows too.
    model.SendMessage(ControlOf(wnd, 0), KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>("changed"));
    // Read through the pointer taken at the start, so the existing widget itself must have been
    // updated.
    EXPECT_EQ(line->text(), QStringLiteral("changed"));
}

TEST_F(ZWidgetControlHostTest, WhatAPersonDoesReachesTheLibrary)
{
    const KilnerWnd wnd = Page(kWidgetForm);
    WidgetOf<QLineEdit>(wnd, 0)->setText(QStringLiteral("typed"));
    EXPECT_EQ(FieldValue(wnd, 0), QByteArray("typed"));

    int checked = 0;
    // click() is used and not setChecked(), because only a click emits the button's clicked signal
    // as a real press does.
    WidgetOf<QCheckBox>(wnd, 2)->click();
    FieldValue(wnd, 2, &checked);
    EXPECT_EQ(checked, 1);

    // A press on the second radio button: the library unchecks the first.
    WidgetOf<QRadioButton>(wnd, 4)->click();
    EXPECT_EQ(Checked(wnd, 4), 1);
    EXPECT_EQ(Checked(wnd, 3), 0);
    EXPECT_FALSE(WidgetOf<QRadioButton>(wnd, 3)->isChecked());

    // The form starts with the second option selected, so index 0 is a real change; Qt signals no
    // index change when the same index is set again.
    WidgetOf<QComboBox>(wnd, 5)->setCurrentIndex(0);
    EXPECT_EQ(FieldValue(wnd, 5), QByteArray("one"));
    auto* list = WidgetOf<QListWidget>(wnd, 6);
    // In multi-selection mode selecting one item leaves the others as they are, so the first is
    // switched off explicitly. The library then gives the selected options joined by a bar, in
    // list order.
    list->item(0)->setSelected(false);
    list->item(1)->setSelected(true);
    list->item(2)->setSelected(true);
    EXPECT_EQ(FieldValue(wnd, 6), QByteArray("y|z"));

    WidgetOf<QPlainTextEdit>(wnd, 7)->setPlainText(QStringLiteral("a\nb"));
    // The way back from the widget: its single line feed must reach the library as a carriage
    // return and line feed.
    EXPECT_EQ(FieldValue(wnd, 7), QByteArray("a\r\nb"));

    // None of the edits and clicks above may have submitted the form; this is also the base for
    // the two counts that follow.
    EXPECT_EQ(Submissions(), 0);
    WidgetOf<QPushButton>(wnd, 8)->click();
    EXPECT_EQ(Submissions(), 1);
    // Emitting the signal directly stands for the Enter key without needing focus or a shown
    // window. It must submit just as the button did, which raises the total to 2.
    emit WidgetOf<QLineEdit>(wnd, 0)->returnPressed();
    EXPECT_EQ(Submissions(), 2);
}

TEST_F(ZWidgetControlHostTest, AControlThatGoesTakesItsWidget)
{
    const KilnerWnd wnd = Page("<form><input name=a></form>");
    const KilnerWnd control = ControlOf(wnd, 0);
    // A QPointer becomes null when its widget is deleted, so the test can look at it after the
    // window is gone; a plain pointer would dangle.
    QPointer<QWidget> widget = host->Widget(control);
    ASSERT_TRUE(widget);
    // The page's window is destroyed, not the control itself, so the control has to go along with
    // its parent and take the widget with it.
    model.DestroyWindow(wnd);
    EXPECT_TRUE(widget.isNull());
    EXPECT_EQ(host->Widget(control), nullptr);

    // A dialog's control is no control of a text: it gets no widget.
    const KilnerWnd dialog = model.CreateDialog();
    const KilnerWnd box = model.CreateControl(dialog, ZKilnerDocumentModel::ControlKind::Edit, 5);
    // Text is sent as well, so that neither creating the control nor changing it later brings up a
    // widget.
    model.SendMessage(box, KilnerMsgSetText, 0, reinterpret_cast<std::intptr_t>("x"));
    EXPECT_EQ(host->Widget(box), nullptr);
}

// The controls of a small form as a person sees them: the page is grabbed
// into a picture beside the test program (look at it when a control's
// drawing changes), and each control must have a place of its own, big
// enough for what it shows.
TEST_F(ZWidgetControlHostTest, APageShowsEachControlWholeInAPlaceOfItsOwn)
{
    // The field order differs from the shared form: 0 text line, 1 check box, 2 radio button, 3
    // combo box, 4 list box, 5 text area, 6 submit button.
    const KilnerWnd wnd = Page("<form action=\"go.cgi\"><input name=a value=\"Ada Lovelace\" size=20>"
                               "<input type=checkbox name=c checked><input type=radio name=r value=1 checked>"
                               "<select name=s><option>Motion<option selected>Force</select>"
                               "<select name=m multiple size=3><option>x<option>y<option>z</select>"
                               "<textarea name=t rows=3 cols=30>line1\r\nline2</textarea>"
                               "<input type=submit value=\"Send the results\"></form>");
    QWidget* page = host->Page(wnd);
    ASSERT_NE(page, nullptr);
    page->show();
    // Lets Qt deliver the pending show and layout events, so that the picture and the geometry
    // read below are settled.
    QCoreApplication::processEvents();
    const QImage picture = page->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // EXPECT and not ASSERT, so the geometry checks still run where the picture cannot be saved.
    EXPECT_TRUE(picture.save(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("form-controls.png"))));

    QVector<QWidget*> widgets;
    for (int i = 0; i < 7; ++i) {
        QWidget* widget = host->Widget(ControlOf(wnd, i));
        ASSERT_NE(widget, nullptr) << i;
        EXPECT_TRUE(widget->isVisible()) << i;
        EXPECT_TRUE(page->rect().contains(widget->geometry())) << i;
        // Compares with the widgets collected so far, which takes each pair once: 0 + 1 + ... + 6
        // = 21 pairs for seven controls.
        for (QWidget* other : widgets)
            EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
                << i << " overlaps " << other->objectName().toStdString();
        widgets.append(widget);
    }
    // The text line, the list box and the text area take the sizes the text
    // keeps for them (twips at 96 dots per inch), not the page's width;
    // only where Qt cannot draw them that small are they bigger.
    for (int i : {0, 4, 5}) {
        const KilnerWnd control = ControlOf(wnd, i);
        const ZKilnerFormControls::ControlObject* object =
            model.FormControls().ObjectOfControl(model.GetParent(control), FieldOf(wnd, i)->controlId);
        ASSERT_NE(object, nullptr) << i;
        QWidget* widget = host->Widget(control);
        // An inch has 1440 twips, so at 96 dots per inch a pixel is 15 twips: a stored width of
        // 3000 gives 200 pixels. expandedTo takes the larger value for width and height
        // separately, so one may come from the text and the other from Qt's minimum.
        const QSize expected = QSize(object->width / 15, object->height / 15).expandedTo(widget->minimumSizeHint());
        EXPECT_EQ(widget->width(), expected.width()) << i;
        EXPECT_EQ(widget->height(), expected.height()) << i;
    }
    // 20 characters against 30 columns: the widths must follow the attributes of the form.
    EXPECT_LT(WidgetOf<QLineEdit>(wnd, 0)->width(), WidgetOf<QPlainTextEdit>(wnd, 5)->width());
    // What a control shows fits in it.
    auto* line = WidgetOf<QLineEdit>(wnd, 0);
    EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text()));
    auto* submit = WidgetOf<QPushButton>(wnd, 6);
    EXPECT_GE(submit->width(), submit->sizeHint().width());
    EXPECT_GE(submit->height(), submit->sizeHint().height());
    auto* combo = WidgetOf<QComboBox>(wnd, 3);
    EXPECT_GE(combo->width(), combo->sizeHint().width());
    auto* list = WidgetOf<QListWidget>(wnd, 4);
    // The viewport leaves out the frame, so the three rows asked for by size=3 must fit in the
    // part that really shows items.
    EXPECT_GE(list->viewport()->height(), 3 * list->sizeHintForRow(0));
    auto* area = WidgetOf<QPlainTextEdit>(wnd, 5);
    EXPECT_GE(area->viewport()->height(), 2 * area->fontMetrics().lineSpacing());
}

} // namespace
