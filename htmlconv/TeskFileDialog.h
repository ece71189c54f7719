#pragma once

#include "IKilnerFileChooser.h"

struct TeskContext;

// The one place the library asks for a file name (opening a file, saving
// as, the dialogs' browse buttons), through the chooser set here: the Qt
// file dialog unless a host or a test sets another.
class TeskFileDialog
{
public:
    // The longest name the dialog gives back, without the terminator.
    static constexpr int NameMax = 200;

    // A null chooser restores the Qt file dialog.
    static void SetChooser(IKilnerFileChooser* chooser);
    static IKilnerFileChooser* Chooser();

    // open: the Open dialog, else Save As. name: a buffer of NameMax + 1
    // bytes, in the proposed name, out the chosen path. filterText: pairs
    // of description and pattern, each item ended by "|" (left unchanged).
    // Answers the 1-based index of the file type selected, 0 when cancelled
    // or the filter text is empty. A chosen path longer than NameMax is
    // refused ("File name too long!", code 6) and answers 0.
    static int ShowFileDialog(TeskContext* context, int open, char* name, const char* defaultExtension,
                              const char* filterText);
    // The pairs of a filter text.
    static QList<IKilnerFileChooser::Filter> ParseFilters(const char* filterText);
};
