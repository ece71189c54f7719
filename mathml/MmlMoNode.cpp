/*
 * Works out an operator's form, finds its dictionary entry with it, and takes spacing and stretch
 * direction from there. Layout fetches the entry, symbolRect() widens the text by the spacing, and
 * stretch() does nothing until an entry is present.
 */
#include "MmlMoNode.h"

#include "MmlAttributeValues.h"
#include "MmlOperatorDictionary.h"
#include "OperatorEntry.h"

MmlMoNode::MmlMoNode(MmlDocument* document, const MmlAttributeMap& attributes)
    : MmlTokenNode(MoNode, document, attributes)
{
}

void MmlMoNode::lookUpOperator()
{
    // An entry once found is kept, so a form or text that changes later does not replace it.
    if (!m_oper && firstChild())
        m_oper = MmlOperatorDictionary::findOperator(text(), form());
}

Mml::FormType MmlMoNode::form() const
{
    const QString value = inheritedAttribute(QStringLiteral("form"));
    if (!value.isNull()) {
        bool ok = false;
        const FormType form = MmlAttributeValues::interpretForm(value, &ok);
        if (ok)
            return form;
        // An unreadable form only warns; the place among the siblings then decides.
        qWarning("Could not convert %s to form", value.toLatin1().constData());
    }
    if (isFirstSibling() && !isLastSibling())
        return PrefixForm;
    if (isLastSibling() && !isFirstSibling())
        return PostfixForm;
    return InfixForm;
}

QString MmlMoNode::operatorAttribute(const QString& name) const
{
    const QString value = inheritedAttribute(name);
    // Only a null string counts as absent; an empty attribute still hides the dictionary's value.
    if (!value.isNull())
        return value;
    return MmlOperatorDictionary::dictionaryValue(m_oper, name);
}

int MmlMoNode::spacing(const char* name) const
{
    const MmlNode* up = parent();
    if (!up || (isFirstSibling() && isLastSibling()))
        return 0;
    if (up->nodeType() != MrowNode && up->nodeType() != MfencedNode && up->nodeType() != UnknownNode)
        return 0;
    const QString attribute = operatorAttribute(QLatin1String(name));
    if (attribute.isNull())
        return 0;
    bool ok = false;
    const int value = interpretSpacing(attribute, &ok);
    return ok ? value : 0;
}

int MmlMoNode::lspace() const
{
    return spacing("lspace");
}

int MmlMoNode::rspace() const
{
    return spacing("rspace");
}

QString MmlMoNode::toDebugString() const
{
    return MmlNode::toDebugString() + QStringLiteral(" form=%1").arg(int(form()));
}

void MmlMoNode::layoutSymbol()
{
    MmlNode* child = firstChild();
    if (!child)
        return;
    child->setRelativeOrigin(QPoint(0, 0));
    // Must come before the spacing is read, since the dictionary's share of it depends on the
    // entry.
    lookUpOperator();
}

QRect MmlMoNode::symbolRect() const
{
    const MmlNode* child = firstChild();
    if (!child)
        return QRect(0, 0, 0, 0);
    const QRect c = child->ownRect();
    const int before = lspace();
    const int after = rspace();
    // A child 10 wide with spaces 3 and 4 gives a box from -3, 17 wide.
    return QRect(-before, c.top(), c.width() + before + after, c.height());
}

void MmlMoNode::stretch()
{
    const MmlNode* up = parent();
    if (!up || !m_oper)
        return;
    const StretchDir direction = m_oper->stretchDir;
    const bool sideways = direction == HStretch || direction == HVStretch;
    // Stretched sideways, an operator would take the whole row's width and cover its siblings; one
    // alone in the row may do so.
    if (sideways && up->nodeType() == MrowNode && !(isFirstSibling() && isLastSibling()))
        return;
    const QRect pmr = up->ownRect();
    const QRect pr = parentRect();
    // The stretched direction takes its extent from the parent's own rectangle, the other keeps
    // that of parentRect().
    switch (direction) {
    case VStretch:
        stretchTo(QRect(pr.left(), pmr.top(), pr.width(), pmr.height()));
        break;
    case HStretch:
        stretchTo(QRect(pmr.left(), pr.top(), pmr.width(), pr.height()));
        break;
    case HVStretch:
        stretchTo(pmr);
        break;
    case NoStretch:
        break;
    }
}
