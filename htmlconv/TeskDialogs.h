#pragma once

#include "IKilnerEditor.h"

// The routines the library's parameter dialogs share: filling a list box,
// and reading and checking numbers typed into dialog items. Bad input is
// said in a box owned by the dialog, the item gets the focus, and the
// answer is 0; an item's text is never changed.
class TeskDialogs
{
public:
    // The longest item text read.
    static constexpr int ItemTextMax = 100;

    // Adds the text to the list box and attaches the data. 1, or 0 after a box.
    static int AddListItem(KilnerWnd dialog, int listId, const char* text, std::intptr_t data);
    // The item read as an unsigned decimal number (blanks trimmed; empty is 0).
    static int GetDlgItemNumber(KilnerWnd dialog, int itemId, int* value);
    // Kind 'I': the trimmed text as an unsigned decimal number (empty is 0);
    // any other kind: the text as a floating-point number. 1 when it reads and
    // lies within minimum..maximum.
    static int CheckDlgItemValue(KilnerWnd dialog, char kind, int itemId, double minimum, double maximum);

    // The text as an unsigned decimal number that fits an int; false otherwise.
    static bool ReadUnsigned(const char* text, int* value);
    // The text as a finite floating-point number (C locale; blanks around allowed).
    static bool ReadDouble(const char* text, double* value);

private:
    static void ItemText(KilnerWnd dialog, int itemId, char* buffer);
    static int Refuse(KilnerWnd dialog, int itemId, const char* text, const char* caption);
};
