#pragma once

class QDomNode;
class ZLinearAxis;

// Writes an axis as the element "ZLinearAxis" (its bundle's elements, its
// locks, shown parts, colours and tick model) and reads it back.
class ZLinearAxisPersistence
{
public:
    ZLinearAxisPersistence() = delete;
    static void Save(ZLinearAxis& axis, QDomNode& node);
    // A missing element leaves the axis as it is; unreadable integers count
    // as 0 and an unreadable colour keeps the colour.
    static void Load(ZLinearAxis& axis, const QDomNode& node);
};
