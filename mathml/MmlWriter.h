#pragma once

// Writes a formula's tree back as MathML: an "mml:math" element binding the
// MathML and Office math namespaces, holding the root's children as "mml:"
// elements with their attributes in name order. Unknown elements, mfenced
// (already expanded into its operators) and inferred rows write no element
// of their own: their children stand in their place, except where that
// would change what the parent holds: under an element of a fixed number of
// children such a node is written as an mrow, under a table row as a cell,
// and under a token element as its text alone. Text goes where it stood (an
// empty one as the invisible times it stands for); characters XML cannot
// hold become U+FFFD. What is written reads back into the same structure.

#include <QString>

class MmlNode;
class QXmlStreamWriter;

class MmlWriter
{
public:
    // The MathML text of the tree; empty without a root.
    static QString toMathML(const MmlNode* root);

    static const char* const kOfficeMathNamespace;

    // The text with every character that XML 1.0 forbids (control
    // characters, unpaired surrogates, U+FFFE, U+FFFF) replaced by U+FFFD.
    static QString xmlSafe(const QString& text);

private:
    explicit MmlWriter(QXmlStreamWriter& writer) : m_writer(writer) {}

    void writeChildren(const MmlNode* node);
    // An element; its tag is the node's own unless another is given.
    void writeElement(const MmlNode* node, const char* tag = nullptr, bool withAttributes = true);
    void writeAttributes(const MmlNode* node);
    void writeTextOnly(const MmlNode* node);
    void writeText(const QString& text);

    QXmlStreamWriter& m_writer;
    // The last thing written was text: adjacent texts get a blank between them.
    bool m_afterText = false;
};
