/*
 * Holds the entities in one static array and writes them out as a DOCTYPE, so that an XML parser
 * can resolve their names in a formula.
 */
#include "MmlEntityTable.h"

namespace {

const MmlEntityEntry kEntities[] = {
    {"and", "&#x02227;"}, {"equiv", "&#x02261;"},        {"int", "&#x0222B;"},      {"le", "&#x02264;"},
    {"or", "&#x02228;"},  {"gt", "&#x0003E;"},           {"lt", "&#x0003C;"},       {"not", "&#x000AC;"},
    {"dd", "&#x02146;"},  {"GreaterEqual", "&#x02265;"}, {"NotEqual", "&#x02260;"}, {"Sqrt", "&#x0221A;"},
};

} // namespace

const MmlEntityEntry* MmlEntityTable::entries()
{
    return kEntities;
}

int MmlEntityTable::count()
{
    return int(sizeof(kEntities) / sizeof(kEntities[0]));
}

QString MmlEntityTable::entityDoctype()
{
    QString doctype = QStringLiteral("<!DOCTYPE math [\n");
    // Values go in as character references, not as the characters themselves, which keeps the
    // DOCTYPE plain ASCII.
    for (const MmlEntityEntry& entity : kEntities) {
        doctype += QStringLiteral("\t<!ENTITY ") + QLatin1String(entity.name) + QStringLiteral(" \"") +
                   QLatin1String(entity.value) + QStringLiteral("\">\n");
    }
    doctype += QStringLiteral("]>\n");
    return doctype;
}
