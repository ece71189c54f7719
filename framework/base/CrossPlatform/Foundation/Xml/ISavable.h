#pragma once

class QDomElement;

// Persistence interface of every object stored in a document: the owner creates
// and names the element, Save fills it with attributes and child elements, Load
// reads them back. Each implementation decides how it treats missing or
// malformed attributes; objects with nothing to store implement both as no-ops.
class ISavable
{
public:
    virtual ~ISavable() = default;
    virtual void Save(QDomElement& element) = 0;
    virtual void Load(const QDomElement& element) = 0;
};
