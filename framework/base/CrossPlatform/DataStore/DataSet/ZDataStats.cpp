/*
 * Holds a loaded statistics element as a deep copy in a document of its own, independent of the
 * source document, and copies its content onto another element when saving.
 */
#include "DataStore/DataSet/ZDataStats.h"

#include <QDomElement>
#include <QDomNamedNodeMap>

void ZDataStats::Save(QDomElement& element)
{
    const QDomElement kept = m_content.documentElement();
    if (kept.isNull())
        return;
    QDomDocument target = element.ownerDocument();
    const QDomNamedNodeMap attributes = kept.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        element.setAttribute(attribute.name(), attribute.value());
    }
    for (QDomNode child = kept.firstChild(); !child.isNull(); child = child.nextSibling())
        element.appendChild(target.importNode(child, true));
}

void ZDataStats::Load(const QDomElement& element)
{
    // A fresh document drops the earlier root, as a document takes just one; a null element
    // therefore leaves nothing kept.
    m_content = QDomDocument();
    if (!element.isNull())
        m_content.appendChild(m_content.importNode(element, true));
}

bool ZDataStats::IsEmpty() const
{
    const QDomElement kept = m_content.documentElement();
    return kept.isNull() || (!kept.hasAttributes() && !kept.hasChildNodes());
}
