/*
 * Checks the HTML written for forms and their controls. The tests read a form, perhaps change a
 * control as a user would, and let the writer put single fields or whole forms into a memory
 * output, which is then compared as text. The order matters: an output state has to be begun
 * before anything is written, and its pending line flushed before the bytes are read. One helper
 * walks the document's lines as a writer would, so that a whole form can be written, read again
 * and compared.
 */
#include "TeskFormWriter.h"
#include "HtmlWriteState.h"
#include "KilnerEditState.h"
#include "TeskFormFixture.h"
#include "TeskGlobalMemory.h"
#include "TeskHtmlSink.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Owns the output states of a test, so that their memory can be given back at the end whether or
// not the test got that far.
class TeskFormWriter_ : public TeskFormTest
{
protected:
    // The handles are freed before the base fixture is taken down. States are zeroed when made, so
    // one without memory has a null handle and is passed over.
    void TearDown() override
    {
        for (auto& state : states) {
            if (state->memHandle)
                TeskGlobalMemory::Free(state->memHandle);
        }
        TeskFormTest::TearDown();
    }

    KilnerWnd ReadForms(const QByteArray& html)
    {
        const KilnerWnd wnd = FormWindow();
        EXPECT_EQ(ReadHtml(wnd, html), 1);
        return wnd;
    }

    // The caller gets a reference into the list. It stays valid when further states are added,
    // because the list holds pointers and the states themselves do not move.
    HtmlWriteState& NewState(KilnerWnd wnd)
    {
        states.push_back(std::make_unique<HtmlWriteState>());
        HtmlWriteState& state = *states.back();
        std::memset(&state, 0, sizeof state);
        // Has to come after the memset, which would overwrite it with 0.
        state.outCharset = -1;
        EXPECT_EQ(TeskHtmlSink::BeginMemoryOutput(Context(wnd), state), 1);
        return state;
    }

    // Text may still wait in the current line; without the flush it would be missing from the
    // memory output. The length is passed on, so the bytes need no terminating zero.
    QByteArray Output(KilnerWnd wnd, HtmlWriteState& state)
    {
        EXPECT_EQ(TeskHtmlSink::FlushHtmlLine(Context(wnd), state), 1);
        return QByteArray(state.memData, state.memLength);
    }

    // Writes one field into an output of its own. The number is a table index if byIndex is set
    // and a control id otherwise; only the id can name a control that has no record.
    QByteArray WriteField(KilnerWnd wnd, int idOrIndex, bool byIndex, int* result = nullptr)
    {
        HtmlWriteState& state = NewState(wnd);
        const int written = TeskFormWriter::WriteFormField(Context(wnd), state, idOrIndex, byIndex);
        if (result)
            *result = written;
        return Output(wnd, state);
    }

    // The forms of the document as the writer's walk would put them out:
    // a form tag around each block of form paragraphs, a field for each
    // control's object character.
    QByteArray WriteAllForms(KilnerWnd wnd)
    {
        TeskContext* context = Context(wnd);
        HtmlWriteState& state = NewState(wnd);
        bool inForm = false;
        int form = -1;
        for (int line = 0; line < model.LineCount(wnd); ++line) {
            KilnerEditState info;
            model.KilnerGetLineInfo(wnd, info.Data(), line);
            // Form membership is a flag of the paragraph. A form starts where the flag appears and
            // ends where it goes away, so form paragraphs that follow each other without a gap
            // come under one form tag.
            const bool formLine =
                info.GetInt(KilnerEditState::LineStyleWord) & TeskFormWriter::FormParagraphFlag;
            if (formLine && !inForm) {
                EXPECT_EQ(TeskFormWriter::WriteFormStart(context, state, line, &form, 0), 1);
            }
            if (!formLine && inForm)
                EndForm(context, state, form);
            inForm = formLine;
            // The first call, without buffers, asks for the length and the second fetches the
            // fonts. The max and the extra element keep the buffer usable for an empty line or a
            // negative answer.
            const int count = model.KilnerGetLineText(wnd, line, nullptr, nullptr);
            std::vector<std::uint16_t> fonts(std::size_t(std::max(count, 0)) + 1, 0);
            model.KilnerGetLineText(wnd, line, nullptr, fonts.data());
            const QByteArray text = model.LineTextOf(wnd, line);
            for (int column = 0; column < text.size(); ++column) {
                // The character alone does not say which control it stands for; its font leads to
                // the control id. Other characters get -1 and are skipped, since this walk writes
                // forms and not text.
                const int control = text[column] == char(KilnerObject)
                                        ? model.KilnerGetFontControl(wnd, fonts[std::size_t(column)])
                                        : -1;
                if (control >= 0) {
                    EXPECT_EQ(TeskFormWriter::WriteFormField(context, state, control, false), 1);
                }
            }
        }
        // A form that reaches the last line meets no plain paragraph that would end it, so it is
        // closed here.
        if (inForm)
            EndForm(context, state, form);
        return Output(wnd, state);
    }

    // Hidden fields have no object in the text, so the walk over the characters never meets them.
    // They are written from the table by form index, and this must happen before the end tag to
    // keep them in their form.
    static void EndForm(TeskContext* context, HtmlWriteState& state, int form)
    {
        EXPECT_EQ(TeskFormWriter::WriteHiddenFields(context, state, form), 1);
        EXPECT_EQ(TeskHtmlSink::PutHtmlTag(context, state, "form", false, true), 1);
    }

    std::vector<std::unique_ptr<HtmlWriteState>> states;
};

// The line end inside the text is written as character references, which keeps the element on one
// line of output and lets the reader restore it as text. The angle bracket and the ampersand are
// escaped so that they do not turn into markup.
TEST_F(TeskFormWriter_, ATextAreaIsWrittenOnOneLineWithItsLineEndsAndMarkupEscaped)
{
    const KilnerWnd wnd =
        ReadForms("<form><textarea name=t rows=2 cols=5>a&lt;b&amp;\r\nc</textarea></form>");
    EXPECT_EQ(WriteField(wnd, 0, true), QByteArray("<textarea name=\"t\" rows=\"2\" cols=\"5\">\r\n"
                                                   "a&lt;b&amp;&#13;&#10;c</textarea>\r\n"));
}

TEST_F(TeskFormWriter_, InputsCarryTheLiveStateOfTheirControls)
{
    const KilnerWnd wnd = ReadForms("<form><input name=\"a&quot;b\" size=7><input name=m maxlength=4 value=x>"
                                    "<input type=checkbox name=c><input type=radio name=r value=1 checked>"
                                    "<input type=submit><input type=hidden name=h value=\"s&lt;\"></form>");
    // Checks the box after the read, so the record from the markup no longer tells the truth; the
    // expected checked attribute for field 2 can come from the control alone.
    model.SendMessage(ControlOf(wnd, 2), KilnerMsgButtonSetCheck, 1, 0);
    struct Case
    {
        int index;
        const char* html;
    };
    // The name in case 0 contains a double quote and is therefore put in single quotes. A text
    // input without a size is written with 40, as in case 1, and an empty value is left out.
    const Case cases[] = {
        {0, "<input name='a\"b' type=\"text\" size=\"7\"/>"},
        {1, "<input name=\"m\" type=\"text\" size=\"40\" maxlength=\"4\" value=\"x\"/>"},
        {2, "<input name=\"c\" type=\"checkbox\" checked=\"checked\"/>"},
        {3, "<input name=\"r\" type=\"radio\" value=\"1\" checked=\"checked\"/>"},
        {4, "<input type=\"submit\" value=\"Submit\"/>"},
        {5, "<input name=\"h\" type=\"hidden\" value=\"s&lt;\"/>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteField(wnd, c.index, true).trimmed(), QByteArray(c.html)) << c.index;
}

TEST_F(TeskFormWriter_, ASelectWritesTheSelectionOnScreenAndEscapesItsOptions)
{
    const KilnerWnd wnd =
        ReadForms("<form><select name=s><option value=\"1&amp;2\">A &lt; B<option selected>C"
                  "</select></form>");
    // The markup selected the second option. Choosing the first one on screen must move the
    // selected attribute to it in the output.
    model.SendMessage(ControlOf(wnd, 0), KilnerMsgComboSetCurSel, 0, 0);
    EXPECT_EQ(WriteField(wnd, 0, true),
              QByteArray("<select name=\"s\" size=\"1\">\r\n"
                         "<option selected=\"selected\" value=\"1&amp;2\">A &lt; B</option>\r\n"
                         "<option>C</option>\r\n"
                         "</select>\r\n"));
}

// These controls are inserted directly and have no field record, so the writer has to go by window
// class, style and live state. The number given before the last argument is the control id used
// for writing later.
TEST_F(TeskFormWriter_, ControlsOutsideTheFieldTableAreWrittenByWhatTheyAre)
{
    const KilnerWnd wnd = ReadForms("<p>x</p>");
    ASSERT_GT(model.KilnerInsertControl(wnd, "Custom", 0, 100, 100, 1, 6000, 0), 0);
    const char* text = "hello";
    model.SendMessage(model.GetDlgItem(wnd, 6000), KilnerMsgSetText, 0,
                      reinterpret_cast<std::intptr_t>(text));
    ASSERT_GT(model.KilnerInsertControl(wnd, "Custom", 0, 100, 100, 1, 4000, 0), 0);
    // Style 3 makes the button a check box, which is why it comes out as such below.
    ASSERT_GT(model.KilnerInsertControl(wnd, "Button", 3, 100, 100, 1, 7000, 0), 0);
    model.SendMessage(model.GetDlgItem(wnd, 7000), KilnerMsgButtonSetCheck, 1, 0);
    ASSERT_GT(model.KilnerInsertControl(wnd, "ComboBox", 0, 100, 100, 1, 7001, 0), 0);
    const KilnerWnd combo = model.GetDlgItem(wnd, 7001);
    for (const char* item : {"a<", "b"})
        model.SendMessage(combo, KilnerMsgComboAddString, 0, reinterpret_cast<std::intptr_t>(item));
    model.SendMessage(combo, KilnerMsgComboSetCurSel, 1, 0);

    int result = 0;
    // The size is the length of the text, 5 for "hello", and the name is built from the control
    // id.
    EXPECT_EQ(WriteField(wnd, 6000, false, &result).trimmed(),
              QByteArray("<input name=\"Ctl:6000\" type=\"text\" size=\"5\" value=\"hello\"/>"));
    EXPECT_EQ(result, 1);
    // Tells two empty outputs apart by the result: control 4000 exists and is passed over with 1,
    // whereas 12345 names no control and gives -1.
    EXPECT_EQ(WriteField(wnd, 4000, false, &result), QByteArray());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(WriteField(wnd, 12345, false, &result), QByteArray());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(WriteField(wnd, 7000, false).trimmed(),
              QByteArray("<input type=\"checkbox\" checked=\"checked\"/>"));
    EXPECT_EQ(WriteField(wnd, 7001, false),
              QByteArray("<select name=\"\" size=\"1\">\r\n<option>a&lt;</option>\r\n"
                         "<option selected=\"selected\">b</option>\r\n</select>\r\n"));
    // With this flag set, the same combo box is written as the plain text of its selected item and
    // no longer as a select element.
    TeskSetFlags2(wnd, 1, 0x20000);
    EXPECT_EQ(WriteField(wnd, 7001, false).trimmed(), QByteArray("b"));
}

TEST_F(TeskFormWriter_, AFormStartNamesItsMethodAndActionOrNothing)
{
    const KilnerWnd wnd =
        ReadForms("<form method=post action=\"/x?a=1&amp;b=2\"><input name=a></form><p>after</p>");
    TeskContext* context = Context(wnd);
    const int control = FieldOf(wnd, 0)->controlId;
    const int position = model.KilnerFindControlPos(wnd, control);
    ASSERT_GE(position, 0);
    // The line is the high word of the position. The field found on it leads to the form whose
    // method and action are written.
    EXPECT_EQ(TeskFormWriter::FindFieldAtLine(context, position >> 16), 0);

    HtmlWriteState& state = NewState(wnd);
    int form = -1;
    ASSERT_EQ(TeskFormWriter::WriteFormStart(context, state, position >> 16, &form, 0), 1);
    EXPECT_EQ(form, 0);
    EXPECT_EQ(Output(wnd, state), QByteArray("<form method=\"post\" action=\"/x?a=1&amp;b=2\">\r\n"));

    // A paragraph whose form is not in the table.
    const int last = model.LineCount(wnd) - 1;
    EXPECT_EQ(TeskFormWriter::FindFieldAtLine(context, last), -1);
    HtmlWriteState& bare = NewState(wnd);
    // The 99 is a marker: a paragraph without a form in the table still gets a bare form tag, but
    // the caller's index must be left alone.
    form = 99;
    ASSERT_EQ(TeskFormWriter::WriteFormStart(context, bare, last, &form, 0), 1);
    EXPECT_EQ(form, 99);
    EXPECT_EQ(Output(wnd, bare), QByteArray("<form>\r\n"));
}

// The first output may differ from the source, for instance in quoting and default sizes, so the
// source itself is not compared. From then on reading and writing must change nothing. The hidden
// field h is written at the end of the form, after the buttons, and stays there in later rounds.
TEST_F(TeskFormWriter_, FormsRoundTripToAFixedPoint)
{
    const QByteArray html =
        "<form method=post action=/send name=f><p>Name <input name=n value=\"O'Neil &amp; co\" size=12 "
        "maxlength=30> <input type=password name=p size=8></p><p><input type=checkbox name=c checked> "
        "<input type=radio name=r value=1> <input type=radio name=r value=2 checked></p>"
        "<textarea name=t rows=3 cols=20>one\r\ntwo &lt;three&gt;</textarea>"
        "<select name=s size=3 multiple><option value=a>Alpha<option value=b selected>Beta</select>"
        "<select name=d><option>x<option selected>y</select><input type=hidden name=h value=k>"
        "<input type=submit value=Send><input type=reset></form>";
    const KilnerWnd first = ReadForms(html);
    const QByteArray once = WriteAllForms(first);
    // Two empty outputs would also be equal, so this makes sure that something was written.
    ASSERT_TRUE(once.contains("<textarea")) << once.constData();
    const KilnerWnd second = ReadForms(once);
    const QByteArray twice = WriteAllForms(second);
    EXPECT_EQ(twice, once);
    const KilnerWnd third = ReadForms(twice);
    // Equal texts alone would not show fields lost in the first round, so the count after two
    // rounds is held against that of the source.
    EXPECT_EQ(Context(third)->fieldCount, Context(first)->fieldCount);
    EXPECT_EQ(WriteAllForms(third), once);
}

} // namespace
