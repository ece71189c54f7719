#pragma once

#include "IKilnerEditor.h"
#include "TeskTableWriteState.h"
#include "TeskTables.h"

class TeskStyleRuleIndex;
class TeskTagIndex;

struct HtmlData;

// The per-window record of the library. The editor control attaches it to
// its window as a zero-filled block (KilnerAllocUserData), so every member is
// plain data that starts valid at zero; the library never constructs it.
//
// Texts are zero-terminated 8-bit strings in fixed buffers.
constexpr int TeskNameSize = 300;
constexpr int TeskLongTextSize = 2001;
// A file name of 300 characters and its terminator.
constexpr int TeskFileNameSize = 301;
// The table nesting levels the writer keeps state for.
constexpr int TeskWriteTableLevels = 16;

struct TeskStyleFont
{
    int created;
    int fontId;
    char typeface[32];
    int points;
    int style;
    KilnerColor text;
    KilnerColor background;
};

enum TeskFrameKind
{
    TeskFrameSet = 1,
    TeskFrameWindow = 2
};

// A node of a window's frameset: a frameset with children, or a frame window.
struct TeskFrameNode
{
    int kind;
    int left;
    int top;
    int width;
    int height;
    KilnerWnd wnd;
    TeskFrameNode* children;
    // Children read so far (frames and nested framesets).
    int childCount;
    // Name, source and target of a frame (null: absent).
    char* texts[3];

    // Framesets and frame windows
    // Child slotCount allocated; a rows or cols list declares them in advance.
    int slotCount;
    TeskFrameNode* parent;
    // The number given for this child in its parent's rows or cols list.
    int size;
    // 0x1 borders, 0x2 rows, 0x4 columns, 0x8 star size, 0x10 percentage
    // size, 0x20 noresize, 0x40 no scrolling.
    int flags;
};

// The values the editing commands and their dialogs exchange: presets
// before a dialog runs, results after OK.
struct TeskDialogExchange
{
    int param1;
    int param2;
    int param3;
    int param4;
    KilnerColor color;
    char text1[TeskLongTextSize];
    char text2[TeskLongTextSize];
    char text3[TeskLongTextSize];
    char text4[TeskLongTextSize];
    char text5[TeskLongTextSize];
};

struct TeskContext
{
    TeskStyleFont styleFonts[TeskTables::StyleCount];
    void* styleRules;
    int styleRuleCount;
    KilnerWnd notifyWnd;
    KilnerWnd editorWnd;
    KilnerWnd activeWnd;
    int lastErrorCode;
    char lastMessage[TeskLongTextSize];
    unsigned char paraChar;
    int defaultSpaceAfter;
    int defaultSpaceBefore;
    int fixedCharWidth;
    int fixedCharHeight;
    int dpiX;
    int dpiY;
    KilnerColor defaultBkColor;
    KilnerColor bkColor;
    KilnerColor textColor;
    KilnerColor linkColor;
    int linkStyle;
    char baseUrl[TeskLongTextSize];
    void* forms;
    void* fields;
    int formCount;
    int fieldCount;
    int nextControlId;
    int currentField;
    int formCapacity;
    int fieldCapacity;
    TeskFrameNode frameSet;
    // Frame windows open under this window at any depth (kept on the root).
    int frameWindows;
    char target[TeskLongTextSize];
    char frameName[TeskLongTextSize];
    char defaultTarget[TeskLongTextSize];
    KilnerWnd topWnd;
    KilnerWnd parentWnd;
    KilnerWnd lastNotifyWnd;
    int noRedirect;
    int scriptPassCount;
    void* userTags;
    int userTagCount;
    int userTagCapacity;
    // Where the records of userTags are (owned; made with the first record).
    TeskTagIndex* userTagIndex;
    void* scriptObject;
    char* scriptText;
    int scriptTextLength;
    char windowScriptName[TeskNameSize];
    char parentScriptName[TeskNameSize];
    char windowId[TeskNameSize];
    int scriptAllowed;
    KilnerCallbackProc hostCallback;
    char fileName[TeskFileNameSize];
    char bkPictureFile[TeskNameSize];
    char docTitle[TeskNameSize];
    int htmlDoc;
    int baseFontSize;
    int bkColorSet;
    int oneShot;
    int viewMode;
    int flags;
    int flags2;
    int usfList;
    char charsetName[100];
    int charSet;
    TeskContext* root;
    char pictFileBase[TeskNameSize];
    char downloadDir[TeskNameSize];
    char linkData[TeskLongTextSize];

    // State of a read and of a write, and the dialog exchange area: owned by
    // the reader, the writer and the dialogs; zero until they use them.
    // Bit 0x1: a read from memory keeps fileName (the reformat command).
    int readState;
    void* writeState;
    unsigned char* charMap; // 256 bytes: the translation of each input byte while charMapOn is set
    int charMapOn;
    char* styleText;
    int styleTextLength;
    // An li is open at list level 0-9.
    int liOpen[10];
    // The open paragraph was written as a div (1) or a p (0).
    int paraIsDiv;
    // What the character formatting writer has open: a font element, a
    // style span, a direction span (1 ltr, 2 rtl) and style elements (bits).
    int fontOpen;
    int spanOpen;
    int dirSpan;
    int openStyleBits;
    int dialogExchange[64];

    // The path separator last chosen for this window.
    char pathSeparator[2];

    // The read in progress (null between reads), and what a read leaves for
    // its end: the document colours asked for by the body element.
    HtmlData* currentRead;
    KilnerColor pendingBkColor;
    int textColorSet;
    // The context was made for one read into a window without one.
    int tempContext;

    // Tables written, per nesting level: a td or th is open, a tr is open,
    // the open cell is a th.
    int cellOpen[TeskTableWriteState::Levels];
    int rowOpen[TeskTableWriteState::Levels];
    int cellIsHeader[TeskTableWriteState::Levels];
    // Forms and their scripts: the script engine's Error object (null when
    // unavailable).
    void* scriptError;
    // Style sheets: records the rule table (styleRules, StyleRule records)
    // has room for; it holds one spare record beyond them. styleRuleKeys
    // holds a StyleRuleKey per record, grown with the table.
    int styleRuleCapacity;
    void* styleRuleKeys;
    // The rules by the element and class they name (owned; made with the first rule).
    TeskStyleRuleIndex* styleRuleIndex;
    // Writing: a p or div paragraph element is open.
    int paraOpen;
    // Editing commands and their dialogs.
    TeskDialogExchange dialog;
    // Picture files named by a write since the last RTF conversion.
    int pictFileCount;
};

// Sizes of the form and field records of the form tables (TeskFormTables.h);
// a multiple of 8, so that every record's pointers stay aligned.
constexpr int TeskFormRecordSize = 120;
constexpr int TeskFieldRecordSize = 128;
