#pragma once

#include <memory>

class QDomElement;
class ZCalcExpression;
class ZCalcSaveOpenHelper;
class ZCalcScopedExpression;

// A line's "Expression" element: its options ("UsesDeg", "UsesDC", "UsesTM"
// as "TRUE"/"FALSE"), the EUID of its result, the validity and unknown
// character of a pending assignment ("ExpValidity", "UnknownChar") and its
// tree, written and read through the save helper its scope has while the
// scope is saved or loaded. A
// tree read in is converted from the decimal separator it was saved with;
// an assignment whose symbol already has another EUID keeps the one the
// result sources agree on. GUI thread.
class ZCalcLineElement
{
public:
    // helper: the scope's save helper, or null outside a save or load.
    ZCalcLineElement(ZCalcScopedExpression& line, ZCalcSaveOpenHelper* helper)
        : m_line(line), m_helper(helper)
    {
    }

    // Writes nothing for an empty line or without a helper.
    void Save(QDomElement& element) const;
    // The expression the element holds (unchecked; without a tree, status
    // NoTree); null without a helper.
    std::unique_ptr<ZCalcExpression> Read(QDomElement& element);

private:
    ZCalcScopedExpression& m_line;
    ZCalcSaveOpenHelper* m_helper;
};
