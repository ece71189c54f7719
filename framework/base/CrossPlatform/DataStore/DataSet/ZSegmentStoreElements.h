#pragma once

#include <QString>
#include <memory>

class IDataStorage;
class QDomElement;

// The saved form of a segment's two stores: each store in a child element of
// the segment's element, named for its column, whose "StorageType" says which
// kind of store reads it back ("DataCacheStorageType" "-1" marks a store of
// texts saved as a numeric one). Stateless; any thread.
class ZSegmentStoreElements
{
public:
    // Writes the store as a child named name; nothing without a store.
    static void Save(QDomElement& parent, const QString& name, IDataStorage* storage);
    // Reads the child named name into slot; a missing child leaves slot as
    // it is and is no fault. False, with slot unchanged, when the child names
    // a kind no store is made for, holds an interval store without a usable
    // period or a model range too long to hold.
    static bool Load(const QDomElement& parent, const QString& name, std::unique_ptr<IDataStorage>& slot);
    // An empty store of the kind the element names; null for an unknown kind.
    static std::unique_ptr<IDataStorage> Create(const QDomElement& element);
};
