// Loads arbitrary text as the "Stat*" attributes of a saved statistics
// element and checks what loading promises: no crash, a nine-entry list,
// every valid entry a finite number (a valid Count whole and not negative),
// and saving and loading the result again gives the same entries.
#include "Analysis/ZStatsAttributes.h"
#include "support/XmlMutator.h"

#include <QDomDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>

KINETRA_XML_CUSTOM_MUTATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size))))
        return 0;
    ZDataStatsList list;
    ZStatsAttributes::Load(document.documentElement(), list);
    if (list.size() != ZDataStatsResult::PositionCount)
        std::abort();
    for (int p = 0; p < list.size(); ++p) {
        if (!list[p].IsValid())
            continue;
        const double v = list[p].ToDouble();
        if (!std::isfinite(v))
            std::abort();
        if (p == ZDataStatsResult::Count && (v < 0 || v != std::floor(v)))
            std::abort();
    }

    QDomDocument saved;
    QDomElement element = saved.createElement(QStringLiteral("Statistics"));
    saved.appendChild(element);
    ZStatsAttributes::Save(list, element);
    ZDataStatsList again;
    ZStatsAttributes::Load(element, again);
    for (int p = ZDataStatsResult::Min; p <= ZDataStatsResult::Area; ++p) {
        if (again[p].IsValid() != list[p].IsValid())
            std::abort();
        if (list[p].IsValid() && again[p].ToDouble() != list[p].ToDouble())
            std::abort();
    }
    return 0;
}
