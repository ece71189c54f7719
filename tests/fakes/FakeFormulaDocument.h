#pragma once

#include "Plot/IFormulaDocument.h"

// A formula document that keeps the text it was given and writes back a
// fixed answer, so that text item tests see exactly what reached the formula
// and what copying takes from it.
class FakeFormulaDocument : public IFormulaDocument
{
public:
    explicit FakeFormulaDocument(QString mathML = QString()) : m_mathML(std::move(mathML)) {}

    bool SetContent(const QString& text) override
    {
        m_content = text;
        ++m_reads;
        return !text.isEmpty();
    }
    QString MathMLText() const override { return m_mathML; }

    QString GetContent() const { return m_content; }
    int GetReads() const { return m_reads; }

private:
    QString m_mathML;
    QString m_content;
    int m_reads = 0;
};
