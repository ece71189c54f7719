#pragma once

#include "KilnerEditorTypes.h"

// The part of the editor control (IKilnerEditor) that covers paragraph
// formats and lists: making and deriving formats, a line's paragraph
// attributes, list definitions, overrides and levels.
class IKilnerParagraphs
{
public:
    virtual ~IKilnerParagraphs() = default;

    virtual int KilnerSetParaSpacing(KilnerWnd wnd, int before, int after, int line, int extra) = 0;
    // Index -1 and create 1: the id of a paragraph format with these values,
    // an existing one when there is one.
    virtual int KilnerCreateParaId(KilnerWnd wnd, int index, int create,
                                   const KilnerParaAttributes& attributes, int listRef,
                                   KilnerColor background) = 0;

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
    // A rule paragraph's auxiliary word: width in the low 16 bits (signed;
    // above 0 percent, below 0 pixels), alignment in the high 16 bits.
    virtual int KilnerGetParaAuxData(KilnerWnd wnd, int auxId) = 0;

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
    // A paragraph format like `paraId` with one more property: its
    // direction, its block value and height, its rule colour and height, the
    // block box it lies in. Answer the format's id (-1 for an unknown one).
    virtual int KilnerParaIdWithDirection(KilnerWnd wnd, int paraId, int direction) = 0;
    virtual int KilnerParaIdWithBlockSize(KilnerWnd wnd, int paraId, int blockValue, int blockHeight) = 0;
    virtual int KilnerParaIdWithRule(KilnerWnd wnd, int paraId, KilnerColor color, int height) = 0;
    virtual int KilnerParaIdInBlockBox(KilnerWnd wnd, int paraId, int blockBox) = 0;
    // The editor list of a line's paragraph: bullet flag (nonzero: bullets),
    // 0-based level, override id (0: none) and list flags. 0 when the line is
    // in no list.
    virtual int KilnerGetParaList(KilnerWnd wnd, int line, int* bullet, int* level, int* overrideId,
                                  int* listFlags) = 0;
    // The list definition of an override and the levels it overrides (each
    // out pointer may be null).
    virtual int KilnerGetOverrideList(KilnerWnd wnd, int overrideId, int* listId, int* overriddenLevels) = 0;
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
};
