#pragma once

#include "HtmlWriteState.h"
#include "TeskCharFormatWriter.h"

#include <QByteArray>
#include <QVector>

struct TeskContext;

// What the paragraph walk and the character walk share about the line being
// written and the pass it belongs to.
struct TeskWalkLine
{
    // In: the pass's footnote state and the line's block kind (4: pre).
    bool footnotesPresent = false;
    bool footnotePass = false;
    int blockKind = 0;
    // The line's table level as the table writers index it, -1 outside
    // tables; a cell of plain text (no list, block or header) was opened on
    // this line.
    int tableIndex = -1;
    bool plainCellOpened = false;
    // In and out: how the last line ended.
    bool atParaStart = true;
    bool lineContinues = false;
    bool containerOpen = false;
};

// The link settings a write takes from the window when it starts.
struct TeskLinkSettings
{
    // Hyperlink targets are stored as hidden text after the visible text.
    bool hiddenTextLinks = false;
    // The style bits that mark link text (0 when links are written plain).
    int linkStyleMask = 0;
    // Links keep the text's own colour.
    bool plainLinks = false;
};

// Writes the characters of one line: leaves out control characters, hidden
// text and footnote text outside the footnote pass, turns line breaks and
// paragraph characters into markup, opens and closes hyperlinks (fields,
// hidden-text targets, hidden attributes), hands objects and form controls to
// their writers, asks the character-format writer for the elements a change
// of font needs and escapes each character. Its state lasts across the lines
// of a pass. Every operation answers 1, or 0 when a write failed.
class TeskCharacterWalk
{
public:
    TeskCharacterWalk(TeskContext* context, HtmlWriteState& state, const TeskLinkSettings& links);

    // The state at the start of a pass.
    void StartPass();
    // Writes columns startColumn..count-1 of the line.
    int WriteLine(int line, int startColumn, int count, TeskWalkLine& walk);
    // Closes an open anchor and the formatting inside it (paragraph, cell
    // and pass ends).
    int CloseLink();
    bool LinkOpen() const { return m_linkOpen; }

    // The line holds a list paragraph whose first line hangs (a negative
    // first-line indent).
    static bool IsHangingListLine(TeskContext* context, int line);
    // "br/" and a line end at every paragraph end (flags2 bit 0x40).
    static int WriteParaBreak(TeskContext* context, HtmlWriteState& state);

private:
    struct Values
    {
        TeskCharFormatWriter::RunFormat run;
        int fontId;
        int unicodeBase;
        int charSet;
        int direction;
        int objectType;
        QVector<quint16> fieldText;
    };

    // The line read last is an empty cell's only line: its cell mark alone,
    // in a cell of plain text opened on this line with nothing in it.
    bool IsEmptyCellLine(const TeskWalkLine& walk) const;
    void Neutral(Values& values) const;
    void ReadFont(int font, Values& values);
    void ResetAtLineEnd();
    int EndAttributeLink();
    int OpenFieldLink(const Values& values);
    int WriteHiddenLink(int line, int column);
    int Character(int line, int column, int count, TeskWalkLine& walk, bool& stopLine);
    int Fail(const char* message);

    TeskContext* m_context;
    HtmlWriteState& m_state;
    TeskLinkSettings m_links;
    Values m_current;
    Values m_previous;
    int m_previousType = 0;
    bool m_linkOpen = false;
    bool m_attributeLinkOpen = false;
    bool m_skipFont = false;
    unsigned char m_previousChar = 0;
    // The line being written.
    QByteArray m_text;
    QVector<quint8> m_leads;
    QVector<quint16> m_fonts;
    QVector<quint16> m_unicode;
};
