/*
 * Moves content between a text item's document and mime data, in both directions. Outgoing data is
 * built from the item's cursor, with a single selected formula treated apart from other
 * selections. Incoming data is tested by CanInsert and applied by Insert, and in both a formula
 * format takes precedence over HTML, and HTML over plain text. Insert does not ask the validator,
 * so callers test first, as Paste does. The clipboard entry points go through the item's own mime
 * functions rather than calling the ones here directly.
 */
#include "Plot/ZTextItemClipboard.h"

#include "Foundation/Bytes/TextHelpers.h"
#include "Plot/IGUIAppearance.h"
#include "Plot/ZTextItemWidget.h"
#include "Plot/ZTextMimeCodec.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocument>
#include <QValidator>

namespace {

const QString kItemPlainTextFormat = QStringLiteral("text/plain");
const QString kItemHtmlFormat = QStringLiteral("text/html");

QClipboard* ItemClipboard()
{
    return QGuiApplication::clipboard();
}

const QMimeData* ItemClipboardData()
{
    QClipboard* clipboard = ItemClipboard();
    // Null without a clipboard; CanInsert answers false for null data.
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

} // namespace

ZTextItemClipboard::ZTextItemClipboard(ZTextItemWidget& owner) : m_item(owner) {}

QStringList ZTextItemClipboard::Formats()
{
    return QStringList{kItemPlainTextFormat, kItemHtmlFormat} + ZTextMimeCodec::MathMLFormats();
}

bool ZTextItemClipboard::HasFormulaFormat(const QMimeData* source)
{
    for (const QString& format : ZTextMimeCodec::MathMLFormats()) {
        if (source->hasFormat(format))
            return true;
    }
    return false;
}

QString ZTextItemClipboard::FormulaTextOf(const QMimeData* source)
{
    for (const QString& format : ZTextMimeCodec::MathMLFormats()) {
        // The first format present decides, even when it decodes to nothing; later ones are not
        // tried. The source must not be null.
        if (source->hasFormat(format))
            return ZTextMimeCodec::DecodeMathML(source->data(format));
    }
    return QString();
}

bool ZTextItemClipboard::CanPaste() const
{
    return m_item.CanInsertFromMimeData(ItemClipboardData());
}

void ZTextItemClipboard::Cut()
{
    QTextCursor cursor = m_item.textCursor();
    if (m_item.IsReadOnly() || !cursor.hasSelection())
        return;
    // The data has to be made while the selection still exists, so this comes before the removal.
    // The clipboard takes ownership of the mime data.
    if (QClipboard* clipboard = ItemClipboard())
        clipboard->setMimeData(m_item.CreateMimeDataFromSelection(), QClipboard::Clipboard);
    cursor.removeSelectedText();
    // The local cursor made the edit; handing it back puts the item's cursor where the text was
    // removed.
    m_item.setTextCursor(cursor);
    emit m_item.copyAvailable(false);
}

void ZTextItemClipboard::Copy()
{
    if (!m_item.textCursor().hasSelection())
        return;
    if (QClipboard* clipboard = ItemClipboard())
        clipboard->setMimeData(m_item.CreateMimeDataFromSelection(), QClipboard::Clipboard);
}

void ZTextItemClipboard::Paste()
{
    const QMimeData* data = ItemClipboardData();
    if (m_item.CanInsertFromMimeData(data))
        m_item.InsertFromMimeData(data);
}

QSharedPointer<IFormulaDocument> ZTextItemClipboard::SelectedFormula() const
{
    // Any selection of exactly the one object character counts, whichever
    // way it was made: the format is read from a cursor just behind it.
    const QTextCursor cursor = m_item.textCursor();
    if (cursor.selectionEnd() - cursor.selectionStart() != 1 ||
        cursor.selectedText() != QString(QChar::ObjectReplacementCharacter))
        return {};
    // A cursor's charFormat describes the character before it. For a selection from 4 to 5 the
    // probe stands at 5 and reads the object at 4, even if the selection was dragged backwards and
    // the item's cursor stands at 4.
    QTextCursor probe(m_item.document());
    probe.setPosition(cursor.selectionStart() + 1);
    const QTextCharFormat format = probe.charFormat();
    // Other inline objects, such as images, use the same replacement character, so only the object
    // type tells a formula.
    if (format.objectType() != ZTextItemWidget::kFormulaObjectType)
        return {};
    return format.property(ZTextItemWidget::kFormulaProperty).value<QSharedPointer<IFormulaDocument>>();
}

QMimeData* ZTextItemClipboard::CreateMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    if (const QSharedPointer<IFormulaDocument> formula = SelectedFormula()) {
        // Each format carries the same MathML bytes, so a target that takes only plain text
        // receives the markup. Pasted back into an item, the MathML formats win and it becomes a
        // formula again.
        const QByteArray bytes = ZTextMimeCodec::EncodeMathML(formula->MathMLText());
        QStringList formats = ZTextMimeCodec::MathMLFormats();
        formats.insert(2, kItemPlainTextFormat);
        formats.insert(3, kItemHtmlFormat);
        for (const QString& format : formats)
            data->setData(format, bytes);
        return data;
    }
    const QTextDocumentFragment fragment(m_item.textCursor());
    data->setText(fragment.toPlainText());
    // The charset named in the HTML matches the UTF-8 bytes stored.
    data->setData(kItemHtmlFormat, fragment.toHtml("utf-8").toUtf8());
    return data;
}

QTextDocumentFragment ZTextItemClipboard::FragmentFrom(const QMimeData* source) const
{
    if (source->hasHtml()) {
        QString html = source->html();
        const IGUIAppearance* appearance = IGUIAppearance::Instance();
        // With legacy fonts, or without an appearance instance, the HTML keeps the font sizes it
        // came with.
        if (appearance && !appearance->IsUsingLegacyFonts())
            ConvertHtmlFontSizesToPixels(html, m_item.PasteResolution());
        return QTextDocumentFragment::fromHtml(html, m_item.document());
    }
    const QString text = source->text();
    if (!text.isNull())
        return QTextDocumentFragment::fromPlainText(text);
    return QTextDocumentFragment();
}

bool ZTextItemClipboard::PassesValidator(const QString& text) const
{
    if (!m_item.m_validator)
        return true;
    // validate may alter its arguments, so it gets a copy. It judges the piece alone, not the
    // item's text with the piece in it, and an Intermediate result passes, so an incomplete entry
    // can be pasted.
    QString copy = text;
    int position = 0;
    return m_item.m_validator->validate(copy, position) != QValidator::Invalid;
}

bool ZTextItemClipboard::CanInsert(const QMimeData* source) const
{
    if (!source)
        return false;
    // The validator sees the text that a paste would insert: the object
    // character of a formula, or the text of the HTML fragment, which may
    // differ from the data's plain text.
    if (HasFormulaFormat(source))
        return !FormulaTextOf(source).isEmpty() &&
               PassesValidator(QString(QChar::ObjectReplacementCharacter));
    if (!source->hasHtml() && source->text().isEmpty())
        return false;
    const QString inserted = FragmentFrom(source).toPlainText();
    // HTML that yields no characters is accepted without asking the validator.
    if (inserted.isEmpty())
        return source->hasHtml();
    return PassesValidator(inserted);
}

void ZTextItemClipboard::Insert(const QMimeData* source)
{
    if (!source || m_item.IsReadOnly())
        return;
    if (!HasFormulaFormat(source)) {
        const QTextDocumentFragment fragment = FragmentFrom(source);
        if (!fragment.isEmpty()) {
            QTextCursor cursor = m_item.textCursor();
            // Inserting replaces any selected text.
            cursor.insertFragment(fragment);
            m_item.setTextCursor(cursor);
        }
        m_item.EmitSizeAndCursorVisible();
        return;
    }
    const QString text = FormulaTextOf(source);
    // Data with a formula format that decodes to nothing inserts nothing, even if it also holds
    // text or HTML.
    if (text.isEmpty())
        return;
    InsertFormula(text);
    m_item.EmitSizeAndCursorVisible();
}

void ZTextItemClipboard::InsertFormula(const QString& mathML)
{
    const QSharedPointer<IFormulaDocument> formula =
        m_item.m_formulaFactory ? m_item.m_formulaFactory() : nullptr;
    // Without a factory, or when it returns null, the document stays unchanged.
    if (!formula)
        return;
    formula->SetContent(ZTextMimeCodec::PrepareMathML(mathML));
    QTextCharFormat format;
    format.setObjectType(ZTextItemWidget::kFormulaObjectType);
    // The format holds a shared pointer, so the document keeps the formula alive, and
    // SelectedFormula returns this same object, not a copy. Both the type and the property are
    // needed for it to be found.
    format.setProperty(ZTextItemWidget::kFormulaProperty, QVariant::fromValue(formula));
    QTextCursor cursor = m_item.textCursor();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
    m_item.setTextCursor(cursor);
}
