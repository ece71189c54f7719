/*
 * Writes the index and role as attributes of a child element and reads them back from the first
 * such child. Load leaves the plot area pointer as it was, so the caller has to set it separately.
 */
#include "Render/PlotArea/ZAxisUsage.h"

#include <QDomDocument>
#include <QDomElement>

namespace {
const QString kAxisUsageElement = QStringLiteral("ZAxisUsage");
const QString kIndex = QStringLiteral("ZAUIndex");
const QString kRole = QStringLiteral("ZAUAxisRole");
} // namespace

void ZAxisUsage::Save(QDomNode& node) const
{
    // ownerDocument() is null for a document node itself, so that case converts the node instead.
    QDomDocument document = node.isDocument() ? node.toDocument() : node.ownerDocument();
    if (document.isNull())
        return;
    QDomElement element = document.createElement(kAxisUsageElement);
    element.setAttribute(kIndex, QString::number(m_index));
    element.setAttribute(kRole, QString::number(m_role));
    node.appendChild(element);
}

void ZAxisUsage::Load(const QDomNode& node)
{
    const QDomElement element = node.firstChildElement(kAxisUsageElement);
    if (element.isNull())
        return;
    // Absent or non-numeric attributes read as 0, as toInt gives them.
    m_index = element.attribute(kIndex).toInt();
    m_role = element.attribute(kRole).toInt();
}
