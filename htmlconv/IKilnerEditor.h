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

// A table cell and its row as the editor describes them (KilnerGetCellInfo,
// KilnerGetRowInfo).
struct KilnerCellInfo
{
    int rowId = 0;
    int previousCell = 0;
    int nextCell = 0;
    int width = 0;
    int border = 0;
    int shading = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    int flags = 0;
};
struct KilnerRowInfo
{
    int minHeightPixels = 0;
    int height = 0;
    int tableWidth = 0;
    int indent = 0;
    int flags = 0;
    int rowWidth = 0;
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
    KilnerMsgKeyUp = 0x0101,
    KilnerMsgChar = 0x0102,
    KilnerMsgLButtonDown = 0x0201,
    KilnerMsgEditLimitText = 0x00C5,
    KilnerMsgComboDeleteString = 0x0144,
    KilnerMsgComboGetText = 0x0148,
    KilnerMsgComboGetTextLength = 0x0149,
    KilnerMsgComboSetItemHeight = 0x0153,
    KilnerMsgListDeleteString = 0x0182,
    KilnerMsgListInsertString = 0x0181,
    KilnerMsgComboInsertString = 0x014A,
    KilnerMsgListGetSel = 0x0187,
    KilnerMsgListSetSel = 0x0185,
    KilnerMsgCtlColorEdit = 0x0133,
    KilnerMsgCtlColorListBox = 0x0134,
    KilnerMsgCtlColorButton = 0x0135,
    KilnerMsgCtlColorDialog = 0x0136,
    KilnerMsgCtlColorScrollBar = 0x0137,
    KilnerMsgCtlColorStatic = 0x0138,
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

    // Pictures, image maps and embedded objects. A picture is an object
    // character 24 whose font id is the picture's id. Text buffers passed
    // in and out hold KilnerTextSize bytes.
    static constexpr int KilnerTextSize = 2001;
    // Picture files by kind; each answers the new picture's id, 0 when the
    // file cannot be read as that kind.
    virtual int KilnerInsertBmpFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) = 0;
    virtual int KilnerInsertMetafile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) = 0;
    virtual int KilnerInsertPngFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) = 0;
    virtual int KilnerInsertImageFile(KilnerWnd wnd, const char* file, int reserved, int verticalAlign,
                                      int reserved2) = 0;
    virtual int KilnerInsertTiffFile(KilnerWnd wnd, const char* file, int verticalAlign, int reserved) = 0;
    // A picture from the bytes of a picture file.
    virtual int KilnerInsertPictureBuffer(KilnerWnd wnd, const unsigned char* bytes, int count,
                                          int verticalAlign, int reserved) = 0;
    // Nonzero when TIFF pictures can be read.
    virtual int KilnerTiffAvailable(KilnerWnd wnd) = 0;
    // Drops a picture's image, keeping its place in the text.
    virtual int KilnerReleasePicture(KilnerWnd wnd, int picture) = 0;
    // The background the next pictures are drawn on.
    virtual int KilnerSetPictureBkColor(KilnerWnd wnd, KilnerColor color) = 0;
    // A picture's file name: get 1 copies it into buffer, get 0 sets it from buffer.
    virtual int KilnerPictureName(KilnerWnd wnd, int picture, int get, char* buffer) = 0;
    // A picture's alternative text, got (1) or set (0) like its name.
    virtual int KilnerPictureAltText(KilnerWnd wnd, int picture, int get, char* text) = 0;
    // Flags (0x4000 the picture is a link or a server-side map), vertical
    // alignment (0 bottom, 1 middle, 2 top) and map kind (1 server-side, 2
    // and above an image button of a form).
    virtual int KilnerSetPictureAttrib(KilnerWnd wnd, int picture, int flags, int verticalAlign,
                                       int mapKind) = 0;
    // A font's style bits (0x80 a picture) with, for a picture, its flags as
    // set above, its rectangle (left, top, right, bottom in pixels),
    // vertical alignment and auxiliary id (its map kind: 1 server-side map,
    // 2 or more an image field, field index + 2), and for a text font its
    // auxiliary id (the element it was made for); each out pointer may be
    // null. 0 for an unknown font.
    virtual int KilnerGetFontStyle(KilnerWnd wnd, int font, int* flags, int* rect, int* verticalAlign,
                                   int* auxiliaryId) = 0;
    // The style bits and auxiliary id of a font; false for a font the editor
    // does not have (a font without style bits is still a font).
    bool FontStyleOf(KilnerWnd wnd, int font, int* style, int* auxiliaryId)
    {
        const int bits = KilnerGetFontStyle(wnd, font, nullptr, nullptr, nullptr, auxiliaryId);
        if (style)
            *style = bits;
        return bits != 0 || KilnerGetFontInfo(wnd, font, nullptr, nullptr) != 0;
    }
    // Size in pixels; a width or height of -1 keeps that dimension.
    virtual int KilnerSetObjectSize(KilnerWnd wnd, int picture, int width, int height) = 0;
    // Size in percent of the page or cell (0: not relative).
    virtual int KilnerSetPictureRelSize(KilnerWnd wnd, int picture, int widthPercent, int heightPercent,
                                        int inTable, int reserved) = 0;
    // Float side: 0 none, 1 left, 2 right.
    virtual int KilnerSetPictureFloat(KilnerWnd wnd, int picture, int side, int reserved) = 0;
    virtual int KilnerGetPictureFloat(KilnerWnd wnd, int picture) = 0;
    // Nonzero when the picture is raised or lowered from the base line.
    virtual int KilnerGetFontOffset(KilnerWnd wnd, int picture) = 0;
    // The id of a font or picture like `font` carrying a field of the type
    // (14 a hyperlink, 20 the source of a picture that could not be shown,
    // whose alternative text the run is) with UTF-16 data; -1 for an
    // unknown font.
    virtual int KilnerFontIdWithField(KilnerWnd wnd, int font, int type, const std::uint16_t* data) = 0;
    // The view's zoom in percent (which -2: the current one).
    virtual int KilnerGetZoom(KilnerWnd wnd, int which) = 0;
    // Image maps by name; areas with their texts and rectangle.
    virtual int KilnerCreateImageMap(KilnerWnd wnd, const char* name) = 0;
    virtual int KilnerFindImageMap(KilnerWnd wnd, const char* name) = 0;
    virtual int KilnerAddMapArea(KilnerWnd wnd, int map, const char* alt, const char* href,
                                 const char* target, int x1, int y1, int x2, int y2) = 0;
    virtual int KilnerSetPictureMap(KilnerWnd wnd, int picture, int map) = 0;
    virtual int KilnerGetPictureMap(KilnerWnd wnd, int picture) = 0;
    virtual int KilnerGetImageMapInfo(KilnerWnd wnd, int map, char* name, int* areaCount) = 0;
    virtual int KilnerGetMapArea(KilnerWnd wnd, int map, int index, char* alt, char* href, char* target,
                                 int* x1, int* y1, int* x2, int* y2) = 0;
    // An embedded object behind a picture id: its class id in braces (0
    // when the id is no object), and its properties: index -1 answers their
    // count; an index answers its type (1 boolean, 2 integer, 3 text), name
    // (KilnerTextSize bytes) and integer, and the text's length for a text
    // (copied when `text` is not null), 1 for the others; 0 past the end.
    virtual int KilnerGetObjectClassId(KilnerWnd wnd, int picture, char* buffer) = 0;
    virtual int KilnerGetControlProperty(KilnerWnd wnd, int picture, int index, int* type, char* name,
                                         int* value, char* text) = 0;
    // The folder part of a path (up to its last "/", "\" or ":") into folder
    // (KilnerTextSize bytes); 1 when there is one.
    virtual int KilnerGetFileFolder(KilnerWnd wnd, const char* path, char* folder) = 0;
    virtual int KilnerRepaint(KilnerWnd wnd, int reserved) = 0;

    // Frame windows: a child editor window of another, of the control's
    // window class ("Kilner19Class"), with a title, window style bits and
    // a rectangle in the parent's pixels; 0 when it cannot be made. Frame
    // windows are closed with their parent.
    virtual KilnerWnd KilnerCreateChildWindow(KilnerWnd parent, const char* className, const char* title,
                                              int style, int x, int y, int width, int height) = 0;
    virtual int KilnerMoveWindow(KilnerWnd wnd, int x, int y, int width, int height, int repaint) = 0;
    // Closes a window as the user would: notification 2724 first.
    virtual int KilnerDestroyWindow(KilnerWnd wnd) = 0;
    // Tables
    // Tables are built cell by cell: each cell is inserted after the cell
    // made before it (prevCell; 0 starts a new table inside parentCell, 0 at
    // the top), on the same row or, with newRow, at the start of the next
    // one. rowAlign (1 centred, 2 right, 0x400 left, 0x800 justified), indent
    // and rowHeight (twips) go to a new row. width: twips, negative percent,
    // 0 automatic. rowSpan 0 is a cell that continues a row span from above.
    // flags: 0x20, 0x80 header, 0x20000 the table's border applies, 0x1000
    // middle, 0x2000 bottom, 0x10000 baseline, 0x400000 hidden. The cell id,
    // 0 when refused.
    virtual int KilnerInsertTableCell(KilnerWnd wnd, int newRow, int prevCell, int rowAlign, int indent,
                                      int rowHeight, int width, int parentCell, int borderLeft, int borderRight,
                                      int borderTop, int borderBottom, int rowSpan, int columnSpan, int flags) = 0;
    // The table of the cell is complete, `columns` wide.
    virtual int KilnerEndTable(KilnerWnd wnd, int cell, int columns) = 0;
    // The width of the cell's table: twips, negative percent.
    virtual int KilnerSetTableWidth(KilnerWnd wnd, int cell, int width) = 0;
    virtual int KilnerSetCellOption(KilnerWnd wnd, int cell, int option, int value) = 0;
    // Background (0xFFFFFF none), cell margin (twips) and the enclosing cell.
    virtual int KilnerSetCellBackground(KilnerWnd wnd, int cell, KilnerColor background, int margin,
                                        int parentCell) = 0;
    virtual int KilnerSetCellColor(KilnerWnd wnd, int cell, KilnerColor background, int reserved) = 0;
    virtual int KilnerSetCellBorderColors(KilnerWnd wnd, int cell, KilnerColor top, KilnerColor bottom,
                                          KilnerColor left, KilnerColor right) = 0;
    // The outline of the cell's table: width in twips and colour.
    virtual int KilnerSetTableBorder(KilnerWnd wnd, int cell, int width, KilnerColor color, int reserved) = 0;
    // Each side of the table's outline: width (-1 leaves the side) and colour.
    virtual int KilnerSetTableBorderSides(KilnerWnd wnd, int cell, int top, KilnerColor topColor, int bottom,
                                          KilnerColor bottomColor, int left, KilnerColor leftColor, int right,
                                          KilnerColor rightColor, int reserved) = 0;
    // Spacing between cells, twips.
    virtual int KilnerSetCellSpacing(KilnerWnd wnd, int cell, int spacing) = 0;
    virtual int KilnerSetCellTopBottomMargins(KilnerWnd wnd, int cell, int top, int bottom) = 0;
    virtual int KilnerSetCellLeftRightMargins(KilnerWnd wnd, int cell, int left, int right) = 0;
    // A cell property, the cell given as minus its id: 14 table background
    // picture, 15 cell background picture, 16 text rotation in degrees.
    virtual int KilnerSetCellProperty(KilnerWnd wnd, int cell, int code, int value, int reserved) = 0;
    // Sets and clears flags of the cell's row: 0x10000 right to left,
    // 0x80000 automatic layout, 0x800000 fixed layout.
    virtual int KilnerSetRowFlags(KilnerWnd wnd, int cell, int set, int clear, int reserved) = 0;
    // The height (twips) of a cell spanning rows.
    virtual int KilnerSetSpannedCellHeight(KilnerWnd wnd, int cell, int height) = 0;
    // Marks a continuation cell of a row span; last: it ends the span.
    virtual int KilnerSetRowSpanPart(KilnerWnd wnd, int cell, int last) = 0;

    // The cell at nesting level `level` (0 the outermost table) that holds
    // `cell`; 0 when the cell is not that deep.
    virtual int KilnerGetCellAtLevel(KilnerWnd wnd, int level, int cell) = 0;
    // What a cell is: its row, neighbours in the row (0 none), width
    // (twips), whether its table has a border, shading (percent), spans and
    // flags (0x40 no element of its own, 0x80 header, 0x100 fixed width,
    // 0x200 width in percent, 0x1000/0x2000 middle/bottom, 0x20000 no
    // borders of its own). 0 for an unknown cell.
    virtual int KilnerGetCellInfo(KilnerWnd wnd, int cell, KilnerCellInfo* info) = 0;
    // The cell's row, the cell given as minus its id: minimum height in
    // pixels, height, table width, left indent (twips), row flags (1
    // centred, 2 right, 0x8000 first row of a table, 0x10000 right to left)
    // and the width of its cells (twips).
    virtual int KilnerGetRowInfo(KilnerWnd wnd, int cell, KilnerRowInfo* info) = 0;
    // Nonzero when `row` does not continue the table of `previousRow`.
    virtual int KilnerRowsDiffer(KilnerWnd wnd, int row, int previousRow) = 0;
    // Background (0xFFFFFF none) and cell margin (twips; 60 the default).
    virtual int KilnerGetCellColor(KilnerWnd wnd, int cell, KilnerColor* background, int* margin) = 0;
    virtual int KilnerGetCellBorderWidths(KilnerWnd wnd, int cell, int* left, int* right, int* top,
                                          int* bottom) = 0;
    // 0x010101 is the automatic colour.
    virtual int KilnerGetCellBorderColors(KilnerWnd wnd, int cell, KilnerColor* left, KilnerColor* right,
                                          KilnerColor* top, KilnerColor* bottom) = 0;
    // The width as declared (negative: percent).
    virtual int KilnerGetCellWidthSpec(KilnerWnd wnd, int reserved, int cell, int* width) = 0;
    virtual int KilnerGetCellProperty(KilnerWnd wnd, int code, int cell) = 0;
    // Pixels per inch of the editor's screen.
    virtual int KilnerGetResolution(KilnerWnd wnd, int* x, int* y, int reserved) = 0;
    // Forms: field controls as objects of the text, their keys and state,
    // and the script control that runs their handlers.
    // A child control of class "Edit", "Button", "ComboBox" or "ListBox"
    // with its style, size in twips and control id, shown as an object of
    // the text; answers the object's id, 0 when refused.
    virtual int KilnerInsertControl(KilnerWnd wnd, const char* className, int style, int width, int height,
                                    int visible, int controlId, int reserved) = 0;
    // Places an object's character at a position (line * 65536 + column).
    virtual int KilnerInsertObject(KilnerWnd wnd, int object, int position) = 0;
    // The position (line * 65536 + column) of a control's object character, -1 when not found.
    virtual int KilnerFindControlPos(KilnerWnd wnd, int controlId) = 0;
    // A position's point in window coordinates.
    virtual int KilnerPositionToPoint(KilnerWnd wnd, int mode, int position, int reserved, int* x,
                                      int* y) = 0;
    virtual int KilnerSetCaretPos(KilnerWnd wnd, int position, int reserved, int scroll) = 0;
    virtual int KilnerRedisplay(KilnerWnd wnd, int all) = 0;
    // The object of a control id, -1 for none.
    virtual int KilnerFindControlObject(KilnerWnd wnd, int controlId) = 0;
    // An embedded control's name (TeskNameSize bytes), type (2 text, 3 check
    // box, 4 drop-down list) and state; 0 for an unknown object.
    virtual int KilnerGetControlInfo(KilnerWnd wnd, int object, char* name, int* type, int* state) = 0;
    // A drop-down control's items, each followed by "|", into text (size
    // bytes); answers the selected index.
    virtual int KilnerGetControlItems(KilnerWnd wnd, int object, char* text, int size) = 0;
    // From (line, column) on, the start of the next run of characters whose
    // font has a bit of `kind` (128: object characters, pictures and
    // controls), and that run's length on its line; 0 when there is none.
    virtual int KilnerFindStyledText(KilnerWnd wnd, int kind, int* line, int* column, int* length) = 0;
    // The control id behind an object's font id, negative for none.
    virtual int KilnerGetFontControl(KilnerWnd wnd, int font) = 0;
    // A control window's id, its parent, the window that has the keyboard,
    // and whether a key (16 Shift) is held.
    virtual int GetDlgCtrlID(KilnerWnd control) = 0;
    virtual KilnerWnd GetParent(KilnerWnd control) = 0;
    virtual KilnerWnd GetFocus() = 0;
    virtual int GetKeyState(int key) = 0;
    // Replaces a control's window procedure; answers the one it had (null:
    // the control's own handling, which CallWindowProc reaches).
    virtual KilnerCallbackProc SetWindowProc(KilnerWnd control, KilnerCallbackProc proc) = 0;
    virtual std::intptr_t CallWindowProc(KilnerCallbackProc proc, KilnerWnd wnd, unsigned message,
                                         std::uintptr_t wparam, std::intptr_t lparam) = 0;
    // Posts a message whose lparam is text: the queued message keeps its
    // own copy of the text until it is delivered.
    virtual int PostMessageText(KilnerWnd wnd, unsigned message, std::uintptr_t wparam, const char* text) = 0;
    // The script control: made by name, its properties as text, its
    // automation object, and calls on that object or on objects it answers.
    // kind 0 calls a method with one text argument, 2 reads a property.
    // Result types: 2 integer, 3 text, 9 object (in the integer), 11 Boolean.
    virtual int KilnerCreateControl(KilnerWnd wnd, const char* name, int reserved) = 0;
    virtual int KilnerControlProperty(KilnerWnd wnd, int control, const char* name, int set, char* value,
                                      int size) = 0;
    virtual void* KilnerGetControlObject(KilnerWnd wnd, int control, int reserved) = 0;
    virtual int KilnerObjectCall(KilnerWnd wnd, void* object, const char* name, int kind,
                                 const char* argument, int* resultType, std::intptr_t* integer, char* text,
                                 int size) = 0;
    virtual int KilnerReleaseScriptObject(KilnerWnd wnd, void* object) = 0;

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
    // The table nesting level of a line: 0 outside tables, 1 in a table, 2 in
    // a table inside a cell, ...
    virtual int KilnerGetTableLevel(KilnerWnd wnd, int line) = 0;
    // The character that alone on a line opens a page header (11) or footer (12).
    virtual int KilnerGetSpecialChar(KilnerWnd wnd, int reserved, int item) = 0;
    // The editor list of a line's paragraph: bullet flag (nonzero: bullets),
    // 0-based level, override id (0: none) and list flags. 0 when the line is
    // in no list.
    virtual int KilnerGetParaList(KilnerWnd wnd, int line, int* bullet, int* level, int* overrideId,
                                  int* listFlags) = 0;
    // The list definition of an override and the levels it overrides (each
    // out pointer may be null).
    virtual int KilnerGetOverrideList(KilnerWnd wnd, int overrideId, int* listId, int* overriddenLevels) = 0;
    // The column count and widths (twips, at most `capacity`) of a row's
    // table; 0 for an unknown row.
    virtual int KilnerGetTableColumns(KilnerWnd wnd, int rowId, int* count, int* widths, int capacity) = 0;
    // A font's object type (14: a field holding a hyperlink; 6 and 15:
    // characters not written), field text (UTF-16 into size units with the
    // terminator) and HTML size (0 none).
    virtual int KilnerGetFontObjectType(KilnerWnd wnd, int font) = 0;
    virtual int KilnerGetFieldTextW(KilnerWnd wnd, int font, std::uint16_t* buffer, int size) = 0;
    virtual int KilnerGetFontHtmlSize(KilnerWnd wnd, int font) = 0;
    // From the start of a run KilnerFindStyledText found, its end (the column
    // after its last character, possibly on a later line); 0 when none.
    virtual int KilnerFindStyleEnd(KilnerWnd wnd, int style, int* line, int* column) = 0;
    // The page background picture (0 or less: none).
    virtual int KilnerGetBkPictureId(KilnerWnd wnd) = 0;
    // The indent of the page's text in twips, 0 for none.
    virtual int KilnerGetPageIndent(KilnerWnd wnd) = 0;
    // The format of the next KilnerSaveFile (3: the editor's rich text);
    // saving to a file and reading a rich-text file: nonzero on success.
    virtual int KilnerSetOutputFormat(KilnerWnd wnd, int format) = 0;
    virtual int KilnerSaveFile(KilnerWnd wnd, const char* fileName) = 0;
    virtual int KilnerReadRtfFile(KilnerWnd wnd, const char* fileName) = 0;
    // Closes the window (ask 1: the editor may ask first); nonzero when closed.
    virtual int KilnerCloseWindow(KilnerWnd wnd, int ask) = 0;
    // A text item of the editor (238: the library's last message).
    virtual int KilnerSetTextItem(KilnerWnd wnd, int item, const char* text) = 0;

    // Editing commands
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
    // The number of levels of a list.
    virtual int KilnerGetListInfo(KilnerWnd wnd, int listId, int* levels) = 0;
    // A level (0-8) of a list definition (definition 1) or of an override
    // (0): its numbering code (23 bullet) and level text (buffer of 32 bytes or null).
    virtual int KilnerGetListLevel(KilnerWnd wnd, int definition, int id, int level, int* style,
                                   char* text) = 0;
    // The list reference of a paragraph at level 0-8 of an override.
    virtual int KilnerGetListLevelRef(KilnerWnd wnd, int overrideId, int level) = 0;
    // The fonts of characters are about to be rewritten (for undo).
    virtual int KilnerBeginCharEdit(KilnerWnd wnd) = 0;
    // The font of text typed next at the caret.
    virtual int KilnerGetCaretFont(KilnerWnd wnd) = 0;
    virtual int KilnerSetCaretFont(KilnerWnd wnd, int font) = 0;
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
    virtual int KilnerSetMapArea(KilnerWnd wnd, int map, int area, const char* alt, const char* href,
                                 const char* target) = 0;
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

    // Table columns: the columns a page declared for the table of a cell
    // (its col elements), `count` widths in twips, a percentage as minus
    // the percentage; the writer asks for them back with
    // KilnerGetTableColumns. 0 for an unknown cell.
    virtual int KilnerSetTableColumns(KilnerWnd wnd, int cell, int count, const int* widths) = 0;

    // Window style and embedded objects
    // Sets (on 1) or clears (0) the window's clip-children style, which keeps
    // its child windows (frames, controls) out of its own painting, and has
    // the window take its frame anew. 1; 0 for a window that is not an editor.
    virtual int SetClipChildren(KilnerWnd wnd, int on) = 0;
    // Makes an embedded object of a class (its id in braces) shown at
    // width × height pixels (0 or less: the editor's own size). Its id, which
    // its object character 24 carries as its font id like a picture's; 0
    // when refused.
    virtual int KilnerCreateObject(KilnerWnd wnd, const char* classId, int width, int height) = 0;
    // Adds a property to an embedded object, as KilnerGetControlProperty
    // answers it: type 1 boolean and 2 integer (value), 3 text (text). 1; 0
    // for an unknown object or type.
    virtual int KilnerAddControlProperty(KilnerWnd wnd, int object, int type, const char* name, int value,
                                         const char* text) = 0;
};
