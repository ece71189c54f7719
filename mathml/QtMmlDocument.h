#pragma once

// A MathML formula as the plot library's text items keep it: setContent
// reads (and lays out) the pasted MathML, toMathML writes it back for the
// clipboard, paint and size show it. Owns its MmlDocument from construction
// to destruction; the font setters only store, and take effect at the next
// setContent. GUI thread.

#include "Mml.h"

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

class MmlDocument;
class QPainter;

class QtMmlDocument : public QObject
{
public:
    QtMmlDocument();
    QtMmlDocument(const QtMmlDocument& other);
    QtMmlDocument& operator=(const QtMmlDocument& other);
    ~QtMmlDocument() override;

    // Deletes the tree.
    void clear();
    // Parses and lays out the text; see MmlDocument::setContent. Any of the
    // error outputs may be null.
    bool setContent(const QString& text, QString* errorMsg = nullptr, int* errorLine = nullptr,
                    int* errorColumn = nullptr);
    void paint(QPainter* painter, const QPoint& pos) const;
    QSize size() const;

    QString fontName(Mml::FontRole role) const;
    void setFontName(Mml::FontRole role, const QString& name);
    int baseFontPointSize() const;
    void setBaseFontPointSize(int size);
    int baseFontPixelSize() const;
    void setBaseFontPixelSize(int size);
    void setPixelSizeMode(bool pixels);

    // The formula as MathML; empty when the document holds none.
    QString toMathML() const;
    // Logs the tree, one line per node.
    void dump() const;

private:
    std::unique_ptr<MmlDocument> m_doc;
};
