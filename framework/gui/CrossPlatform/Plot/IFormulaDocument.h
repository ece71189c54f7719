#pragma once

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

// A MathML formula that a text item holds as one object character: it reads
// the pasted MathML and writes it back for copying. The text items reach the
// MathML renderer only through this interface. GUI thread.
class IFormulaDocument
{
public:
    virtual ~IFormulaDocument() = default;

    // Reads the MathML text; true when it parsed, after which the document
    // holds the formula. A failed read leaves an empty document.
    virtual bool SetContent(const QString& text) = 0;
    // The held formula as MathML with an "mml:math" root whose elements are
    // all prefixed "mml:"; empty when the document holds no formula.
    virtual QString MathMLText() const = 0;
};

// A formula object's character format holds its document under this type.
Q_DECLARE_METATYPE(QSharedPointer<IFormulaDocument>)
