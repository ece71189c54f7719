/*
 * Runs a modal Qt file dialog to open or save a file, starting from the caller's name and filter,
 * and writes both back only when the person accepts.
 */
#include "ZQtFileChooser.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>

bool ZQtFileChooser::ChooseFile(KilnerWnd, bool open, QByteArray& name, const QByteArray& defaultExtension,
                                const QList<Filter>& filters, int& filterIndex)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromLatin1(defaultExtension));
    QStringList nameFilters;
    for (const Filter& filter : filters) {
        // Both cases are listed so that a case-sensitive match finds either: "*.rtf" becomes
        // "(*.rtf *.RTF)".
        const QString pattern = QString::fromLatin1(filter.second);
        nameFilters << QStringLiteral("%1 (%2 %3)")
                           .arg(QString::fromLatin1(filter.first), pattern.toLower(), pattern.toUpper());
    }
    dialog.setNameFilters(nameFilters);
    // Filter numbers count from 1; 0 or a number past the end keeps the dialog's own first choice.
    if (filterIndex >= 1 && filterIndex <= nameFilters.size())
        dialog.selectNameFilter(nameFilters[filterIndex - 1]);
    if (!name.isEmpty())
        dialog.selectFile(QFile::decodeName(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    name = QFile::encodeName(dialog.selectedFiles().first());
    // A filter that is not found gives -1 + 1 = 0, which means no filter.
    filterIndex = int(nameFilters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}
