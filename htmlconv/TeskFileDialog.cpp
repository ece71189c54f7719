/*
 * Asks the user for a file name through a replaceable chooser and returns the number of the filter
 * picked, or 0 for none. ShowFileDialog parses the filter text, runs the chooser, gives the focus
 * back to the editor and only then judges the answer.
 */
#include "TeskFileDialog.h"

#include "TeskContext.h"
#include "TeskLibrary.h"
#include "ZQtFileChooser.h"

#include <cstring>

namespace {

IKilnerFileChooser* Fdg_chooser = nullptr;

IKilnerFileChooser& FdDefaultChooser()
{
    static ZQtFileChooser chooser;
    return chooser;
}

} // namespace

void TeskFileDialog::SetChooser(IKilnerFileChooser* chooser)
{
    Fdg_chooser = chooser;
}

IKilnerFileChooser* TeskFileDialog::Chooser()
{
    // Setting a null chooser brings back the default one, which is built the first time it is
    // needed.
    return Fdg_chooser ? Fdg_chooser : &FdDefaultChooser();
}

QList<IKilnerFileChooser::Filter> TeskFileDialog::ParseFilters(const char* filterText)
{
    // The caller's text is read, never changed: callers pass literals.
    const QList<QByteArray> items = QByteArray(filterText ? filterText : "").split('|');
    QList<IKilnerFileChooser::Filter> filters;
    // "HTML|*.htm|Text|*.txt|" splits into five items and gives two pairs. The empty item after
    // the last bar has no partner and is ignored.
    for (int i = 0; i + 1 < items.size(); i += 2) {
        if (items[i].isEmpty() && items[i + 1].isEmpty())
            break;
        filters.append({items[i], items[i + 1]});
    }
    return filters;
}

int TeskFileDialog::ShowFileDialog(TeskContext* context, int open, char* name, const char* defaultExtension,
                                   const char* filterText)
{
    if (!context || !name)
        return 0;
    const QList<IKilnerFileChooser::Filter> filters = ParseFilters(filterText);
    QByteArray chosen = QByteArray(name).left(NameMax);
    int filterIndex = filters.isEmpty() ? 0 : 1;
    const bool accepted =
        Chooser()->ChooseFile(context->editorWnd, open != 0, chosen,
                              QByteArray(defaultExtension ? defaultExtension : ""), filters, filterIndex);
    // The click that closed the dialog is the dialog's, not the editor's.
    if (IKilnerEditor* editor = TeskLibrary::Instance().Editor())
        editor->SetFocus(context->editorWnd);
    if (!accepted)
        return 0;
    // The caller's buffer must hold NameMax characters and a terminator. A longer name is reported
    // and the buffer stays unchanged.
    if (chosen.size() > NameMax)
        return TeskLibrary::Instance().ReportError(context, "File name too long!", 6);
    std::memcpy(name, chosen.constData(), size_t(chosen.size()) + 1);
    return filters.isEmpty() ? 0 : std::max(filterIndex, 1);
}
