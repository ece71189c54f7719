/*
 * Puts the MathML renderer's document behind the formula interface, as its sole owner.
 */
#pragma once

#include "Plot/IFormulaDocument.h"

#include <memory>

class QtMmlDocument;

// A formula over the MathML renderer's document. GUI thread.
class ZMmlFormulaDocument : public IFormulaDocument
{
public:
    ZMmlFormulaDocument();
    // Defined in the source file, where QtMmlDocument is complete; unique_ptr cannot delete a type
    // that is only declared.
    ~ZMmlFormulaDocument() override;
    ZMmlFormulaDocument(const ZMmlFormulaDocument&) = delete;
    ZMmlFormulaDocument& operator=(const ZMmlFormulaDocument&) = delete;

    bool SetContent(const QString& text) override;
    QString MathMLText() const override;

    const QtMmlDocument& GetDocument() const { return *m_document; }

private:
    std::unique_ptr<QtMmlDocument> m_document;
};
