#pragma once

#include "HtmlWriteState.h"

struct TeskContext;

// The element writers the paragraph and character walks call for tables,
// text frames, forms, form controls and embedded objects. Each answers 1, or
// 0 when a write failed (the sink has reported it). What they write here is
// the plain form: a table is a table of rows of td cells, a text frame a
// div, a form a form element; form controls and objects write nothing. The
// table, picture and form writers take these places.
class TeskWriterHooks
{
public:
    // Opens the table whose first cell is cellId at nesting level `level`
    // (0-based). centred: set when a center element was opened around it.
    static int TableOpen(TeskContext* context, HtmlWriteState& state, int cellId, int* centred, int level);
    // Opens the tables, rows and cells enclosing a line nested from
    // previousLevel down to level (both 1-based table levels).
    static int NestedTables(TeskContext* context, HtmlWriteState& state, int line, int previousLevel,
                            int level, int* centred);
    // Opens a cell of the row at `level` (0-based). containerOpen: set when
    // the cell's element holds the paragraph's text itself. cellAlign: the
    // alignment bits the cell took from the paragraph.
    static int CellOpen(TeskContext* context, HtmlWriteState& state, int line, int cellId,
                        const char* lineRecord, int paraFlags, int* containerOpen, int level, bool plain,
                        int* cellAlign);
    static int CellClose(TeskContext* context, HtmlWriteState& state, int level);
    static int TableClose(TeskContext* context, HtmlWriteState& state, int level);
    // A text frame starts at the line; the walk ends it with "</div>".
    static int TextFrameStart(TeskContext* context, HtmlWriteState& state, int line, int frameId);
    // A form starts at the line; the walk ends it with "</form>".
    static int FormStart(TeskContext* context, HtmlWriteState& state, int line, int endLine, int* currentForm,
                         int paraId);
    // A form field: mode 0 where its character stands, 1 the hidden fields
    // written at the form's end. wrote: set when anything was written.
    static int FormField(TeskContext* context, HtmlWriteState& state, int index, int mode, int* wrote);
    // An embedded object (picture, map, object, rule) whose character has
    // font id fontId. stop: set when the rest of the line is not to be
    // written; wrote: set when anything was written.
    static int Object(TeskContext* context, HtmlWriteState& state, int fontId, const char* lineRecord,
                      int* stop, int* wrote);
    // The window's frameset in place of a body (each frame's document into
    // its own file): 1 when written, 0 when the window has none, -1 when a
    // write failed.
    static int Frameset(TeskContext* context, HtmlWriteState& state);
};
