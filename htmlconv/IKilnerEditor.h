#pragma once

#include <cstdint>

// A window of the editor control, as the library sees it: an opaque handle;
// 0 is no window.
using KilnerWnd = std::uintptr_t;
// A colour as 0x00BBGGRR.
using KilnerColor = std::uint32_t;
// The procedure the control calls with its notifications, and the host's
// procedure for the library's notifications to the host.
using KilnerCallbackProc = std::intptr_t (*)(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                             std::intptr_t lparam);

// The twelve attributes of a paragraph format, in the order the editor takes them.
struct KilnerParaAttributes
{
    int leftIndent = 0;
    int rightIndent = 0;
    int firstIndent = 0;
    int tabId = 0;
    int borderId = 0;
    int paraFlags = 0;
    int shading = 0;
    int paraFlags2 = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int lineSpacing = 0;
    int paraOptions = 0;
};

// Characters of the editor's text stream that end a line.
enum KilnerChar : unsigned char
{
    KilnerParaEnd = 21,
    KilnerLineBreak = 15,
    KilnerPageBreak = 12,
    KilnerRowEnd = 18,
    KilnerCellEnd = 19,
    KilnerObject = 24,
    KilnerEmptyLink = 28,
    KilnerWidePlaceholder = 1,
};

// Picture file formats of KilnerSavePicture.
enum KilnerPictureFormat
{
    KilnerPictureWmf = 1,
    KilnerPictureBmp = 2,
    KilnerPictureJpeg = 3,
    KilnerPictureGif = 4,
    KilnerPicturePng = 5,
};

// Window messages the editor's windows and child controls answer.
enum KilnerMessage : unsigned
{
    KilnerMsgSetText = 0x000C,
    KilnerMsgGetText = 0x000D,
    KilnerMsgGetTextLength = 0x000E,
    KilnerMsgCommand = 0x0111,
    KilnerMsgButtonGetCheck = 0x00F0,
    KilnerMsgButtonSetCheck = 0x00F1,
    KilnerMsgComboAddString = 0x0143,
    KilnerMsgComboGetCount = 0x0146,
    KilnerMsgComboGetCurSel = 0x0147,
    KilnerMsgComboSetCurSel = 0x014E,
    KilnerMsgComboGetItemData = 0x0150,
    KilnerMsgComboSetItemData = 0x0151,
    KilnerMsgListAddString = 0x0180,
    KilnerMsgListSetCurSel = 0x0186,
    KilnerMsgListGetCurSel = 0x0188,
    KilnerMsgListGetText = 0x0189,
    KilnerMsgListGetCount = 0x018B,
    KilnerMsgListGetItemData = 0x0199,
    KilnerMsgListSetItemData = 0x019A,
};
// The answer of a list or combo message that failed.
constexpr std::intptr_t KilnerListError = -1;

// The editor control the library works on. One virtual per operation the
// library calls, named as the library names it; the first argument is always
// the editor window. Every operation answers 0 (or null) for a window it does
// not know.
class IKilnerEditor
{
public:
    virtual ~IKilnerEditor() = default;

    // User data: a zero-filled block attached to the window; size 0 releases it.
    virtual void* KilnerAllocUserData(KilnerWnd wnd, int size) = 0;
    virtual void* KilnerGetUserData(KilnerWnd wnd) = 0;

    // Notifications.
    virtual int KilnerSetCallback(KilnerWnd wnd, KilnerCallbackProc callback) = 0;
    virtual KilnerCallbackProc KilnerGetHostCallback(KilnerWnd wnd) = 0;

    // The state record (KilnerEditState): document and caret, one line, write back.
    virtual int KilnerGetEditState(KilnerWnd wnd, char* record) = 0;
    virtual int KilnerGetLineInfo(KilnerWnd wnd, char* record, int line) = 0;
    virtual int KilnerSetEditState(KilnerWnd wnd, const char* record) = 0;

    virtual int KilnerIsReadOnly(KilnerWnd wnd) = 0;
    // Passed through unchanged at initialisation; the library gives it no meaning.
    virtual int KilnerEditorOp85(KilnerWnd wnd, int value, int extra) = 0;
    virtual int KilnerSetParaSpacing(KilnerWnd wnd, int before, int after, int line, int extra) = 0;

    // Fonts: typeface (32 bytes with the terminator), points and style bits
    // (each out pointer may be null); colours.
    virtual int KilnerGetFontInfo(KilnerWnd wnd, int font, char* typeface, int* points,
                                  int* styleBits = nullptr) = 0;
    virtual int KilnerGetFontColors(KilnerWnd wnd, int font, KilnerColor* text, KilnerColor* background) = 0;
    // Defines font `index`, or with index -1 and create 1 finds a font of
    // these values or creates one. Answers the font id, or -1.
    virtual int KilnerSetFontEntry(KilnerWnd wnd, int index, int create, const char* typeface, int points,
                                   int style, KilnerColor text, KilnerColor background, int reserved,
                                   int auxiliaryId, int scalable, int reserved2, int passThrough,
                                   int charSet) = 0;
    // A font's parameter: 2 its character set, 16 greater than 0 for the
    // kind of characters a write may leave out.
    virtual int KilnerGetFontParam(KilnerWnd wnd, int font, int item) = 0;
    // text in the code page of charSet as UTF-16 into buffer (at most 99
    // characters and a terminator); the count of characters.
    virtual int KilnerTextToUnicode(KilnerWnd wnd, const char* text, std::uint16_t* buffer, int charSet) = 0;
    // Fetches a URL into a local file; non-zero when its content is there.
    virtual int KilnerDownloadUrl(KilnerWnd wnd, const char* url, const char* localFile, int flag) = 0;
    // The editor's folder for temporary files, cut to `size` bytes; 1 when given.
    virtual int KilnerGetTempFolder(KilnerWnd wnd, char* buffer, int size) = 0;
    // The HTML size code (1-7, 101-107) of the fonts the next definitions make.
    virtual int KilnerSetFontHtmlSize(KilnerWnd wnd, int code) = 0;
    // Index -1 and create 1: the id of a paragraph format with these values,
    // an existing one when there is one.
    virtual int KilnerCreateParaId(KilnerWnd wnd, int index, int create,
                                   const KilnerParaAttributes& attributes, int listRef,
                                   KilnerColor background) = 0;

    // Flag words 1-8: set (1) or clear (0) the mask; answer the word after
    // the change; (1, 0) reads it.
    virtual int KilnerSetFlags(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags2(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags3(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags4(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags5(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags6(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags7(KilnerWnd wnd, int set, int mask) = 0;
    virtual int KilnerSetFlags8(KilnerWnd wnd, int set, int mask) = 0;

    // Document values; 1 is the number of lines.
    virtual int KilnerGetDocValue(KilnerWnd wnd, int which) = 0;
    // The document's character set, 0 when none is recorded.
    virtual int KilnerGetDocCharset(KilnerWnd wnd, int reserved, int reserved2) = 0;
    // The character positions a tab at this line and column spans.
    virtual int KilnerGetTabSpaces(KilnerWnd wnd, int line, int column) = 0;

    // A line's parameter: 1 its paragraph flags (0x1 the paragraph ends on
    // the line, 0x2 the document ends on it, 0x200 top border, 0x400 bottom
    // border), 2 its direction flags (0x20 right to left), 4 the number of its
    // list item, 5 the font of its bullet or number, 9 its list override, 10
    // its list level, 15 its bullet character (9999 where a value is not set).
    virtual int KilnerGetLineParam(KilnerWnd wnd, int line, int item) = 0;
    // A paragraph attribute of a line, or with a negative line of the
    // paragraph format -line: 1 direction (2 right to left), 2 border colour,
    // 3 background (0xFFFFFF none), 4 space before, 5 space after (twips),
    // 7 line spacing in percent; -999999 where it is not set.
    virtual int KilnerGetParaAttr(KilnerWnd wnd, int line, int reserved, int item) = 0;
    // The numbering of a line's list: its start number and style (1 "A",
    // 2 "a", 3 "I", 4 "i", else decimal); 0 when the line's list has none.
    virtual int KilnerGetParaNumbering(KilnerWnd wnd, int reserved, int line, int reserved2, int* start,
                                       int reserved3, int* style, int reserved4) = 0;
    virtual int KilnerGetParaSpaceAfter(KilnerWnd wnd, int line) = 0;
    // Nonzero when the line's paragraph holds text of both directions.
    virtual int KilnerIsParaBidi(KilnerWnd wnd, int line) = 0;
    // A drawing object: its size, line width and flags (0x100 a drawn rule,
    // 8 centred, 4 right-aligned); 0 for an object that does not exist.
    virtual int KilnerGetObjectInfo(KilnerWnd wnd, int object, int* width, int* height, int* lineWidth,
                                    int* reserved, int* reserved2, int* flags) = 0;
    // A drawing object's attribute: 7 width mode, 8 vertical position, 12
    // flags, 16 colour, 19 height (9999 where it is not set).
    virtual int KilnerGetObjectAttr(KilnerWnd wnd, int object, int item) = 0;
    // A rule paragraph's auxiliary word: width in the low 16 bits (signed;
    // above 0 percent, below 0 pixels), alignment in the high 16 bits.
    virtual int KilnerGetParaAuxData(KilnerWnd wnd, int auxId) = 0;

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

    // Windows and child controls: messages, child lookup, focus, scroll bars.
    virtual std::intptr_t SendMessage(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                      std::intptr_t lparam) = 0;
    virtual KilnerWnd GetDlgItem(KilnerWnd dialog, int id) = 0;
    virtual int SetFocus(KilnerWnd wnd) = 0;
    virtual int HasScrollBar(KilnerWnd wnd, bool vertical) = 0;
    // Reading HTML into a window (the in-memory editor's answers are in
    // KilnerModelContract.md).
    // A read begins: called before any other operation of the read.
    virtual int KilnerMarkReadStart(KilnerWnd wnd, int value) = 0;
    // The usable page width and height in twips.
    virtual int KilnerGetPageExtent(KilnerWnd wnd, int section, int* width, int* height) = 0;
    // A section's parameter; item 15 is the left margin in twips.
    virtual int KilnerGetSectionParam(KilnerWnd wnd, int section, int item) = 0;
    // Replaces the characters of an existing line (fonts may be null: the
    // line's last font for every character); the line's format stays.
    virtual int KilnerSetLineText(KilnerWnd wnd, int line, const char* text, const std::uint16_t* fonts) = 0;
    virtual int KilnerSetModified(KilnerWnd wnd, int modified) = 0;
    virtual int KilnerSetReadOnly(KilnerWnd wnd, int readOnly) = 0;
    virtual int KilnerSetTextColor(KilnerWnd wnd, KilnerColor color, int reserved) = 0;
    virtual int KilnerSetBackgroundColor(KilnerWnd wnd, KilnerColor color) = 0;
    // Lays the document out again after a read; recalculates its tables.
    virtual int KilnerReformat(KilnerWnd wnd, int reserved) = 0;
    virtual int KilnerRecalcTables(KilnerWnd wnd) = 0;
    virtual int KilnerIsFixedPitchFont(KilnerWnd wnd, const char* typeface) = 0;
    // A text item of the document (10: the base URL).
    virtual int KilnerSetDocumentString(KilnerWnd wnd, int item, const char* text) = 0;
    // The background picture (0: none).
    virtual int KilnerSetBkPicture(KilnerWnd wnd, int pictureId, int mode, int reserved) = 0;
    // Replaces the document by the 8-bit text of a global memory block.
    virtual int KilnerLoadTextHandle(KilnerWnd wnd, std::uintptr_t block, int reserved, int reserved2,
                                     int reserved3) = 0;
    // The position (line * 65536 + column) of the first occurrence of a tag
    // text, -1 when there is none; moving the caret there.
    virtual int KilnerFindTagText(KilnerWnd wnd, const char* text) = 0;
    virtual int KilnerGoToPosition(KilnerWnd wnd, int position, int select) = 0;
    // The document's name into buffer (TeskNameSize bytes); 1 when it has one.
    virtual int KilnerGetDocName(KilnerWnd wnd, int reserved, char* buffer) = 0;

    // Lists: a list definition by name, its override, the text and numbering
    // of one level, and the reference a paragraph of a level carries.
    virtual int KilnerFindList(KilnerWnd wnd, const char* name) = 0;
    virtual int KilnerCreateList(KilnerWnd wnd, int kind, int reserved, int reserved2, const char* name,
                                 int simple, int reserved3) = 0;
    virtual int KilnerCreateListOverride(KilnerWnd wnd, int kind, int reserved, int reserved2, int listId,
                                         int reserved3, int reserved4) = 0;
    virtual int KilnerSetListLevel(KilnerWnd wnd, int kind, int listId, int level, int start, int numbering,
                                   int reserved, const char* text, int reserved2, int reserved3) = 0;
    virtual int KilnerGetListRefWithStyle(KilnerWnd wnd, int overrideId, int level, int style) = 0;

    // Objects of the text: a horizontal rule (width negative: per cent), a
    // text frame, a frame's parameter, a block box. Each answers its id, 0
    // when it could not be made.
    virtual int KilnerCreateHorizontalRule(KilnerWnd wnd, int reserved, int width, int height,
                                           KilnerColor color, int flags) = 0;
    virtual int KilnerCreateTextFrame(KilnerWnd wnd, int kind, int left, int top, int width, int height,
                                      int parentFrame, int borderWidth, KilnerColor borderColor, int flags,
                                      int flags2, int reserved, int* frameId, int reserved2) = 0;
    virtual int KilnerSetFrameParam(KilnerWnd wnd, int frameObject, int item, int value) = 0;
    virtual int KilnerCreateBlockBox(KilnerWnd wnd, int parentBox, int height, int leftIndent,
                                     int rightIndent, KilnerColor background, int flags) = 0;
    // A paragraph format like `paraId` with one more property: its
    // direction, its block value and height, its rule colour and height, the
    // block box it lies in. Answer the format's id (-1 for an unknown one).
    virtual int KilnerParaIdWithDirection(KilnerWnd wnd, int paraId, int direction) = 0;
    virtual int KilnerParaIdWithBlockSize(KilnerWnd wnd, int paraId, int blockValue, int blockHeight) = 0;
    virtual int KilnerParaIdWithRule(KilnerWnd wnd, int paraId, KilnerColor color, int height) = 0;
    virtual int KilnerParaIdInBlockBox(KilnerWnd wnd, int paraId, int blockBox) = 0;
    // A font like `font` with a writing direction (1 left to right, 2 right
    // to left); its id, -1 for an unknown font.
    virtual int KilnerFontIdWithDirection(KilnerWnd wnd, int font, int direction) = 0;
    // Tables while reading: an empty table (inside a cell or not) and its
    // cells by row and column; ids, 0 when refused.
    virtual int KilnerCreateTable(KilnerWnd wnd, int parentCell) = 0;
    virtual int KilnerCreateTableCell(KilnerWnd wnd, int tableId, int row, int column) = 0;

    // Editing commands: paragraph kinds, character styles, selections, and
    // the editor's own RTF loader.
    // A line's flags (0x1 a paragraph ends on it, 0x2 the document ends on
    // it, 0x100 it holds a rule) and the table cell it lies in (0 outside
    // tables); 0 past the last line.
    virtual int KilnerGetLineFlags(KilnerWnd wnd, int line, int* cellId, int* flags) = 0;
    // Nonzero for a line that holds text (not a table's row end).
    virtual int KilnerIsTextLine(KilnerWnd wnd, int line) = 0;
    // The twelve attributes of the line's paragraph format; 0 for no line.
    virtual int KilnerGetParaAttribs(KilnerWnd wnd, int line, KilnerParaAttributes* attributes) = 0;
    // KilnerCreateParaId without a list reference and background.
    virtual int KilnerCreateParaIdPlain(KilnerWnd wnd, int index, int create,
                                        const KilnerParaAttributes& attributes) = 0;
    // Gives lines first..last the paragraph format; 0 for an unknown format or line.
    virtual int KilnerSetParaId(KilnerWnd wnd, int firstLine, int lastLine, int paraId) = 0;
    // Gives lines first..last a format like their own with these paragraph flags.
    virtual int KilnerSetParaFlags(KilnerWnd wnd, int firstLine, int lastLine, int flags) = 0;
    // The list data of a line's paragraph (bullet flag, level 0-8, override
    // id); 0 when the paragraph is in no list.
    virtual int KilnerGetParaList(KilnerWnd wnd, int reserved, int line, int* bullet, int* level,
                                  int* overrideId) = 0;
    // The list of an override and how many of its levels it overrides.
    virtual int KilnerGetOverrideList(KilnerWnd wnd, int overrideId, int* listId, int* overriddenLevels) = 0;
    // The number of levels of a list.
    virtual int KilnerGetListInfo(KilnerWnd wnd, int listId, int* levels) = 0;
    // A level (0-8) of a list definition (definition 1) or of an override
    // (0): its numbering code (23 bullet) and level text (buffer of 32 bytes or null).
    virtual int KilnerGetListLevel(KilnerWnd wnd, int definition, int id, int level, int* style,
                                   char* text) = 0;
    // The list reference of a paragraph at level 0-8 of an override.
    virtual int KilnerGetListLevelRef(KilnerWnd wnd, int overrideId, int level) = 0;
    // A font's style bits and auxiliary id; 0 for an unknown font.
    virtual int KilnerGetFontStyle(KilnerWnd wnd, int font, int* style, int* auxiliaryId) = 0;
    // The HTML size code a font was made with (0 none, 1-7 or 101-107).
    virtual int KilnerGetFontHtmlSize(KilnerWnd wnd, int font) = 0;
    // The width (twips) of the table at the caret (table -1); 0 when refused.
    virtual int KilnerSetTableWidth(KilnerWnd wnd, int table, int width) = 0;
    virtual int KilnerRepaint(KilnerWnd wnd, int reserved) = 0;
    // The fonts of characters are about to be rewritten (for undo).
    virtual int KilnerBeginCharEdit(KilnerWnd wnd) = 0;
    // The font of text typed next at the caret.
    virtual int KilnerGetCaretFont(KilnerWnd wnd) = 0;
    virtual int KilnerSetCaretFont(KilnerWnd wnd, int font) = 0;
    // Replaces the document by an RTF file; 0 when the file cannot be read
    // (the document is then empty).
    virtual int KilnerReadRtfFile(KilnerWnd wnd, const char* fileName) = 0;

    // Hyperlinks, pictures and rules.
    // The object type of the object a font carries (0 none).
    virtual int KilnerGetFontObjectType(KilnerWnd wnd, int font) = 0;
    // A picture's file name: get 1 copies it into name (TeskNameSize bytes),
    // get 0 records name. 0 for an unknown picture.
    virtual int KilnerPictureName(KilnerWnd wnd, int picture, int get, char* name) = 0;
    // Loads a picture file (vertical alignment 0 bottom, 1 middle, 2 top);
    // its id, 0 when the file holds no picture.
    virtual int KilnerLoadPictureFile(KilnerWnd wnd, const char* fileName, int verticalAlign) = 0;
    // Writes a picture to a file in a format (KilnerPictureFormat); 0 when it cannot.
    virtual int KilnerSavePicture(KilnerWnd wnd, int picture, int format, const char* fileName) = 0;
    // Inserts a hyperlink at the caret: its text (or the picture), preceded
    // by its field data as hidden text. Negative on failure.
    virtual int KilnerInsertHyperlink(KilnerWnd wnd, const char* text, const char* fieldData, int picture,
                                      int option) = 0;
    // The field data of the hyperlink at the caret into buffer (size bytes,
    // may be null); 0 when the caret is in no hyperlink, else its length + 1.
    virtual int KilnerGetFieldData(KilnerWnd wnd, int reserved, char* buffer, int size) = 0;
    virtual int KilnerSetFieldData(KilnerWnd wnd, const char* fieldData) = 0;
    // The image map of a picture (< 1 none) and an area of it (-1 the
    // picture's own): alternative text, href and target (TeskLongTextSize
    // bytes each, may be null).
    virtual int KilnerGetPictureMap(KilnerWnd wnd, int picture) = 0;
    virtual int KilnerGetMapArea(KilnerWnd wnd, int map, int area, char* alt, char* href, char* target) = 0;
    virtual int KilnerSetMapArea(KilnerWnd wnd, int map, int area, const char* alt, const char* href,
                                 const char* target) = 0;
    virtual int KilnerSetPictureAttrib(KilnerWnd wnd, int picture, int flags, int alignment, int mapKind) = 0;
    // Floats a picture: 1 left, 2 right.
    virtual int KilnerSetPictureFloat(KilnerWnd wnd, int picture, int side, int reserved) = 0;
    // Places an object (a picture) at the caret.
    virtual int KilnerInsertObject(KilnerWnd wnd, int object, int option) = 0;
    virtual int KilnerSetCaretPos(KilnerWnd wnd, int line, int column, int reserved) = 0;
    // Inserts text at the caret; "\r\n" inserts a paragraph break, the new
    // paragraph before the caret taking format paraId.
    virtual int KilnerInsertTextPara(KilnerWnd wnd, const char* text, int reserved, int paraId,
                                     int repaint) = 0;

    // Menu commands: the editor's own commands and operations, passed through.
    virtual int KilnerRunCommand(KilnerWnd wnd, int command) = 0;
    // Alignment 1024 left, 2 right, 1 centre, 2048 justify for the caret's paragraphs.
    virtual int KilnerSetParaAlignment(KilnerWnd wnd, int alignment, int set, int repaint) = 0;
    // Style bits of the selection: set 1 adds them, 0 removes them.
    virtual int KilnerSetCharStyle(KilnerWnd wnd, int style, int set, int repaint) = 0;
    virtual int KilnerIsCommandGrayed(KilnerWnd wnd, int command) = 0;
    virtual int KilnerGetCommandCheck(KilnerWnd wnd, int command) = 0;
    // The font id of the character at a line and column (-1: none).
    virtual int KilnerGetFontIdAt(KilnerWnd wnd, int line, int column) = 0;
    virtual int KilnerEditorOp40(KilnerWnd wnd, int value) = 0;
    virtual int KilnerEditorOp71(KilnerWnd wnd, int value, int value2, int repaint) = 0;
    // Table operations 128, 129, 155, 187 and 193 with their two values and repaint.
    virtual int KilnerTableOp(KilnerWnd wnd, int operation, int value, int value2, int repaint) = 0;
};
