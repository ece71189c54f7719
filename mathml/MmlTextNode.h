#pragma once

// Character data: the text of a token element or any text among an element's
// children, trimmed of surrounding white space (the no-break and thin spaces
// are kept); the invisible operators alone become an empty text. Its font,
// colours and script level are its parent's.

#include "MmlNode.h"

class MmlTextNode : public MmlNode
{
public:
    MmlTextNode(const QString& text, MmlDocument* document);

    QString text() const override { return m_text; }
    // Drawn left to right whatever the painter's direction (the text of
    // token elements and of the operators made for mfenced).
    bool isLeftToRight() const { return m_leftToRight; }
    void setLeftToRight(bool leftToRight) { m_leftToRight = leftToRight; }

    QFont font() const override;
    QColor color() const override;
    QColor background() const override;
    int scriptlevel(const MmlNode* child = nullptr) const override;
    QString toDebugString() const override;

protected:
    // The text's tight bounding rectangle in the parent's font, with the
    // axis (the font's strike-out position above the baseline) at y = 0.
    QRect symbolRect() const override;
    void paintSymbol(QPainter* painter) const override;

    // The text as the constructor keeps it.
    static QString normalise(const QString& text);

private:
    QString m_text;
    bool m_leftToRight = false;
};
