/*
 * Issues numbers per name space and tracks them in two process-wide tables, one for numbers in use
 * and one for deleted numbers that may come back. Create takes a number, Delete moves it to the
 * deleted table or drops it, and Undelete returns it. Saving writes only the numbers in use, and
 * loading replaces both tables, so a deletion cannot be undone after a reload.
 */
#include "DataStore/RunParameters/ZNumberedObjectID.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QMap>

namespace Namespaces {

namespace {

using NumberTable = QMap<QString, QList<int>>;

NumberTable& InUse()
{
    static NumberTable table;
    return table;
}

NumberTable& Deleted()
{
    static NumberTable table;
    return table;
}

// Numbers are stored as int but issued, compared and written as unsigned.
unsigned AsUnsigned(int number)
{
    return static_cast<unsigned>(number);
}

} // namespace

ZNumberedObjectID::ZNumberedObjectID(const QString& nameSpace, int number)
    : m_number(number), m_namespace(nameSpace)
{
}

const ZNumberedObjectID& ZNumberedObjectID::Null()
{
    static const ZNumberedObjectID null;
    return null;
}

int ZNumberedObjectID::NextNumber(const QString& nameSpace)
{
    // The highest number in use, not the last one: a loaded list may be unsorted,
    // and a number must never be issued twice.
    const QList<int>& numbers = InUse()[nameSpace];
    // Starting from 0 makes 1 the first number of an empty name space; with 1, 5 and 2 in use the
    // next is 6.
    unsigned highest = 0;
    for (int number : numbers)
        highest = std::max(highest, AsUnsigned(number));
    return static_cast<int>(highest + 1);
}

ZNumberedObjectID ZNumberedObjectID::Create(const QString& nameSpace)
{
    const int number = NextNumber(nameSpace);
    // With 1, 2 and 3 in use, deleting 3 with keep and creating again issues 3 once more; the
    // entry is then taken off the deleted list, and Undelete on the old id does nothing.
    InUse()[nameSpace].append(number);
    // A deleted number that is issued again can no longer be brought back.
    Deleted()[nameSpace].removeOne(number);
    return ZNumberedObjectID(nameSpace, number);
}

void ZNumberedObjectID::Delete(bool keep)
{
    QList<int>& deleted = Deleted()[m_namespace];
    // Deleting with keep a second time is harmless and returns before the check below would log a
    // message.
    if (keep && deleted.contains(m_number))
        return;
    QList<int>& inUse = InUse()[m_namespace];
    if (!inUse.contains(m_number)) {
        qDebug().noquote() << QStringLiteral("In %1, line %2: ZNumberedObjectID was not created by Create()")
                                  .arg(QStringLiteral(__FILE__))
                                  .arg(250);
        return;
    }
    if (keep)
        deleted.append(m_number);
    else
        deleted.removeOne(m_number);
    inUse.removeOne(m_number);
}

void ZNumberedObjectID::Undelete()
{
    QList<int>& deleted = Deleted()[m_namespace];
    // Only a number on the deleted list is restored, so a second call cannot put it in use twice.
    if (!deleted.removeOne(m_number))
        return;
    QList<int>& inUse = InUse()[m_namespace];
    auto position = inUse.begin();
    // Finds the place that keeps a sorted list sorted: 3 goes between 2 and 4. The comparison is
    // unsigned, so a stored -1 counts as 4294967295 and sorts last.
    while (position != inUse.end() && AsUnsigned(*position) <= AsUnsigned(m_number))
        ++position;
    inUse.insert(position, m_number);
}

bool ZNumberedObjectID::IsDeleted() const
{
    return Deleted()[m_namespace].contains(m_number);
}

void ClearNamespaces()
{
    InUse().clear();
    Deleted().clear();
}

QList<int> NumbersInUse(const QString& nameSpace)
{
    // value() returns a copy and adds no entry for an unknown name space, unlike operator[], whose
    // empty entry SaveNamespaces would write out.
    return InUse().value(nameSpace);
}

void SaveNamespaces(QDomElement& element)
{
    QDomDocument document = element.ownerDocument();
    const NumberTable& table = InUse();
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        QDomElement nameSpace = document.createElement(QStringLiteral("namespace"));
        nameSpace.setAttribute(QStringLiteral("name"), it.key());
        for (int number : it.value()) {
            QDomElement id = document.createElement(QStringLiteral("nameID"));
            id.setAttribute(QStringLiteral("value"), QString::number(AsUnsigned(number)));
            nameSpace.appendChild(id);
        }
        element.appendChild(nameSpace);
    }
}

void LoadNamespaces(const QDomElement& element)
{
    // Without this the loaded numbers would be appended to those of the previous document.
    ClearNamespaces();
    // The first child is taken whatever its name, the ones after it only when
    // they carry the expected name.
    for (QDomElement nameSpace = element.firstChildElement(); !nameSpace.isNull();
         nameSpace = nameSpace.nextSiblingElement(QStringLiteral("namespace"))) {
        const QString name = nameSpace.attribute(QStringLiteral("name"));
        // The name space gets its entry even when it lists no ids, and elements that share a name
        // add to one list.
        QList<int>& numbers = InUse()[name];
        for (QDomElement id = nameSpace.firstChildElement(); !id.isNull();
             id = id.nextSiblingElement(QStringLiteral("nameID"))) {
            bool ok = false;
            const unsigned value = id.attribute(QStringLiteral("value")).toUInt(&ok);
            // Text that is not an unsigned number is stored as 0, which never raises the highest
            // number NextNumber finds.
            numbers.append(ok ? static_cast<int>(value) : 0);
        }
    }
}

} // namespace Namespaces
