#pragma once

// A node of a MathML formula's tree, the base of one class per element kind.
// A node owns its children (a singly owned chain: the first child owns the
// next sibling and so on) and knows its document, its parent and its
// siblings; it keeps its element's attributes and the geometry that layout
// gives it. The interpreted values (fonts, colours, script levels, em and
// ex) are computed afresh from the attributes and the document at each use.
// GUI thread.

#include "Mml.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>

#include <memory>

class MmlDocument;
class QPainter;

class MmlNode : public Mml
{
public:
    MmlNode(NodeType type, MmlDocument* document, const MmlAttributeMap& attributes);
    virtual ~MmlNode();
    MmlNode(const MmlNode&) = delete;
    MmlNode& operator=(const MmlNode&) = delete;

    // --- tree ---
    NodeType nodeType() const { return m_nodeType; }
    MmlDocument* document() const { return m_document; }
    MmlNode* parent() const { return m_parent; }
    MmlNode* firstChild() const { return m_firstChild.get(); }
    MmlNode* lastChild() const { return m_lastChild; }
    MmlNode* nextSibling() const { return m_nextSibling.get(); }
    MmlNode* previousSibling() const { return m_previousSibling; }
    MmlNode* firstSibling() const;
    MmlNode* lastSibling() const;
    bool isFirstSibling() const { return m_previousSibling == nullptr; }
    bool isLastSibling() const { return m_nextSibling == nullptr; }
    bool hasChildNodes() const { return m_firstChild != nullptr; }
    // Links an unlinked node as the last child.
    void appendChildNode(std::unique_ptr<MmlNode> child);
    // How deep the node lies: 0 for a node without a parent.
    int depth() const;

    // --- attributes ---
    const MmlAttributeMap& attributes() const { return m_attributes; }
    // The node's own attribute, else def.
    QString ownAttribute(const QString& name, const QString& def = QString()) const;
    // The attribute of the node itself or of the nearest enclosing mstyle,
    // else def. Attributes of other enclosing elements are not inherited.
    QString inheritedAttribute(const QString& name, const QString& def = QString()) const;
    // The texts of the text children in order, joined by one blank.
    virtual QString text() const;

    // --- interpreted values ---
    virtual QFont font() const;
    // Invalid when no colour applies.
    virtual QColor color() const;
    virtual QColor background() const;
    // The script level of the node (child null) or the level it asks for
    // one of its children.
    virtual int scriptlevel(const MmlNode* child = nullptr) const;
    // The width of "m" and the height of "x" in the node's font.
    int em() const;
    int ex() const;
    // A length attribute read with the node's em and ex.
    int interpretSpacing(const QString& value, bool* ok = nullptr) const;
    // mathvariant, mathsize and the older font attributes in force at the
    // node: its own and its enclosing mstyles', nearest first; a mathvariant
    // or mathsize met blocks the older attributes it replaces from further out.
    MmlAttributeMap fontAttributes() const;

    // --- geometry ---
    QRect ownRect() const { return m_ownRect; }
    QPoint relativeOrigin() const { return m_relativeOrigin; }
    bool isStretched() const { return m_stretched; }
    QRect stretchedRect() const { return m_stretchedRect; }
    // Where the node lies in its parent's coordinates: the stretched
    // rectangle when stretched, else the own rectangle at the relative origin.
    QRect parentRect() const;
    // In the coordinates of the painted document, scaled with stretched
    // ancestors.
    virtual QRect deviceRect() const;
    // Places the node's left edge at p.x and its origin (axis) at p.y;
    // clears the stretched flag.
    void setRelativeOrigin(const QPoint& p);
    void stretchTo(const QRect& rect);
    virtual void setOwnRect(const QRect& rect) { m_ownRect = rect; }
    // Copies the geometry of another node (a copied tree keeps its layout).
    void copyGeometry(const MmlNode& other);

    // --- layout ---
    // Lays out the children, places them (layoutSymbol) and takes the union
    // of what the node draws itself and where its children lie as its own
    // rectangle.
    virtual void layout();
    // Stretches operators to their parents, once the whole tree is laid out.
    virtual void stretch();
    // Own rectangle = symbolRect united with the children's parent rectangles.
    void updateOwnRect();

    // --- painting ---
    // Paints the node and its subtree in the painter's current coordinates
    // (those of the parent).
    virtual void paint(QPainter* painter);

    // --- debugging ---
    virtual QString toDebugString() const;

protected:
    // Places the children; the default sets them side by side, 1 pixel
    // apart, on one axis.
    virtual void layoutSymbol();
    // Paints what the node draws itself, after its children: the default
    // draws the debug frame and axis when the document asks for them.
    virtual void paintSymbol(QPainter* painter) const;
    // What the node covers itself, in its own coordinates: nothing by default.
    virtual QRect symbolRect() const;

    static QString rectToString(const QRect& rect);

private:
    friend class MmlDocument;

    MmlAttributeMap m_attributes;
    bool m_stretched = false;
    QRect m_ownRect;
    QRect m_stretchedRect;
    QPoint m_relativeOrigin;
    NodeType m_nodeType;
    MmlDocument* m_document;
    MmlNode* m_parent = nullptr;
    std::unique_ptr<MmlNode> m_firstChild;
    MmlNode* m_lastChild = nullptr;
    std::unique_ptr<MmlNode> m_nextSibling;
    MmlNode* m_previousSibling = nullptr;
};
