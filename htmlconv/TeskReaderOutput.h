#pragma once

struct HtmlData;
struct HtmlGroup;
struct TeskContext;

// What the reader writes into the editor: the start and end of a read, text
// runs with their font, paragraph format and list reference, control
// characters with the paragraph-spacing rules, paragraph breaks that never
// double, edits of the last line written, and the save and restore of a
// level's paragraph format.
class TeskReaderOutput
{
public:
    enum Mode
    {
        BeginRead = 1,
        EndRead = 2,
        Nothing = 3,
        TextRun = 4,
        // The current field of the read becomes a control (TeskFormControls).
        FormField = 6,
    };

    // Mode 1 and 2 take the read, mode 4 the text; 1 for modes 1-4; mode 6
    // 0 when the field's control could not be made.
    static int EditorOutput(TeskContext* context, int mode, HtmlGroup& group, HtmlData* data,
                            const char* text);
    // Writes the text (the run of `data`) in the format of the current level. 1.
    static int WriteTextRun(TeskContext* context, HtmlData& data, const char* text);
    // The run's character set from its first Hangul, Arabic or Hebrew character.
    static int SetRunCharset(TeskContext* context, HtmlData& data, const char* text);
    // Removes a trailing mark (21 or 15) of the last line written, keeping
    // its paragraph format for the next run.
    static int StripTrailingMark(TeskContext* context, HtmlData& data, unsigned char mark);
    static int StripTrailingBlank(TeskContext* context, HtmlData& data);
    static int LineBreakToParagraph(TeskContext* context, HtmlData& data);

    // Writes the pending run; 0 when the editor could not take it.
    static int FlushTextRun(TeskContext* context, HtmlData* data);
    static int EmitControlChar(TeskContext* context, HtmlData& data, unsigned char c, bool applySpacing);
    // Appends one character to the pending run, writing a full run out
    // first; false (the character left out) when the run stays full.
    static bool AppendToRun(TeskContext* context, HtmlData& data, unsigned char c);
    static int ParagraphBreak(TeskContext* context, HtmlData& data, bool applySpacing,
                              bool removeBlank = false);
    static int ApplyListItemIndent(TeskContext* context, HtmlData& data, int listType, int flag);
    // The nearest level at or below index opened by a block element (p,
    // div, td, th, li, ul, ol, address, pre); 0 when none.
    static int NearestBlockGroup(const HtmlData& data, int index);
    // Writes a level's tag name (cut to the level's size) and keeps its
    // nearest block level with it.
    static void SetTagName(HtmlData& data, int index, const char* name);
    static bool InCommaList(const char* list, const char* name);
    // 1 saves the level's paragraph format, 0 restores it.
    static int SaveParagraphFormat(HtmlData& data, int index, int direction);
    // The current word is content of a table cell.
    static bool IsCellContent(const HtmlData& data);
    // Margins, indent and padding of a style text onto the current level
    // (space before and after, border flags) and into the out values (each may be null).
    static int ReadMarginStyle(TeskContext* context, HtmlData& data, const char* style, int* left, int* right,
                               int* indent, int* padding);
    // The table cell the run goes into: made on first use in a row.
    static int CreateTableCell(TeskContext* context, HtmlData& data);
};
