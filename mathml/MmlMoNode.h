#pragma once

// An operator (mo): its form comes from its attribute or its place among its
// siblings, and its dictionary entry (looked up at its first layout and
// kept) gives the space around it and the direction it stretches in.

#include "MmlTokenNode.h"

struct OperatorEntry;

class MmlMoNode : public MmlTokenNode
{
public:
    MmlMoNode(MmlDocument* document, const MmlAttributeMap& attributes);

    // The dictionary entry; null until the first layout of an operator with text.
    const OperatorEntry* operatorEntry() const { return m_oper; }
    // Looks the entry up when the operator has none yet and has a child.
    void lookUpOperator();

    // The inherited form attribute when readable; else prefix when first but
    // not last among its siblings, postfix when last but not first, infix
    // otherwise.
    virtual FormType form() const;
    // The operator's own or nearest mstyle's attribute, else the entry's property.
    QString operatorAttribute(const QString& name) const;
    // Space before and after the operator, in pixels; 0 unless it sits with
    // at least one sibling in a row, an mfenced or an unknown element.
    virtual int lspace() const;
    virtual int rspace() const;

    QString toDebugString() const override;
    // Stretches the operator to its parent in the dictionary's direction;
    // not an operator stretching sideways among the siblings of a row.
    void stretch() override;

protected:
    void layoutSymbol() override;
    // The text with the space before and after it.
    QRect symbolRect() const override;

private:
    int spacing(const char* name) const;

    const OperatorEntry* m_oper = nullptr;
};
