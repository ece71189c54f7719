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
