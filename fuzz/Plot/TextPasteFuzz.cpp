// Pastes arbitrary bytes into a text item, as the clipboard would hand them
// over: the first byte picks the form (MathML under one of its formats, HTML
// with font sizes, or HTML beside a plain text that says something else);
// the rest are the data. No crash, no undefined behaviour; a formula paste
// inserts one object character or nothing, and what the formula writes back
// pastes into a second item as the same formula; a paste the validator
// lets through inserts only text the validator accepts.
#include "Plot/ZTextItemWidget.h"
#include "Plot/ZTextMimeCodec.h"
#include "fakes/FakeGUIAppearance.h"
#include "support/OffscreenApplication.h"

#include <QMimeData>
#include <QRegExpValidator>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using FuzzSupport::Check;

// The application and an appearance object with pixel fonts, so that pasted
// HTML font sizes are converted.
void EnsureApplication()
{
    FuzzSupport::EnsureOffscreenApplication("TextPasteFuzz");
    static FakeGUIAppearance* appearance = new FakeGUIAppearance;
    Q_UNUSED(appearance);
}

// The text the item gained around its unchanged ends.
QString Inserted(const QString& before, const QString& after)
{
    int start = 0;
    while (start < before.size() && start < after.size() && before.at(start) == after.at(start))
        ++start;
    return after.mid(start, after.size() - before.size());
}

void PasteFormula(const QString& format, const QByteArray& bytes)
{
    ZTextItemWidget item(nullptr, false);
    item.SetEditable(true);
    QMimeData data;
    data.setData(format, bytes);
    const bool accepted = item.CanInsertFromMimeData(&data);
    item.InsertFromMimeData(&data);
    const QString text = item.toPlainText();
    Check(text.isEmpty() || text == QString(QChar(QChar::ObjectReplacementCharacter)));
    Check(accepted == !text.isEmpty());
    if (text.isEmpty())
        return;

    item.selectAll();
    const QSharedPointer<IFormulaDocument> formula = item.SelectedFormula();
    Check(!formula.isNull());
    const QString written = formula->MathMLText();
    if (written.isEmpty())
        return;
    ZTextItemWidget again(nullptr, false);
    again.SetEditable(true);
    const std::unique_ptr<QMimeData> copied(item.CreateMimeDataFromSelection());
    again.InsertFromMimeData(copied.get());
    again.selectAll();
    Check(!again.SelectedFormula().isNull() && again.SelectedFormula()->MathMLText() == written);
}

void PasteHtml(const QString& html, const QString& plainText)
{
    ZTextItemWidget item(nullptr, false);
    item.SetEditable(true);
    item.SetValidatorRegExp(QRegExp(QStringLiteral("[^<>]*")));
    item.setPlainText(QStringLiteral("ab"));
    item.MoveCursor(QTextCursor::NextCharacter);
    QMimeData data;
    data.setHtml(html);
    if (!plainText.isNull())
        data.setText(plainText);
    const QString before = item.toPlainText();
    if (!item.CanInsertFromMimeData(&data))
        return;
    item.InsertFromMimeData(&data);
    const QString added = Inserted(before, item.toPlainText());
    QString probe = added;
    int position = 0;
    Check(item.GetValidator()->validate(probe, position) != QValidator::Invalid);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureApplication();
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, int(size - 1));
    const QStringList formats = ZTextMimeCodec::MathMLFormats();
    switch (data[0] % 3) {
    case 0:
        PasteFormula(formats.at((data[0] / 3) % formats.size()), bytes);
        break;
    case 1:
        PasteHtml(QString::fromUtf8(bytes), QString());
        break;
    default: {
        // The HTML and a plain text that differs, split at the first NUL.
        const int split = bytes.indexOf('\0');
        const QByteArray html = split < 0 ? bytes : bytes.left(split);
        const QByteArray text = split < 0 ? QByteArray() : bytes.mid(split + 1);
        PasteHtml(QString::fromUtf8(html), QString::fromUtf8(text));
        break;
    }
    }
    return 0;
}
