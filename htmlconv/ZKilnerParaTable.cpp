/*
 * Interns paragraph formats, so that a small integer can stand for a whole format and equal values
 * share one id. A vector leads from id to format and a hash from format back to id; FindOrAdd
 * grows both together.
 */
#include "ZKilnerParaTable.h"

#include <array>

namespace {

// Equality and hashing both read this list, so a Format field left out of it would let formats
// differing only there share an id.
std::array<int, 20> ParaValues(const ZKilnerParaTable::Format& f)
{
    const KilnerParaAttributes& a = f.attributes;
    return {{a.leftIndent,  a.rightIndent, a.firstIndent,    a.tabId,           a.borderId,
             a.paraFlags,   a.shading,     a.paraFlags2,     a.spaceBefore,     a.spaceAfter,
             a.lineSpacing, a.paraOptions, f.listRef,        int(f.background), f.direction,
             f.blockValue,  f.blockHeight, int(f.ruleColor), f.ruleHeight,      f.blockBox}};
}

} // namespace

bool ZKilnerParaTable::Format::operator==(const Format& other) const
{
    return ParaValues(*this) == ParaValues(other);
}

uint qHash(const ZKilnerParaTable::Format& format, uint seed)
{
    uint h = seed;
    for (int v : ParaValues(format))
        h = h * 31u + uint(v);
    return h;
}

ZKilnerParaTable::ZKilnerParaTable()
{
    FindOrAdd(Format());
}

const ZKilnerParaTable::Format* ZKilnerParaTable::At(int id) const
{
    if (id < 0 || id >= m_formats.size())
        return nullptr;
    // The pointer holds only until FindOrAdd next appends, which may move the vector's storage.
    return &m_formats[id];
}

int ZKilnerParaTable::Find(const Format& format) const
{
    return m_index.value(format, -1);
}

int ZKilnerParaTable::FindOrAdd(const Format& format)
{
    const int found = Find(format);
    if (found >= 0)
        return found;
    m_formats.append(format);
    m_index.insert(format, m_formats.size() - 1);
    return m_formats.size() - 1;
}
