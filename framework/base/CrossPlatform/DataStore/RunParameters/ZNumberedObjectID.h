#pragma once

#include <QString>

class QDomElement;

namespace Namespaces {

// A number issued from a process-wide name space ("Run" 3): numbers are unique
// within their name space, issued in increasing order and can be deleted with
// the option of bringing them back. The number tables are used on the GUI
// thread only.
class ZNumberedObjectID
{
public:
    ZNumberedObjectID() = default;
    ZNumberedObjectID(const QString& nameSpace, int number);

    // Issues the next number of the name space and marks it as in use.
    static ZNumberedObjectID Create(const QString& nameSpace);
    // The number that Create would issue: one above the highest number in use.
    static int NextNumber(const QString& nameSpace);
    // The null id {0, "None"}.
    static const ZNumberedObjectID& Null();

    // Takes the number out of use; with keep it can be brought back by Undelete.
    void Delete(bool keep);
    void Undelete();
    bool IsDeleted() const;

    int GetNumber() const { return m_number; }
    QString GetNamespace() const { return m_namespace; }

    bool operator==(const ZNumberedObjectID& other) const
    {
        return m_number == other.m_number && m_namespace == other.m_namespace;
    }
    bool operator!=(const ZNumberedObjectID& other) const { return !(*this == other); }

private:
    int m_number = 0;
    QString m_namespace = QStringLiteral("None");
};

// Empties the in-use and the deleted numbers of every name space.
void ClearNamespaces();
// Writes the numbers in use into the "NameFactory" element (deleted numbers are not kept).
void SaveNamespaces(QDomElement& element);
// Replaces the numbers in use by those of a "NameFactory" element.
void LoadNamespaces(const QDomElement& element);
// The numbers in use of a name space, in table order (for inspection and tests).
QList<int> NumbersInUse(const QString& nameSpace);

} // namespace Namespaces
