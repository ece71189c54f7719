#pragma once

#include <QString>

namespace Namespaces {

class ZNumberedObjectID;

// Turns numbered ids into the texts shown to the user ("Run #3").
class INamespaceFactory
{
public:
    virtual ~INamespaceFactory() = default;
    // Text for the null id of a name space.
    virtual QString GetNullName(const QString& nameSpace) const = 0;
    virtual QString GetName(const ZNumberedObjectID& id) const = 0;
    // Text for a number that is not known.
    virtual QString GetUnknownName(const QString& nameSpace) const = 0;
    // Text that stands for any number of the name space.
    virtual QString GetAnyName(const QString& nameSpace) const = 0;
};

} // namespace Namespaces
