#pragma once

#include "IKilnerEditor.h"
#include "TeskGlobalMemory.h"
#include "TeskTableWriteState.h"

class QIODevice;

// The state of one write of a window's content as XHTML: where the output
// goes and the line being built. Zero-filled at the start of a write.
struct HtmlWriteState
{
    static constexpr int LineCapacity = 2000;

    int toMemory;
    // The open output file; null selects the memory block.
    QIODevice* outFile;
    TeskGlobalMemory::Handle memHandle;
    char* memData;
    // Usable bytes of the block; it is allocated one byte larger.
    int memCapacity;
    int memLength;
    // At most LineCapacity bytes of output, then room for CR LF.
    char lineBuf[LineCapacity + 3];
    int lineLength;
    // 1 while a tag is written: no soft line break, and a flush does not end the line.
    int inTag;
    // 1 from the start of an escaped character until its replacement's first byte is stored.
    int escapeStart;
    // 1 while a flush must not end the line.
    int noLineEnd;
    // 1 when the last flush did not end the line: the next one writes no indentation.
    int lineContinues;
    // Preformatted text: no soft line break, no line end on flush, no flush after a tag.
    int noWrap;
    // Four blanks a level at the start of a line.
    int indentLevel;
    // font elements opened through BeginHtmlTag or PutHtmlTag and not yet closed.
    int fontDepth;
    // Index into the library's character-set table, or -1 for UTF-8.
    int outCharset;
    // 1 while nothing but blanks has been written into the paragraph.
    int spacesAsNbsp;
    // 1 while a quoted value is written: blanks stay blanks.
    int inQuotedValue;
    // The editor's second flag word, read when the write starts.
    int editorFlags;

    // The character walk's formatting. restartFormat: the next format
    // change treats type and font as changed. Directions: 0 none, 1 ltr, 2 rtl.
    int restartFormat;
    int textDir;
    int prevTextDir;
    // The paragraph holds text of both directions.
    int paraBidi;
    // The paragraph's style element and the style bits it implies.
    int paraStyle;
    int paraStyleBits;
    KilnerColor styleTextColor;
    KilnerColor styleBkColor;
    // The list level last opened or closed to, and per level (0-9): the
    // open list's type (1 ol, 2 ul, 3 menu, 4 dir, 5 dl), numbering
    // character ('1', 'A', 'a', 'I', 'i'), list id, the left plus first-line
    // indent of its last item (twips; 99999 when the list opened without an
    // item of its own), whether its open li carries a font style of its own,
    // and whether a spacing div is open inside the li.
    static constexpr int ListLevels = 10;
    int listLevel;
    int listKind[ListLevels];
    char listNumberType[ListLevels];
    int listId[ListLevels];
    int listIndent[ListLevels];
    int liStyled[ListLevels];
    int liSpacingDiv[ListLevels];
    // An outer div opened around a bordered or boxed paragraph is open.
    int boxDivOpen;
    // The character being written.
    int curChar;
    // The character type whose element (code, var, ...) is open, 0 for none.
    int openType;

    // Pictures and frames: the left indent of the body (twips) that the
    // divisions of positioned text frames add to their x.
    int bodyIndent;
    // Tables written (TeskTableWriter).
    TeskTableWriteState tables;
};
