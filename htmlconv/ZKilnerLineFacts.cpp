#include "ZKilnerLineFacts.h"

#include <algorithm>

namespace {

constexpr int EndsParagraphFlag = 0x1;
constexpr int EndsDocumentFlag = 0x2;
constexpr int TopBorderFlag = 0x200;
constexpr int BottomBorderFlag = 0x400;
// The format's option word holds the paragraph's borders as the reader
// gives them: 0x10 top, 0x20 bottom.
constexpr int TopBorderOption = 0x10;
constexpr int BottomBorderOption = 0x20;

} // namespace

int ZKilnerLineFacts::LineParamAnswer(int line, int item, const LinePlace& place,
                                      const ZKilnerParaTable::Format& format) const
{
    int value = 0;
    const bool given = LineParam(line, item, &value);
    if (item != 1)
        return given ? value : NotSet;
    // The border id of a format carries its top and bottom borders; the top
    // one shows on the paragraph's first line, the bottom one on its last.
    int flags = given ? value : 0;
    if (place.endsParagraph)
        flags |= EndsParagraphFlag;
    if (place.lastOfDocument)
        flags |= EndsDocumentFlag;
    const int options = format.attributes.paraOptions;
    if (place.firstOfParagraph)
        flags |=
            (format.attributes.borderId & TopBorderFlag) | ((options & TopBorderOption) ? TopBorderFlag : 0);
    if (place.endsParagraph || place.lastOfDocument)
        flags |= (format.attributes.borderId & BottomBorderFlag) |
                 ((options & BottomBorderOption) ? BottomBorderFlag : 0);
    return flags;
}

int ZKilnerLineFacts::ParaAttrAnswer(int key, int item, const ZKilnerParaTable::Format* format) const
{
    int value = 0;
    if (ParaAttr(key, item, &value))
        return value;
    if (!format)
        return AttrNotSet;
    switch (item) {
    case 2:
        // Borders are black unless given a colour.
        return 0;
    case 3:
        return int(format->background);
    case 4:
        return format->attributes.spaceBefore;
    case 5:
        return format->attributes.spaceAfter;
    case 7:
        // The attribute counts 240 to a single line; 0 (single spacing) has no percentage.
        return format->attributes.lineSpacing > 0 ? (format->attributes.lineSpacing * 100 + 120) / 240
                                                  : AttrNotSet;
    default:
        return AttrNotSet;
    }
}

bool ZKilnerLineFacts::LineParam(int line, int item, int* value) const
{
    const auto it = m_lineParams.constFind({line, item});
    if (it == m_lineParams.constEnd())
        return false;
    *value = it.value();
    return true;
}

bool ZKilnerLineFacts::ParaAttr(int key, int item, int* value) const
{
    const auto it = m_paraAttrs.constFind({key, item});
    if (it == m_paraAttrs.constEnd())
        return false;
    *value = it.value();
    return true;
}

bool ZKilnerLineFacts::ListNumbering(int listRef, int* start, int* style) const
{
    const auto it = m_numbering.constFind(listRef);
    if (it == m_numbering.constEnd())
        return false;
    *start = it->first;
    *style = it->second;
    return true;
}

int ZKilnerLineFacts::AddDrawingObject(const DrawingObject& object)
{
    const int id = m_nextObject++;
    m_objects.insert(id, object);
    return id;
}

void ZKilnerLineFacts::SetDrawingObject(int id, const DrawingObject& object)
{
    m_objects.insert(id, object);
    m_nextObject = std::max(m_nextObject, id + 1);
}

const ZKilnerLineFacts::DrawingObject* ZKilnerLineFacts::Object(int id) const
{
    const auto it = m_objects.constFind(id);
    return it == m_objects.constEnd() ? nullptr : &it.value();
}
