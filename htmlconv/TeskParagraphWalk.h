#pragma once

#include "HtmlWriteState.h"
#include "TeskCharacterWalk.h"
#include "TeskContext.h"

// The body of a written document: visits the lines of a range, works out
// for each the block structure it belongs to (page header and footer,
// footnotes, text frames, forms, tables, lists, address, blockquote, pre,
// headers, rules, paragraphs), closes what ends and opens what begins before
// the character walk writes the line. After the body it writes the
// footnotes and then the page footer. Stops at the first failed write.
class TeskParagraphWalk
{
public:
    TeskParagraphWalk(TeskContext* context, HtmlWriteState& state, const TeskLinkSettings& links);

    // The lines startLine..endLine (endLine itself only closes), from
    // startColumn on the first and up to endColumn on the last. 1, or 0 when
    // a write failed (reported).
    int Run(int startLine, int startColumn, int endLine, int endColumn);

    // Closes an open paragraph (p or div, and its outer box div).
    static int CloseParagraph(TeskContext* context, HtmlWriteState& state);

private:
    struct Levels
    {
        int rowId[TeskWriteTableLevels];
        int cellId[TeskWriteTableLevels];
    };

    // Walks the lines from the start line to the end line; lines after the
    // last line (when given) up to the end line are not visited.
    int Pass(int startLine, int startColumn, int endLine, int endColumn, int lastLine = -1);
    void StartPass();
    // 0 write the line, 1 skip it, -1 a write failed.
    int Line(int line, int startLine, int startColumn, int endLine, int endColumn);
    int CloseParagraphHere();
    int CloseParaDiv();
    int FillEmptyDivPara(int line);
    int Separator();
    int Fail(const char* message);

    TeskContext* m_context;
    HtmlWriteState& m_state;
    TeskCharacterWalk m_chars;
    const char* m_listTags[HtmlWriteState::ListLevels] = {};

    int m_pass = 0;
    TeskWalkLine m_walk;
    bool m_pendingBreak = false;
    int m_headerLevel = 0, m_prevHeaderLevel = 0;
    int m_blockKind = 0, m_prevBlockKind = 0;
    int m_openQuotes = 0;
    int m_listType = 0, m_prevListType = 0;
    int m_listLevel = 0, m_prevListLevel = 0;
    int m_override = 0, m_prevOverride = 0;
    int m_listId = 0, m_prevListId = 0;
    bool m_inForm = false, m_prevInForm = false;
    int m_currentForm = 0;
    int m_frameId = 0, m_prevFrameId = 0;
    int m_tableLevel = 0, m_prevTableLevel = 0;
    Levels m_now = {};
    Levels m_prev = {};
    int m_tableCentred = 0;
    bool m_inHeaderSection = false, m_headerSeen = false;
    int m_footerStart = -1, m_footerEnd = -1;
    bool m_inFooter = false, m_footerOver = false;
    bool m_footnotesPresent = false, m_footnotesDone = false;
    bool m_footerWritten = false;
    int m_lineCount = 0;
    int m_curLine = 0;
};
