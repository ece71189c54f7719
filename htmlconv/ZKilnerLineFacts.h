#pragma once

#include "ZKilnerParaTable.h"

#include <QHash>
#include <QPair>

// The facts of an editor document's lines and paragraphs that its text and
// paragraph formats do not hold: list membership of lines (item number,
// bullet font and character, override and level), direction and other line
// parameters, paragraph attributes given per line or per format, the
// numbering of lists, rule paragraphs' auxiliary words, drawing objects, and
// the line record's extra words. Values are what a host or a test put in;
// everything not put in answers its "not set" value.
class ZKilnerLineFacts
{
public:
    static constexpr int NotSet = 9999;
    static constexpr int AttrNotSet = -999999;

    enum class Extra
    {
        PValue1,
        PValue2,
        RuleThickness,
        ObjectId,
        AuxId,
    };

    struct DrawingObject
    {
        int width = 0;
        int height = 0;
        int lineWidth = 0;
        int flags = 0;
        // Attributes by item; an item not here is not set.
        QHash<int, int> attributes;
    };

    // Where a line stands in its paragraph, as the text tells it.
    struct LinePlace
    {
        bool firstOfParagraph = false;
        bool endsParagraph = false;
        bool lastOfDocument = false;
    };

    // The answers of the editor's line parameter and paragraph attribute
    // queries for a line of this format at this place.
    int LineParamAnswer(int line, int item, const LinePlace& place,
                        const ZKilnerParaTable::Format& format) const;
    int ParaAttrAnswer(int key, int item, const ZKilnerParaTable::Format* format) const;

    // A line parameter (see IKilnerEditor::KilnerGetLineParam). For item 1
    // the value is or-ed into the flags the model derives.
    void SetLineParam(int line, int item, int value) { m_lineParams[{line, item}] = value; }
    bool LineParam(int line, int item, int* value) const;

    void SetLineExtra(int line, Extra extra, int value) { m_extras[{line, int(extra)}] = value; }
    int LineExtra(int line, Extra extra) const { return m_extras.value({line, int(extra)}, 0); }

    void SetBidi(int line, bool bidi) { m_bidi[line] = bidi; }
    bool IsBidi(int line) const { return m_bidi.value(line, false); }

    // A paragraph attribute of a line (key >= 0) or of format -key (key < 0).
    void SetParaAttr(int key, int item, int value) { m_paraAttrs[{key, item}] = value; }
    bool ParaAttr(int key, int item, int* value) const;

    // The numbering of the list with this reference: the start number and style.
    void SetListNumbering(int listRef, int start, int style) { m_numbering[listRef] = {start, style}; }
    bool ListNumbering(int listRef, int* start, int* style) const;

    void SetAuxData(int auxId, int value) { m_auxData[auxId] = value; }
    int AuxData(int auxId) const { return m_auxData.value(auxId, 0); }

    // Objects are numbered from 1.
    int AddDrawingObject(const DrawingObject& object);
    // An object under an id the editor gave it (a rule made while reading).
    void SetDrawingObject(int id, const DrawingObject& object);
    const DrawingObject* Object(int id) const;

private:
    QHash<QPair<int, int>, int> m_lineParams;
    QHash<QPair<int, int>, int> m_extras;
    QHash<int, bool> m_bidi;
    QHash<QPair<int, int>, int> m_paraAttrs;
    QHash<int, QPair<int, int>> m_numbering;
    QHash<int, int> m_auxData;
    QHash<int, DrawingObject> m_objects;
    int m_nextObject = 1;
};
