#pragma once

struct HtmlData;
struct TeskContext;

// form, input, textarea, select and option while reading: the form and
// field records of the window (TeskFormTables.h), the text of a textarea
// and of each option, and each finished field handed to the editor output,
// which makes its control (TeskFormControls).
class TeskFormElements
{
public:
    static constexpr int DefaultInputSize = 40;
    static constexpr int DefaultRows = 3;
    static constexpr int DefaultColumns = 40;
    static constexpr int ListBoxSize = 5;
    // Paragraph kind of the paragraphs of a form.
    static constexpr int FormParagraphKind = 0x1000;

    // One of the form elements, opening or closing (TeskTagParser::Result).
    static int Process(TeskContext* context, HtmlData& data);
    // The element names Process takes while the context reads normally;
    // with `oneShot` only input is a form element.
    static bool IsFormTag(const TeskContext* context, const HtmlData& data);

    // The pending text run when it belongs to a textarea or an option:
    // appended to that field (a paragraph character at the end becomes CR
    // LF), the run emptied. True when it was taken; `ok` false when memory ran out.
    static bool TakeTextRun(TeskContext* context, HtmlData& data, bool& ok);

    // The rows × columns + 1 characters a textarea holds, checked: sizes
    // below 1 count as 1, and the product stays within the int range.
    static int TextAreaLength(int rows, int columns);

private:
    static int OpenForm(TeskContext* context, HtmlData& data);
    static int CloseForm(TeskContext* context, HtmlData& data);
    static int Input(TeskContext* context, HtmlData& data);
    static int OpenTextArea(TeskContext* context, HtmlData& data);
    static int CloseTextArea(TeskContext* context, HtmlData& data);
    static int OpenSelect(TeskContext* context, HtmlData& data);
    static int CloseSelect(TeskContext* context, HtmlData& data);
    static int Option(TeskContext* context, HtmlData& data);
    static int FindForm(TeskContext* context, HtmlData& data);
    static int MakeField(TeskContext* context, HtmlData& data, int form);
};
