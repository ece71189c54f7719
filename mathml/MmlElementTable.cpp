/*
 * Answers lookups in the constant element table by node type and by tag, and checks attribute
 * names against a row's sorted list. The index over the rows is filled once, at the first lookup,
 * and afterwards only read. Results point into the static table, so callers must not free them.
 */
#include "MmlElementTable.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

#include "MmlElementTable.inc"

constexpr int kRowCount = int(sizeof(kElementSpecs) / sizeof(kElementSpecs[0]));

// Node type to row, built once.
struct Index
{
    Index()
    {
        for (int i = 0; i < kRowCount; ++i) {
            byType[kElementSpecs[i].type] = &kElementSpecs[i];
            // When rows share a tag, the first one in table order wins; a row with a null tag can
            // be found by type only.
            if (kElementSpecs[i].tag && !byTag.contains(QLatin1String(kElementSpecs[i].tag)))
                byTag.insert(QLatin1String(kElementSpecs[i].tag), &kElementSpecs[i]);
        }
    }
    const MmlElementSpec* byType[Mml::UnknownNode + 1] = {};
    QHash<QString, const MmlElementSpec*> byTag;
};

const Index& index()
{
    static const Index instance;
    return instance;
}

} // namespace

bool MmlElementSpec::acceptsAttribute(const QString& name) const
{
    if (!attributes)
        return true;
    const QByteArray latin = name.toLatin1();
    // A name outside Latin-1 is never in a set; the conversion would make it "?".
    if (QString::fromLatin1(latin) != name)
        return false;
    const char* const* end = attributes + attributeCount;
    // The binary search compares bytes with strcmp, so each list must be sorted that way,
    // uppercase before lowercase.
    const char* const* it =
        std::lower_bound(attributes, end, latin.constData(),
                         [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    return it != end && std::strcmp(*it, latin.constData()) == 0;
}

const MmlElementSpec* MmlElementTable::rows()
{
    return kElementSpecs;
}

int MmlElementTable::rowCount()
{
    return kRowCount;
}

const MmlElementSpec* MmlElementTable::find(Mml::NodeType type)
{
    // Keeps the type within byType, which has UnknownNode + 1 slots.
    if (type <= Mml::NoNode || type > Mml::UnknownNode)
        return nullptr;
    return index().byType[type];
}

const MmlElementSpec* MmlElementTable::findTag(const QString& tag)
{
    return index().byTag.value(tag, nullptr);
}

QString MmlElementTable::typeName(Mml::NodeType type)
{
    const MmlElementSpec* spec = find(type);
    return spec ? QLatin1String(spec->typeName) : QStringLiteral("NoNode");
}
