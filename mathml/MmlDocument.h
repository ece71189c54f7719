#pragma once

// A MathML formula: the node tree built from MathML text, with the font
// families and base sizes it is laid out and painted in. setContent parses
// the text with Qt's DOM reader (the entities of MmlEntityTable declared in
// front), checks children and attribute names against the element table and
// builds one node per element and text; the tree is then laid out. The
// document owns the tree. GUI thread.

#include "Mml.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

class MmlNode;
class QDomNode;
class QPainter;

class MmlDocument : public Mml
{
public:
    // How deep a tree may be: deeper formulas are refused.
    static constexpr int kMaxDepth = 256;
    // The MathML namespace; elements whose prefix is bound to it are read by
    // their local name.
    static const char* const kMathMLNamespace;

    MmlDocument();
    // Copies the fonts, sizes and mode and the tree, and lays the copy out.
    MmlDocument(const MmlDocument& other);
    MmlDocument& operator=(const MmlDocument&) = delete;
    ~MmlDocument();

    // Deletes the tree.
    void clear();
    // Parses and builds the text, then lays it out. An empty text leaves the
    // document empty and succeeds. On failure the document is empty and the
    // message, line and column (of the caller's text; -1 for the builder's
    // own messages) are given to the outputs that are not null.
    bool setContent(const QString& text, QString* errorMsg = nullptr, int* errorLine = nullptr,
                    int* errorColumn = nullptr);
    MmlNode* rootNode() const { return m_root.get(); }

    // Lays the tree out afresh (then stretches its operators).
    void layout();
    // Paints the tree with the top-left corner of its rectangle at pos.
    void paint(QPainter* painter, const QPoint& pos) const;
    // The size of the laid-out tree; 0 x 0 without one.
    QSize size() const;

    // The tree as MathML text ("mml:" elements); empty without a tree.
    QString toMathML() const;
    // Logs one line per node (its debug string), children indented by two blanks.
    void dump() const;

    // Whether painting draws every node's frame and axis (for debugging);
    // one flag for the whole process.
    static bool drawFrames();
    static void setDrawFrames(bool draw);

    // --- fonts ---
    // The family of a role; a null string outside the six roles.
    QString fontName(FontRole role) const;
    void setFontName(FontRole role, const QString& family);
    int baseFontPointSize() const { return m_baseFontPointSize; }
    void setBaseFontPointSize(int size) { m_baseFontPointSize = size; }
    int baseFontPixelSize() const { return m_baseFontPixelSize; }
    void setBaseFontPixelSize(int size) { m_baseFontPixelSize = size; }
    // Fonts sized in pixels from the base pixel size (true) or in points
    // from the base point size.
    bool pixelSizeMode() const { return m_pixelSizeMode; }
    void setPixelSizeMode(bool pixels) { m_pixelSizeMode = pixels; }
    // The metrics of a font, kept per font, with its em (the width of "m")
    // and ex (the height of "x").
    struct FontMeasures
    {
        QFontMetrics metrics;
        int em;
        int ex;
    };
    FontMeasures fontMeasures(const QFont& font) const;
    QFontMetrics fontMetrics(const QFont& font) const { return fontMeasures(font).metrics; }

    // --- building ---
    static NodeType nodeTypeOf(const QDomNode& domNode);
    // A node of the type; null with the message when the attributes are not
    // allowed. Text nodes take the text, the others a null text.
    std::unique_ptr<MmlNode> makeNode(NodeType type, const MmlAttributeMap& attributes, const QString& text,
                                      QString* errorMsg);
    // Links the child as the parent's last child (as the root without a
    // parent); false with the message when the parent does not take the
    // child's type, and the child is then deleted. A null child succeeds.
    bool appendChild(MmlNode* parent, std::unique_ptr<MmlNode> child, QString* errorMsg);
    // Appends an operator holding the text (drawn left to right).
    void appendOperator(MmlNode* mfenced, const QString& text);
    // The node of a DOM node and its subtree, depth being where it goes in
    // the tree; null with ok true when the DOM node yields no node.
    std::unique_ptr<MmlNode> buildNode(const QDomNode& domNode, int depth, bool& ok, QString* errorMsg);
    // The children of an element that groups them in an inferred row.
    std::unique_ptr<MmlNode> buildImplicitRow(const QDomNode& domNode, int depth, bool& ok,
                                              QString* errorMsg);
    static bool checkAttributes(NodeType type, const MmlAttributeMap& attributes, QString* errorMsg);
    static bool checkChildType(NodeType parentType, NodeType childType, QString* errorMsg);
    static QString entityDoctype();
    // Fills this document, which has no tree, with a copy of the source's
    // tree (geometry included; neither inferred rows nor text directions
    // are carried). False, leaving no tree, for a tree deeper than kMaxDepth.
    bool copyTree(const MmlDocument& source);

private:
    static void _dump(const MmlNode* node, QString& indent);

    std::unique_ptr<MmlNode> m_root;
    QString m_fontNames[FontRoleCount];
    int m_baseFontPointSize = 16;
    int m_baseFontPixelSize = 22;
    bool m_pixelSizeMode = true;
    mutable QHash<QFont, FontMeasures> m_metrics;
};
