/*
 * Writes stores into child elements and rebuilds them from there. Save records the store's own
 * type number next to its content, and Load hands the element to Create, which picks the class by
 * that number, before the new store reads its content. The caller's slot is replaced as the last
 * step, so a failed load leaves the former store in place.
 */
#include "DataStore/DataSet/ZSegmentStoreElements.h"

#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataCache.h"
#include "DataStore/Storage/ZIndexCache.h"
#include "DataStore/Storage/ZIntervalCache.h"
#include "DataStore/Storage/ZModelRangeCache.h"
#include "DataStore/Storage/ZStringCache.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

std::unique_ptr<IDataStorage> ZSegmentStoreElements::Create(const QDomElement& element)
{
    bool ok = true;
    const QString typeText = element.attribute(QStringLiteral("StorageType"));
    // A missing type counts as 0, a numeric store, while text that is not a number is refused. So
    // "4" gives a ZIndexCache, and "3" or "x" gives null.
    const int type = typeText.isEmpty() ? 0 : typeText.toInt(&ok);
    if (!ok)
        return nullptr;
    switch (type) {
    case 0:
        if (element.attribute(QStringLiteral("DataCacheStorageType")) == QStringLiteral("-1"))
            return std::make_unique<ZStringCache>();
        return std::make_unique<ZDataCache>();
    case 1:
        return std::make_unique<ZIntervalCache>();
    case 2:
        return std::make_unique<ZModelRangeCache>();
    case 4:
        return std::make_unique<ZIndexCache>();
    case 7:
        return std::make_unique<ZStringCache>();
    default:
        return nullptr;
    }
}

void ZSegmentStoreElements::Save(QDomElement& parent, const QString& name, IDataStorage* storage)
{
    if (!storage)
        return;
    // Elements have to be created by the document that owns the parent.
    QDomElement element = parent.ownerDocument().createElement(name);
    element.setAttribute(QStringLiteral("StorageType"), QString::number(storage->GetStorageType()));
    storage->Save(element);
    parent.appendChild(element);
}

bool ZSegmentStoreElements::Load(const QDomElement& parent, const QString& name,
                                 std::unique_ptr<IDataStorage>& slot)
{
    const QDomElement element = parent.firstChildElement(name);
    if (element.isNull())
        return true;
    std::unique_ptr<IDataStorage> storage = Create(element);
    if (!storage) {
        qDebug().noquote() << QStringLiteral("ZDataSegment::Load: unknown StorageType \"%1\" in %2")
                                  .arg(element.attribute(QStringLiteral("StorageType")), name);
        return false;
    }
    // A QDomElement is a handle, so this copy refers to the same node; it provides a non-const
    // element for the store's Load.
    QDomElement source = element;
    storage->Load(source);
    // An interval store refused for its period (it says so) holds no times to
    // pair with; a model range refused for its length (it says so too) none of
    // its values.
    if (const auto* interval = dynamic_cast<const ZIntervalCache*>(storage.get());
        interval && !interval->HasUsablePeriod())
        return false;
    if (const auto* range = dynamic_cast<const ZModelRangeCache*>(storage.get()); range && range->IsRefused())
        return false;
    slot = std::move(storage);
    return true;
}
