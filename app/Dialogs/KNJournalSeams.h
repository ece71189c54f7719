#pragma once

#include <QString>

#include <functional>

class QClipboard;
class QImage;
class QPrinter;

// What the journal reaches outside the program through, so that tests run it
// against fakes. An empty member means the program's own: Qt's save-file
// dialog, the system print dialog, the application's clipboard and a warning
// box over the journal.
struct KNJournalSeams
{
    // The file to save into; empty when the user cancelled.
    std::function<QString(const QString& caption, const QString& folder, const QString& filter)>
        getSaveFileName;
    // Lets the user choose a printer and its settings; true when accepted.
    std::function<bool(QPrinter& printer)> execPrintDialog;
    // The clipboard to copy to; null when there is none.
    std::function<QClipboard*()> clipboard;
    // Writes the picture as PNG to the path; false with a reason when it
    // could not. Empty: written through a save file, so that a failed write
    // leaves an existing file as it was.
    std::function<bool(const QImage& picture, const QString& path, QString* reason)> writePng;
    // Tells the player that something went wrong.
    std::function<void(const QString& title, const QString& message)> showWarning;
    // The user's pictures folder, which may not exist.
    std::function<QString()> picturesFolder;
};
