#pragma once

#include "Plot/IFormulaDocument.h"

#include <QSharedPointer>
#include <QStringList>
#include <QTextDocumentFragment>

class QMimeData;
class ZTextItemWidget;

// What a text item exchanges with the clipboard and with drops: a cut or
// copy puts a selected formula on the clipboard as MathML (in every MathML
// format and as text and HTML) and any other selection as text and HTML; a
// paste or a drop inserts a formula as a formula object and anything else
// as the fragment its HTML or text makes, when the item's validator passes
// what would be inserted. GUI thread only.
class ZTextItemClipboard
{
public:
    explicit ZTextItemClipboard(ZTextItemWidget& owner);
    ZTextItemClipboard(const ZTextItemClipboard&) = delete;
    ZTextItemClipboard& operator=(const ZTextItemClipboard&) = delete;

    // The formats the item offers to and takes from the clipboard.
    static QStringList Formats();
    static bool HasFormulaFormat(const QMimeData* source);
    // The first MathML format's formula; empty without one.
    static QString FormulaTextOf(const QMimeData* source);

    bool CanPaste() const;
    void Cut();
    void Copy();
    void Paste();
    // The formula document under the cursor's one selected character, or null.
    QSharedPointer<IFormulaDocument> SelectedFormula() const;
    QMimeData* CreateMimeDataFromSelection() const;
    bool CanInsert(const QMimeData* source) const;
    void Insert(const QMimeData* source);
    // Whether the validator (if any) leaves the text acceptable.
    bool PassesValidator(const QString& text) const;
    // The fragment a paste of the data would insert; empty when nothing would be.
    QTextDocumentFragment FragmentFrom(const QMimeData* source) const;

private:
    void InsertFormula(const QString& mathML);

    ZTextItemWidget& m_item;
};
