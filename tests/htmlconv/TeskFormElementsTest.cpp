/*
 * Checks how form markup becomes form and field records, and how those records become controls in
 * the text. The tests feed HTML to a window from the shared fixture, then compare three views of
 * the result: the context's tables, the text with its objects, and the state of the controls. A
 * few skip the reader and call the table or control functions directly, to measure cost, size
 * limits or placement. Each test makes its own window, so indexes and control ids start afresh.
 */
#include "TeskFormElements.h"
#include "TeskFormControls.h"
#include "TeskFormFixture.h"
#include "support/ThreadCpuTime.h"

#include <climits>

namespace {

using Field = TeskFieldRecord;

class TeskFormElements_ : public TeskFormTest
{
};

// The implicit form is made by the first input outside a form and used again by later ones. Here
// the inputs land in forms 0, 1 and 0, so the third is the second field of form 0 although an
// explicit form came between.
TEST_F(TeskFormElements_, InputsOutsideFormsShareOneImplicitForm)
{
    const KilnerWnd wnd = FormWindow();
    ASSERT_EQ(
        ReadHtml(wnd, "<p>a <input name=one></p><form><input name=inside></form><p>b <input name=two></p>"),
        1);
    TeskContext* context = Context(wnd);
    ASSERT_EQ(context->formCount, 2);
    ASSERT_EQ(context->fieldCount, 3);
    EXPECT_EQ(FormOf(wnd, 0)->implicit, 1);
    EXPECT_EQ(FormOf(wnd, 1)->implicit, 0);
    EXPECT_EQ(FieldOf(wnd, 0)->form, 0);
    EXPECT_EQ(FieldOf(wnd, 1)->form, 1);
    EXPECT_EQ(FieldOf(wnd, 2)->form, 0);
    EXPECT_EQ(FieldOf(wnd, 2)->indexInForm, 1);
    // Ids run on through the whole document and do not start again for each form, so the field's
    // table index gives the offset.
    EXPECT_EQ(FieldOf(wnd, 2)->controlId, TeskLibrary::FirstControlId + 2);
}

// Fields are appended and found by their controls in time in proportion to
// their number: four times the fields take about four times as long (a
// walk of the table for each would take sixteen).
TEST_F(TeskFormElements_, FieldsCostInProportionToTheirNumber)
{
    // Times one fill and look-up of a fresh table. An ASSERT that fails in the inner lambda leaves
    // that lambda alone; the test itself goes on to the comparison.
    const auto work = [&](int count) {
        return LeastThreadCpuSeconds([&] {
            const KilnerWnd wnd = FormWindow();
            TeskContext* context = Context(wnd);
            for (int i = 0; i < count; ++i) {
                const int index = TeskFormTables::AppendField(context);
                ASSERT_EQ(index, i);
                // Here the test gives out the control ids itself, consecutively from the first
                // one, which is why the id FirstControlId + i must lead back to field i below.
                TeskFormTables::Field(context, index)->controlId = context->nextControlId++;
            }
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(TeskFormTables::FindFieldByControl(context, TeskLibrary::FirstControlId + i), i);
            // An id below the first belongs to no field, and the answer is -1, not a neighbouring
            // index.
            EXPECT_EQ(TeskFormTables::FindFieldByControl(context, TeskLibrary::FirstControlId - 1), -1);
            library().ReleaseContextData(context);
        });
    };
    const double small = work(4000);
    const double large = work(16000);
    // The limit of 8 lies between the 4 of linear work and the 16 of quadratic work. The 0.05 s
    // keeps a very small first time from turning timer noise into a failure.
    EXPECT_LT(large, 8 * small + 0.05) << small << " s for 4000 fields, " << large << " s for 16000";
}

// A method is stored as 0 for get in any letter case and for a missing attribute, and as 1 for
// anything else. That is why the unknown word put gives 1, just as post does.
TEST_F(TeskFormElements_, MethodIsGetOnlyForGet)
{
    const KilnerWnd wnd = FormWindow();
    ASSERT_EQ(ReadHtml(wnd, "<form method=post action='/a'></form><form method=GeT></form><form></form>"
                            "<form method=put></form>"),
              1);
    ASSERT_EQ(Context(wnd)->formCount, 4);
    const int expected[] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FormOf(wnd, i)->method, expected[i]) << i;
    EXPECT_STREQ(FormOf(wnd, 0)->action, "/a");
}

// The name has 70 characters and the action more than 300, so a record that held them in short
// fixed buffers would cut them and fail here.
TEST_F(TeskFormElements_, LongNamesAndActionsAreKeptWhole)
{
    const KilnerWnd wnd = FormWindow();
    const QByteArray name(70, 'n');
    const QByteArray action = "http://example.org/" + QByteArray(300, 'a');
    ASSERT_EQ(
        ReadHtml(wnd, "<form action='" + action + "' name=" + name + "><input name=" + name + "></form>"), 1);
    EXPECT_EQ(QByteArray(FormOf(wnd, 0)->action), action);
    EXPECT_EQ(QByteArray(FormOf(wnd, 0)->name), name);
    EXPECT_EQ(QByteArray(FieldOf(wnd, 0)->name), name);
}

// Without rows and cols the field takes 3 rows of 40 columns. The text is kept as preformatted:
// the double blank stays, and character references are resolved before it reaches the control.
TEST_F(TeskFormElements_, TextAreaKeepsItsTextAndGetsDefaultSizes)
{
    const KilnerWnd wnd = FormWindow();
    ASSERT_EQ(
        ReadHtml(wnd, "<form><textarea name=t>\r\nfirst  &lt;line&gt;\r\n\r\n second</textarea></form>"), 1);
    const Field* field = FieldOf(wnd, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->type, Field::TextArea);
    EXPECT_EQ(field->rows, 3);
    EXPECT_EQ(field->columns, 40);
    // The length follows from the default size: 3 * 40 + 1 = 121.
    EXPECT_EQ(field->maxLength, 121);
    // The line end right after the start tag is markup; blanks and the other line ends are text.
    EXPECT_EQ(ControlText(wnd, 0), QByteArray("first  <line>\r\n\r\n second"));
}

// The size of 2 by 2 would give a length of 2 * 2 + 1 = 5, but that number must not limit the text
// from the markup: 25000 characters still arrive.
TEST_F(TeskFormElements_, ATextAreaLongerThanItsSizeIsNotCut)
{
    const KilnerWnd wnd = FormWindow();
    const QByteArray text(25000, 'x');
    ASSERT_EQ(ReadHtml(wnd, "<form><textarea rows=2 cols=2>" + text + "</textarea></form>"), 1);
    EXPECT_EQ(ControlText(wnd, 0), text);
}

TEST_F(TeskFormElements_, TextAreaSizesAreChecked)
{
    struct Case
    {
        int rows, columns, length;
    };
    // The length is rows * columns + 1, with sizes below 1 taken as 1: -5 x 10 gives 1 * 10 + 1 =
    // 11, and 0 x 0 gives 1 * 1 + 1 = 2. A product too large for an int, such as 100000 * 100000,
    // ends at INT_MAX / 2 and does not wrap round.
    const Case cases[] = {{3, 40, 121},
                          {-5, 10, 11},
                          {0, 0, 2},
                          {INT_MAX, INT_MAX, INT_MAX / 2},
                          {100000, 100000, INT_MAX / 2}};
    for (const Case& c : cases)
        EXPECT_EQ(TeskFormElements::TextAreaLength(c.rows, c.columns), c.length)
            << c.rows << " x " << c.columns;
}

// Follows one long list from the markup to its control. With 51 options it goes one past 50, so
// the option table has to grow to its capacity of 100 without losing what it held.
TEST_F(TeskFormElements_, SelectOptionsGrowTheTableAndMultipleListsShowFiveRows)
{
    const KilnerWnd wnd = FormWindow();
    QByteArray html = "<form><select name=s multiple>";
    // The options have no end tags; the next option or the end of the select closes each of them.
    // The blank after the number is therefore part of the source text, and the check for "Item 50"
    // shows that it is trimmed.
    for (int i = 0; i < 51; ++i)
        html += "<option value=v" + QByteArray::number(i) + (i == 7 ? " selected" : "") + ">Item " +
                QByteArray::number(i) + " ";
    html += "</select></form>";
    ASSERT_EQ(ReadHtml(wnd, html), 1);
    const Field* field = FieldOf(wnd, 0);
    ASSERT_EQ(field->type, Field::Select);
    // The markup gives no size, so the 5 rows come from the multiple attribute.
    EXPECT_EQ(field->size, 5);
    EXPECT_EQ(field->multiple, 1);
    EXPECT_EQ(field->checked, 50);
    EXPECT_EQ(field->OptionCount(), 51);
    EXPECT_EQ(field->optionCapacity, 100);
    EXPECT_STREQ(field->Options()[50].text, "Item 50");
    EXPECT_STREQ(field->Options()[50].value, "v50");
    EXPECT_EQ(field->Options()[7].selected, 1);
    // The selection must reach the control too: item 7 was marked in the markup, item 0 was not.
    EXPECT_EQ(model.SendMessage(ControlOf(wnd, 0), KilnerMsgListGetSel, 7, 0), 1);
    EXPECT_EQ(model.SendMessage(ControlOf(wnd, 0), KilnerMsgListGetSel, 0, 0), 0);
}

// In this mode the form tag makes no form, so the input falls into an implicit one, and the
// textarea makes no field, so its words stay in the document as plain text.
TEST_F(TeskFormElements_, OneShotReadsNoFormElementsButInputs)
{
    const KilnerWnd wnd = FormWindow();
    // The mode has to be set before the read, because it changes how the tags are taken.
    Context(wnd)->oneShot = 1;
    ASSERT_EQ(ReadHtml(wnd, "<form name=f><input name=a><textarea>words</textarea></form>"), 1);
    TeskContext* context = Context(wnd);
    ASSERT_EQ(context->formCount, 1);
    EXPECT_EQ(FormOf(wnd, 0)->implicit, 1);
    ASSERT_EQ(context->fieldCount, 1);
    EXPECT_TRUE(DocumentText(wnd).contains("words"));
}

TEST_F(TeskFormElements_, EachFieldBecomesAnObjectOfTheText)
{
    const KilnerWnd wnd = FormWindow();
    ASSERT_EQ(ReadHtml(wnd, "<form><input name=a> and <input type=hidden name=h value=x>"
                            "<input type=submit></form>"),
              1);
    // Three fields give two objects: the hidden field has a record but neither a place in the text
    // nor a control window, hence the zero window for field 1.
    EXPECT_EQ(DocumentText(wnd).count('#'), 2);
    EXPECT_EQ(CallsOf("KilnerInsertControl").size(), 2);
    EXPECT_EQ(ControlOf(wnd, 1), KilnerWnd(0));
    // A submit button without a value shows a default caption.
    EXPECT_EQ(ControlText(wnd, 2), QByteArray("Submit"));
}

// A table of this size has to grow many times, and the last record must still hold its own name.
// Fields with an even number are visible and those with an odd number are hidden.
TEST_F(TeskFormElements_, TenThousandFieldsAreAllKept)
{
    const KilnerWnd wnd = FormWindow();
    model.SetRecording(false);
    QByteArray html = "<form name=big>";
    for (int i = 0; i < 10000; ++i)
        html += "<input name=f" + QByteArray::number(i) + (i % 2 ? " type=hidden>" : ">");
    html += "</form>";
    ASSERT_EQ(ReadHtml(wnd, html), 1);
    TeskContext* context = Context(wnd);
    ASSERT_EQ(context->fieldCount, 10000);
    EXPECT_GE(context->fieldCapacity, 10000);
    EXPECT_EQ(FormOf(wnd, 0)->fieldCount, 10000);
    EXPECT_STREQ(FieldOf(wnd, 9999)->name, "f9999");
    // Hidden fields use up ids as well, so field 9998 has offset 9998 and not 4999.
    EXPECT_EQ(FieldOf(wnd, 9998)->controlId, TeskLibrary::FirstControlId + 9998);
    EXPECT_NE(ControlOf(wnd, 9998), KilnerWnd(0));
    // Half of the 10000 fields are hidden and leave no object, which makes 5000.
    EXPECT_EQ(DocumentText(wnd).count('#'), 5000);
}

// Does by hand what the reader does for markup: append the records, fill in type, form and control
// id, then place the field. PlaceField needs the id in the record, as the control is looked up by
// it afterwards.
TEST_F(TeskFormElements_, AFieldMadeByACommandIsPlacedAtItsPosition)
{
    const KilnerWnd wnd = FormWindow();
    ASSERT_EQ(ReadHtml(wnd, "<p>ab</p>"), 1);
    TeskContext* context = Context(wnd);
    const int form = TeskFormTables::AppendForm(context);
    const int index = TeskFormTables::AppendField(context);
    ASSERT_GE(form, 0);
    ASSERT_GE(index, 0);
    TeskFieldRecord* field = FieldOf(wnd, index);
    field->type = Field::Submit;
    field->form = form;
    field->controlId = context->nextControlId++;
    ASSERT_EQ(TeskFormControls::PlaceField(context, index, 1), 1);
    // The literal is split because a hexadecimal escape takes in as many hex digits as follow, and
    // b is one: unsplit, it would be read as \x18b. Position 1 puts the object between a and b.
    EXPECT_EQ(model.LineTextOf(wnd, 0).left(3), QByteArray("a\x18"
                                                           "b"));
    EXPECT_EQ(model.KilnerFindControlPos(wnd, field->controlId), 1);
    EXPECT_EQ(ControlText(wnd, index), QByteArray("Submit"));
    // A position outside the text places nothing.
    const int other = TeskFormTables::AppendField(context);
    FieldOf(wnd, other)->controlId = context->nextControlId++;
    EXPECT_EQ(TeskFormControls::PlaceField(context, other, 99 * 65536), 0);
}

// Radio names are compared without regard to case, so r and R form one group and the later checked
// button clears the earlier one. The button named other is a group of its own and stays checked.
TEST_F(TeskFormElements_, TwoCheckedRadiosLeaveOnlyTheSecondChecked)
{
    const KilnerWnd wnd = FormWindow();
    ASSERT_EQ(ReadHtml(wnd, "<form><input type=radio name=r checked><input type=radio name=R checked>"
                            "<input type=radio name=other checked></form>"),
              1);
    EXPECT_EQ(FieldOf(wnd, 0)->checked, 0);
    EXPECT_EQ(Checked(wnd, 0), 0);
    EXPECT_EQ(Checked(wnd, 1), 1);
    EXPECT_EQ(Checked(wnd, 2), 1);
}

TEST_F(TeskFormElements_, ControlsAreLaidOutByType)
{
    struct Case
    {
        const char* html;
        const char* className;
        int width;
        int height;
    };
    // A fixed font of 8 x 16 pixels.
    const Case cases[] = {
        {"<input size=20>", "Edit", 184, 28},
        {"<input style='width: 2in'>", "Edit", 192, 28},
        {"<input type=password size=5>", "Edit", 64, 28},
        {"<input type=submit>", "Button", 72, 28},
        {"<input type=button value=Go>", "Button", 40, 28},
        {"<input type=reset>", "Button", 64, 28},
        {"<input type=checkbox>", "Button", 16, 16},
        {"<textarea></textarea>", "Edit", 344, 64},
        {"<textarea rows=99999999 cols=99999999></textarea>", "Edit", 1000000, 1000000},
        {"<select><option>ab<option>"
         "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx</select>",
         "ComboBox", 504, 128},
        {"<select></select>", "ComboBox", 144, 128},
        {"<select size=4><option>a</select>", "ListBox", 48, 96},
    };
    // With 8 pixels a character, text lines and captioned buttons are as wide as their characters
    // plus 24: size 20 gives 20 * 8 + 24 = 184, and "Submit" gives 6 * 8 + 24 = 72. One line of 16
    // plus 12 makes the height of 28. The default textarea has 40 * 8 + 24 = 344 by 3 * 16 + 16 =
    // 64. Huge sizes stop at 1000000 pixels, which still fits an int when turned into twips.
    for (const Case& c : cases) {
        const KilnerWnd wnd = FormWindow();
        // Forgets the calls made so far, so that the single insertion found below comes from this
        // read.
        model.ClearCalls();
        ASSERT_EQ(ReadHtml(wnd, QByteArray("<form>") + c.html + "</form>"), 1) << c.html;
        const auto calls = CallsOf("KilnerInsertControl");
        ASSERT_EQ(calls.size(), 1) << c.html;
        EXPECT_EQ(calls[0].text, QByteArray(c.className)) << c.html;
        // Twips at 96 dots per inch: 15 a pixel.
        EXPECT_EQ(calls[0].args[1], qint64(c.width) * 15) << c.html;
        EXPECT_EQ(calls[0].args[2], qint64(c.height) * 15) << c.html;
    }
}

// A line end written as character references is text, unlike a raw one after the start tag, which
// is dropped as markup. Of this pair the control shows the line feed but not the leading carriage
// return.
TEST_F(TeskFormElements_, ATextAreaStartingWithALineEndShowsNoCarriageReturn)
{
    const KilnerWnd wnd = FormWindow();
    ASSERT_EQ(ReadHtml(wnd, "<form><textarea>&#13;&#10;x</textarea></form>"), 1);
    EXPECT_EQ(ControlText(wnd, 0), QByteArray("\nx"));
}

} // namespace

namespace {

// The style sheet's rules for a control's class give text lines and text
// areas their size; a size in the style attribute still wins.
TEST_F(TeskFormElements_, ClassWidthsAndHeightsSizeTextControls)
{
    struct Case
    {
        const char* html;
        int width;
        int height;
    };
    // Width and height are settled separately: in the second case the style attribute replaces the
    // width, 2 * 96 = 192, while the height of 40 still comes from the class. Where the class
    // gives no usable width, size 20 falls back to 20 * 8 + 24 = 184.
    const Case cases[] = {
        {"<input class=wide size=20>", 300, 40},
        {"<input class=wide size=20 style='width: 2in'>", 192, 40},
        {"<textarea class=box></textarea>", 96, 192},
        // A password field keeps the size of its characters.
        {"<input type=password class=wide size=5>", 64, 28},
        // A percentage is no size a control can take.
        {"<input class=half size=20>", 184, 28},
        {"<input class=other size=20>", 184, 28},
        // The container's class sizes the container, not the control.
        {"<div class=big><input size=20></div>", 184, 28},
    };
    // The sheet stands in the head, so its rules are known before the control is read. The rule
    // input.wide would match the password field too, which makes that case a real exception and
    // not just a missing match.
    const QByteArray sheet = "<html><head><style>input.wide {width: 300px; height: 40px} "
                             "textarea.box {width: 1in; height: 2in} input.half {width: 50%} "
                             "div.big {width: 500px; height: 300px}</style></head><body><form>";
    for (const Case& c : cases) {
        const KilnerWnd wnd = FormWindow();
        model.ClearCalls();
        ASSERT_EQ(ReadHtml(wnd, sheet + c.html + "</form></body></html>"), 1) << c.html;
        const auto calls = CallsOf("KilnerInsertControl");
        ASSERT_EQ(calls.size(), 1) << c.html;
        EXPECT_EQ(calls[0].args[1], qint64(c.width) * 15) << c.html;
        EXPECT_EQ(calls[0].args[2], qint64(c.height) * 15) << c.html;
    }
}

} // namespace
