#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers the text of a
// document, line by line: its characters and their fonts, appending and
// replacing text, finding text and line marks.
class IKilnerText
{
public:
    virtual ~IKilnerText() = default;

    // Document values; 1 is the number of lines.
    virtual int KilnerGetDocValue(KilnerWnd wnd, int which) = 0;
    // The document's character set, 0 when none is recorded.
    virtual int KilnerGetDocCharset(KilnerWnd wnd, int reserved, int reserved2) = 0;
    // The character positions a tab at this line and column spans.
    virtual int KilnerGetTabSpaces(KilnerWnd wnd, int line, int column) = 0;

    // The characters of a line and their font ids, one byte (LineChars) or
    // two (LineText) per id; either buffer may be null, each must hold the
    // line. Answer the character count, -1 for a line that does not exist.
    virtual int KilnerGetLineChars(KilnerWnd wnd, int line, char* text, std::uint8_t* fonts) = 0;
    virtual int KilnerGetLineText(KilnerWnd wnd, int line, char* text, std::uint16_t* fonts) = 0;

    // Appends 8-bit text (or UTF-16 text) in one font and paragraph format,
    // in a table cell and text frame. A line ends after each of the
    // characters 21, 15, 12, 18 and 19; an object character 24 takes the
    // given font id as the object's id.
    virtual int KilnerAppendText(KilnerWnd wnd, const char* text, int font, int paraId, int cellId,
                                 int frameId, int tableCell, int parentFrame, int extra) = 0;
    virtual int KilnerAppendTextW(KilnerWnd wnd, const std::uint16_t* text, int font, int paraId, int cellId,
                                  int frameId, int tableCell, int parentFrame, int extra) = 0;
    // Replaces the characters of an existing line (fonts may be null: the
    // line's last font for every character); the line's format stays.
    virtual int KilnerSetLineText(KilnerWnd wnd, int line, const char* text, const std::uint16_t* fonts) = 0;
    // Replaces the document by the 8-bit text of a global memory block.
    virtual int KilnerLoadTextHandle(KilnerWnd wnd, std::uintptr_t block, int reserved, int reserved2,
                                     int reserved3) = 0;
    // The position (line * 65536 + column) of the first occurrence of a tag
    // text, -1 when there is none; moving the caret there.
    virtual int KilnerFindTagText(KilnerWnd wnd, const char* text) = 0;
    virtual int KilnerGoToPosition(KilnerWnd wnd, int position, int select) = 0;
    // From (line, column) on, the start of the next run of characters whose
    // font has a bit of `kind` (128: object characters, pictures and
    // controls), and that run's length on its line; 0 when there is none.
    virtual int KilnerFindStyledText(KilnerWnd wnd, int kind, int* line, int* column, int* length) = 0;

    // Writing: what the XHTML writer asks of a document and the file
    // operations of saving and opening. (The in-memory editor's answers are in
    // KilnerModelContract.md, "Writing".)
    // The bits of mask a line has: 0x4 it ends with a page break, 0x10 it ends
    // a table cell, 0x20 it ends a table row.
    virtual int KilnerTestLineFlags(KilnerWnd wnd, int line, int mask) = 0;
    // Nonzero for a line the host has marked to be left out of a write.
    virtual int KilnerIsLineMarked(KilnerWnd wnd, int line) = 0;
    // A line's characters as bytes, their lead bytes (0 for a character of
    // one byte) and their font ids; each buffer may be null and must hold the
    // line. The character count, -1 for a line that does not exist.
    virtual int KilnerGetLineCharsEx(KilnerWnd wnd, int line, char* text, std::uint8_t* leadBytes,
                                     std::uint16_t* fonts) = 0;
    // The UTF-16 value of each character of a line (a character above 255
    // stands in the text as placeholder 1); the count, -1 for no line.
    virtual int KilnerGetLineUnicode(KilnerWnd wnd, int line, std::uint16_t* buffer) = 0;
    // A line's paragraph format, table cell and flags (0x200 top border,
    // 0x400 bottom border); each out pointer may be null. 0 for no line.
    virtual int KilnerGetLineFlags(KilnerWnd wnd, int line, int* paraId, int* cellId, int* flags) = 0;
    // The character that alone on a line opens a page header (11) or footer (12).
    virtual int KilnerGetSpecialChar(KilnerWnd wnd, int reserved, int item) = 0;
    // From the start of a run KilnerFindStyledText found, its end (the column
    // after its last character, possibly on a later line); 0 when none.
    virtual int KilnerFindStyleEnd(KilnerWnd wnd, int style, int* line, int* column) = 0;

    // Nonzero for a line that holds text (not a table's row end).
    virtual int KilnerIsTextLine(KilnerWnd wnd, int line) = 0;
    // Inserts text at the caret; "\r\n" inserts a paragraph break, the new
    // paragraph before the caret taking format paraId.
    virtual int KilnerInsertTextPara(KilnerWnd wnd, const char* text, int reserved, int paraId,
                                     int repaint) = 0;
};
