/*
 * Works on paragraph formats that lines refer to by id: a line holds a paraId, and the window's
 * format table holds the values. Calls that make or vary a format return an id and leave the lines
 * as they are; KilnerSetParaId is the call that takes a range of lines and an id. Line queries go
 * the other way, from line to paraId to format, and combine it with the window's line facts. Lists
 * are built in the window's list table. Each interface call is recorded once, before the window is
 * looked up, so calls on unknown windows are recorded as well.
 */
#include "ZKilnerModelParagraphs.h"

#include "ZKilnerModelWindow.h"
#include "ZKilnerWriteQueries.h"

ZKilnerModelParagraphs::ZKilnerModelParagraphs(ZKilnerModelCore& core, ZKilnerWriteQueries& writing)
    : m_core(core), m_writing(writing)
{
}

// Shared by the four KilnerParaId... calls: looks up the base format, lets `change` edit a copy
// and asks the table for the id of the result. An unknown window and an unknown id both end in -1,
// and `change` is not run then.
template <typename Change> int ZKilnerModelParagraphs::DerivedFormat(KilnerWnd wnd, int paraId, Change change)
{
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    const ZKilnerParaTable::Format* base = w ? w->formats.At(paraId) : nullptr;
    if (!base)
        return -1;
    // A copy is needed because other lines may use the same id; editing the table's entry would
    // change their format too.
    ZKilnerParaTable::Format format = *base;
    change(format);
    // An equal format already in the table is reused, so repeating the same change need not grow
    // the table.
    return w->formats.FindOrAdd(format);
}

int ZKilnerModelParagraphs::KilnerSetParaSpacing(KilnerWnd wnd, int before, int after, int line, int extra)
{
    m_core.Record("KilnerSetParaSpacing", wnd, {before, after, line, extra});
    // The spacing values are recorded only; no format or line takes them up.
    return m_core.FindEditor(wnd) ? 1 : 0;
}

int ZKilnerModelParagraphs::KilnerCreateParaId(KilnerWnd wnd, int index, int create,
                                               const KilnerParaAttributes& a, int listRef,
                                               KilnerColor background)
{
    m_core.Record("KilnerCreateParaId", wnd,
                  {index, create, a.leftIndent, a.rightIndent, a.firstIndent, a.tabId, a.borderId,
                   a.paraFlags, a.shading, a.paraFlags2, a.spaceBefore, a.spaceAfter, a.lineSpacing,
                   a.paraOptions, listRef, background});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // -1 is the only index accepted: the table picks the id, and an existing entry can't be
    // overwritten by number.
    if (!w || index != -1)
        return -1;
    ZKilnerParaTable::Format format;
    format.attributes = a;
    format.listRef = listRef;
    format.background = background;
    // With `create` zero the table is only searched and stays unchanged.
    return create ? w->formats.FindOrAdd(format) : w->formats.Find(format);
}

int ZKilnerModelParagraphs::KilnerGetLineParam(KilnerWnd wnd, int line, int item)
{
    m_core.Record("KilnerGetLineParam", wnd, {line, item});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // The range check must come before the lambda below is used, as that indexes the lines
    // directly.
    if (!w || line < 0 || line >= w->lines.size())
        return 0;
    const auto endsParagraph = [w](int l) { return w->lines[l].text.endsWith(char(KilnerParaEnd)); };
    ZKilnerLineFacts::LinePlace place;
    place.firstOfParagraph = line == 0 || endsParagraph(line - 1);
    place.endsParagraph = endsParagraph(line);
    place.lastOfDocument = line == w->lines.size() - 1;
    int given = 0;
    // A line without characters has nothing to write, nor has the line that
    // only anchors a text frame (the frame's division holds its text).
    if (item == 14 && !w->facts.LineParam(line, item, &given)) {
        const ZKilnerLine& l = w->lines[line];
        // For an object character the font slot carries the object's number, which is how a
        // frame's anchor is told from another object. The length is tested before the characters
        // are indexed. The object alone or followed by the paragraph end counts; the object
        // followed by a letter does not.
        const bool anchorOnly =
            (l.text.size() == 1 || (l.text.size() == 2 && l.text[1] == char(KilnerParaEnd))) &&
            l.text[0] == char(KilnerObject) && ZKilnerTextFrames::IsFrameObject(l.fonts[0]);
        if (l.text.isEmpty() || anchorOnly)
            return 0;
    }
    // Item 7 is the text frame that holds the line (9999: none).
    if (item == 7 && !w->facts.LineParam(line, item, &given)) {
        // Answered as the frame's drawn object, which the object queries know.
        const int frame = w->lines[line].frameId;
        // A frame id without a drawn object in the map is answered as the id itself. Ids of 0 or
        // below mean that the line is in no frame.
        return frame > 0 ? w->frameObjects.value(frame, frame) : ZKilnerLineFacts::NotSet;
    }
    // The format is dereferenced without a test, so every line's paraId must name an entry of the
    // format table. Code that sets a paraId has to keep to this.
    return w->facts.LineParamAnswer(line, item, place, *w->formats.At(w->lines[line].paraId));
}

int ZKilnerModelParagraphs::KilnerGetParaAttr(KilnerWnd wnd, int line, int, int item)
{
    m_core.Record("KilnerGetParaAttr", wnd, {line, item});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w)
        return ZKilnerLineFacts::AttrNotSet;
    const ZKilnerParaTable::Format* format = nullptr;
    // A negative line names a format directly: -12 asks about format 12. Format 0 can't be reached
    // this way, since 0 is the first line. A line past the end leaves `format` null, and
    // ParaAttrAnswer is called with that.
    if (line < 0)
        format = w->formats.At(-line);
    else if (line < w->lines.size())
        format = w->formats.At(w->lines[line].paraId);
    return w->facts.ParaAttrAnswer(line, item, format);
}

int ZKilnerModelParagraphs::KilnerGetParaNumbering(KilnerWnd wnd, int, int line, int, int* start, int,
                                                   int* style, int)
{
    m_core.Record("KilnerGetParaNumbering", wnd, {line});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return 0;
    const int listRef = w->formats.At(w->lines[line].paraId)->listRef;
    int first = 1;
    int kind = 0;
    // A listRef of 0 means the paragraph is in no list. The numbering is read into locals, so the
    // caller's variables are written only when the answer is 1, and either pointer may be null.
    if (listRef == 0 || !w->facts.ListNumbering(listRef, &first, &kind))
        return 0;
    if (start)
        *start = first;
    if (style)
        *style = kind;
    return 1;
}

int ZKilnerModelParagraphs::KilnerGetParaSpaceAfter(KilnerWnd wnd, int line)
{
    m_core.Record("KilnerGetParaSpaceAfter", wnd, {line});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    if (!w || line < 0 || line >= w->lines.size())
        return 0;
    // A line outside the document also gives 0, so the result alone doesn't tell it from a
    // paragraph with no space after it.
    return w->formats.At(w->lines[line].paraId)->attributes.spaceAfter;
}

int ZKilnerModelParagraphs::KilnerIsParaBidi(KilnerWnd wnd, int line)
{
    m_core.Record("KilnerIsParaBidi", wnd, {line});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w && w->facts.IsBidi(line) ? 1 : 0;
}

int ZKilnerModelParagraphs::KilnerGetParaAuxData(KilnerWnd wnd, int auxId)
{
    m_core.Record("KilnerGetParaAuxData", wnd, {auxId});
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->facts.AuxData(auxId) : 0;
}

int ZKilnerModelParagraphs::KilnerFindList(KilnerWnd wnd, const char* name)
{
    m_core.Record("KilnerFindList", wnd, {}, QByteArray(name ? name : ""));
    const ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // A null name is recorded as empty text but not searched for; the answer is 0.
    return w && name ? w->lists.Find(name) : 0;
}

int ZKilnerModelParagraphs::KilnerCreateList(KilnerWnd wnd, int kind, int reserved, int reserved2,
                                             const char* name, int simple, int reserved3)
{
    m_core.Record("KilnerCreateList", wnd, {kind, reserved, reserved2, simple, reserved3},
                  QByteArray(name ? name : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Only the name reaches the list table; the kind, `simple` and the reserved values are kept in
    // the record.
    return w && name ? w->lists.Create(name) : 0;
}

int ZKilnerModelParagraphs::KilnerCreateListOverride(KilnerWnd wnd, int kind, int reserved, int reserved2,
                                                     int listId, int reserved3, int reserved4)
{
    m_core.Record("KilnerCreateListOverride", wnd, {kind, reserved, reserved2, listId, reserved3, reserved4});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->lists.CreateOverride(listId) : 0;
}

int ZKilnerModelParagraphs::KilnerSetListLevel(KilnerWnd wnd, int kind, int listId, int level, int start,
                                               int numbering, int reserved, const char* text, int reserved2,
                                               int reserved3)
{
    m_core.Record("KilnerSetListLevel", wnd,
                  {kind, listId, level, start, numbering, reserved, reserved2, reserved3},
                  QByteArray(text ? text : ""));
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // Start, numbering and text are handed over together as one level, with a null text stored as
    // empty. The kind and reserved values are only recorded.
    return w && w->lists.SetLevel(listId, level, {start, numbering, QByteArray(text ? text : "")}) ? 1 : 0;
}

int ZKilnerModelParagraphs::KilnerGetListRefWithStyle(KilnerWnd wnd, int overrideId, int level, int style)
{
    m_core.Record("KilnerGetListRefWithStyle", wnd, {overrideId, level, style});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? w->lists.Reference(overrideId, level, style) : 0;
}

int ZKilnerModelParagraphs::KilnerParaIdWithDirection(KilnerWnd wnd, int paraId, int direction)
{
    m_core.Record("KilnerParaIdWithDirection", wnd, {paraId, direction});
    return DerivedFormat(wnd, paraId, [&](ZKilnerParaTable::Format& f) { f.direction = direction; });
}

int ZKilnerModelParagraphs::KilnerParaIdWithBlockSize(KilnerWnd wnd, int paraId, int blockValue,
                                                      int blockHeight)
{
    m_core.Record("KilnerParaIdWithBlockSize", wnd, {paraId, blockValue, blockHeight});
    // Both block values change in one step; setting them one after the other could leave a
    // half-changed format in the table.
    return DerivedFormat(wnd, paraId, [&](ZKilnerParaTable::Format& f) {
        f.blockValue = blockValue;
        f.blockHeight = blockHeight;
    });
}

int ZKilnerModelParagraphs::KilnerParaIdWithRule(KilnerWnd wnd, int paraId, KilnerColor color, int height)
{
    m_core.Record("KilnerParaIdWithRule", wnd, {paraId, qint64(color), height});
    return DerivedFormat(wnd, paraId, [&](ZKilnerParaTable::Format& f) {
        f.ruleColor = color;
        f.ruleHeight = height;
    });
}

int ZKilnerModelParagraphs::KilnerParaIdInBlockBox(KilnerWnd wnd, int paraId, int blockBox)
{
    m_core.Record("KilnerParaIdInBlockBox", wnd, {paraId, blockBox});
    // No line moves into the box by this call; it only yields the id of a format that names the
    // box.
    return DerivedFormat(wnd, paraId, [&](ZKilnerParaTable::Format& f) { f.blockBox = blockBox; });
}

int ZKilnerModelParagraphs::KilnerGetParaList(KilnerWnd wnd, int line, int* bullet, int* level,
                                              int* overrideId, int* listFlags)
{
    m_core.Record("KilnerGetParaList", wnd, {line});
    // The one operation here answered by the write queries, which also get to deal with an unknown
    // window.
    return m_writing.GetParaList(wnd, line, bullet, level, overrideId, listFlags);
}

int ZKilnerModelParagraphs::KilnerGetOverrideList(KilnerWnd wnd, int overrideId, int* listId,
                                                  int* overriddenLevels)
{
    m_core.Record("KilnerGetOverrideList", wnd, {overrideId});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // The editing operations are built anew over the window for each call. For an unknown window 0
    // is returned and the caller's variables keep their values; the same holds for the queries
    // below that fill in results.
    return w ? ZKilnerModelCore::Ops(*w).GetOverrideList(overrideId, listId, overriddenLevels) : 0;
}

int ZKilnerModelParagraphs::KilnerGetParaAttribs(KilnerWnd wnd, int line, KilnerParaAttributes* attributes)
{
    m_core.Record("KilnerGetParaAttribs", wnd, {line});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).GetParaAttribs(line, attributes) : 0;
}

int ZKilnerModelParagraphs::KilnerCreateParaIdPlain(KilnerWnd wnd, int index, int create,
                                                    const KilnerParaAttributes& a)
{
    // Uses list reference 0, which means no list, and background 0xFFFFFF. KilnerCreateParaId does
    // the recording, under its own name; a record here as well would count the call twice.
    return KilnerCreateParaId(wnd, index, create, a, 0, 0xFFFFFF);
}

int ZKilnerModelParagraphs::KilnerSetParaId(KilnerWnd wnd, int firstLine, int lastLine, int paraId)
{
    m_core.Record("KilnerSetParaId", wnd, {firstLine, lastLine, paraId});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    // This is where an id from the create or KilnerParaId... calls is put to use on existing
    // lines.
    return w ? ZKilnerModelCore::Ops(*w).SetParaId(firstLine, lastLine, paraId) : 0;
}

int ZKilnerModelParagraphs::KilnerSetParaFlags(KilnerWnd wnd, int firstLine, int lastLine, int flags)
{
    m_core.Record("KilnerSetParaFlags", wnd, {firstLine, lastLine, flags});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).SetParaFlags(firstLine, lastLine, flags) : 0;
}

int ZKilnerModelParagraphs::KilnerGetListInfo(KilnerWnd wnd, int listId, int* levels)
{
    m_core.Record("KilnerGetListInfo", wnd, {listId});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).GetListInfo(listId, levels) : 0;
}

int ZKilnerModelParagraphs::KilnerGetListLevel(KilnerWnd wnd, int definition, int id, int level, int* style,
                                               char* text)
{
    m_core.Record("KilnerGetListLevel", wnd, {definition, id, level});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).GetListLevel(definition, id, level, style, text) : 0;
}

int ZKilnerModelParagraphs::KilnerGetListLevelRef(KilnerWnd wnd, int overrideId, int level)
{
    m_core.Record("KilnerGetListLevelRef", wnd, {overrideId, level});
    ZKilnerModelCore::Window* w = m_core.FindEditor(wnd);
    return w ? ZKilnerModelCore::Ops(*w).GetListLevelRef(overrideId, level) : 0;
}
