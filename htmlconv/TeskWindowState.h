#pragma once

#include "IKilnerEditor.h"

struct TeskContext;

// A record of a window's tag data: user tags (type 5), meta elements
// (type 3) and what later readers keep. Type 0 is a free record.
struct TeskTagRecord
{
    int type;
    int id;
    int value1;
    int value2;
    char* text1;
    char* text2;
};

// The state a window's context keeps beside the editor's own: option bits,
// targets and frame names, tag data, the named-anchor search and emptying a
// window. The exports in tesk.h are thin wrappers over these.
class TeskWindowState
{
public:
    static constexpr int UserTagType = 5;
    static constexpr int TagGrowth = 50;

    // The root's target (null: empty).
    static int SetTarget(TeskContext* context, const char* name);
    // Moves the caret to the anchor of that name: 1 when found.
    static int PositionName(TeskContext* context, const char* name);
    // The document is modified: for the top window of a frameset, any frame's
    // at any depth; else the window's own (0 when the editor cannot say).
    static int Modified(KilnerWnd wnd);
    // Read-only or editable: for the top window of a frameset every frame at
    // any depth, the top window itself staying read-only; else the window.
    static int SetReadOnly(KilnerWnd wnd, int readOnly);
    // Empties the window; 0 when the empty text could not be made.
    static int ClearWindow(TeskContext* context);

    // Tag records: the index of a new record, -1 when none could be made.
    static int AddTagRecord(TeskContext* context, int type, int id, const char* text);
    static void ClearTagRecord(TeskContext* context, int index);
    static void FreeTagRecords(TeskContext* context);
    static TeskTagRecord* TagRecord(TeskContext* context, int index);
    // Sets (or with an empty text removes) the user tag `id`; 0 when it could not be stored.
    static int SetUserTag(TeskContext* context, int id, const char* text);
    // The index of the first record at or after `start` of that type and id, or -1.
    static int FindTagRecord(TeskContext* context, int type, int id, int start);
};
