#pragma once

// Shared helpers of the MathML renderer's tests: a document with every font
// role pinned to DejaVu (stable metrics), a compact text of a node tree for
// structural checks, and a few node look-ups.

#include "MmlDocument.h"
#include "MmlElementTable.h"
#include "MmlMrowNode.h"
#include "MmlNode.h"
#include "MmlTextNode.h"

#include <QString>
#include <gtest/gtest.h>

#include <ostream>

// Failures print texts as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace mmltest {

inline void pinFonts(MmlDocument& document)
{
    document.setFontName(Mml::NormalFont, QStringLiteral("DejaVu Serif"));
    document.setFontName(Mml::FrakturFont, QStringLiteral("DejaVu Serif"));
    document.setFontName(Mml::SansSerifFont, QStringLiteral("DejaVu Sans"));
    document.setFontName(Mml::ScriptFont, QStringLiteral("DejaVu Serif"));
    document.setFontName(Mml::MonospaceFont, QStringLiteral("DejaVu Sans Mono"));
    document.setFontName(Mml::DoublestruckFont, QStringLiteral("DejaVu Sans"));
}

// "Mrow(Unknown(Mfrac(Mi("a") Mn("2"))))": type names less "Node", an
// inferred row as "Mrow*", text nodes as their quoted text.
inline QString treeText(const MmlNode* node)
{
    if (!node)
        return QStringLiteral("-");
    if (node->nodeType() == Mml::TextNode)
        return QLatin1Char('"') + node->text() + QLatin1Char('"');
    QString name = MmlElementTable::typeName(node->nodeType());
    name.chop(4);
    if (node->nodeType() == Mml::MrowNode && static_cast<const MmlMrowNode*>(node)->isInferred())
        name += QLatin1Char('*');
    if (!node->firstChild())
        return name;
    QStringList children;
    for (const MmlNode* child = node->firstChild(); child; child = child->nextSibling())
        children.append(treeText(child));
    return name + QLatin1Char('(') + children.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Nodes of a type in document order.
inline QList<MmlNode*> findAll(MmlNode* node, Mml::NodeType type)
{
    QList<MmlNode*> found;
    for (; node; node = node->nextSibling()) {
        if (node->nodeType() == type)
            found.append(node);
        found += findAll(node->firstChild(), type);
    }
    return found;
}

// The node of the type after skipping as many in document order, or null.
inline MmlNode* findNode(MmlNode* node, Mml::NodeType type, int skip = 0)
{
    const QList<MmlNode*> found = findAll(node, type);
    return skip < found.size() ? found[skip] : nullptr;
}

// A document with pinned fonts and helpers to parse into it.
class DocumentFixture : public ::testing::Test
{
protected:
    DocumentFixture() { pinFonts(document); }

    // Parses the text; fails the test (with the message) when it does not parse.
    MmlNode* parse(const QString& text)
    {
        QString message;
        int line = 0;
        int column = 0;
        const bool ok = document.setContent(text, &message, &line, &column);
        EXPECT_TRUE(ok) << qPrintable(message) << " at " << line << ":" << column << " in "
                        << qPrintable(text);
        return document.rootNode();
    }
    MmlNode* parse(const char* text) { return parse(QString::fromUtf8(text)); }
    // The message of a failed parse (empty when it parsed).
    QString parseError(const QString& text, int* line = nullptr, int* column = nullptr)
    {
        QString message;
        if (document.setContent(text, &message, line, column))
            return QString();
        return message;
    }
    QString tree() const { return treeText(document.rootNode()); }
    MmlNode* find(Mml::NodeType type, int skip = 0) { return findNode(document.rootNode(), type, skip); }

    MmlDocument document;
};

} // namespace mmltest
