/*
 * Forwards formula text to a QtMmlDocument and reads it back as MathML, keeping no copy of its
 * own.
 */
#include "Plot/ZMmlFormulaDocument.h"

#include "QtMmlDocument.h"

ZMmlFormulaDocument::ZMmlFormulaDocument() : m_document(std::make_unique<QtMmlDocument>()) {}

ZMmlFormulaDocument::~ZMmlFormulaDocument() = default;

bool ZMmlFormulaDocument::SetContent(const QString& text)
{
    return m_document->setContent(text);
}

QString ZMmlFormulaDocument::MathMLText() const
{
    return m_document->toMathML();
}
