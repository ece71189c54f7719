#pragma once

#include "HtmlWriteState.h"

struct TeskContext;

// List elements out: the paragraph walk decides per line the list type
// (1 ol, 2 ul, 3 menu, 4 dir, 5 dl) and 0-based level a line belongs to and
// whether it starts an item; these writers turn that into list and item
// elements. The tag table holds, per level, the element name of the open
// list. Each answers 1, or 0 when a write failed.
class TeskListWriter
{
public:
    static constexpr int NotSet = 9999;
    // The indent recorded for a list that opened without an item of its own.
    static constexpr int NoItemIndent = 99999;

    // Opens the lists from the previous level up to `level`, or a new list
    // at the same level when the type, list id or override changed. opened:
    // set when anything was opened. lineRecord: the editor state record of
    // the line, its line number in the caret-line field.
    static int OpenLists(TeskContext* context, HtmlWriteState& state, int previousType, int type,
                         int previousLevel, int level, const char** tags, int* opened, int line,
                         int previousListId, int listId, int previousOverride, int override,
                         const char* lineRecord);
    // Closes the lists down to `level`, and the list at that level when it
    // changed.
    static int CloseLists(TeskContext* context, HtmlWriteState& state, int previousType, int type,
                          int previousLevel, int level, const char** tags, int previousListId, int listId,
                          int previousOverride, int override);
    // The start tag of an li with its indentation and its bullet's font.
    static int WriteListItem(TeskContext* context, HtmlWriteState& state, int line, int level,
                             const char* lineRecord);
    // Closes the li open at `level` and what was opened inside it.
    static int CloseListItem(TeskContext* context, HtmlWriteState& state, int level);

    // The element of a list type, or null for none.
    static const char* ListElement(int type);
};
