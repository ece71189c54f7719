/*
 * Moves text between dialog items and the code that needs numbers, with messages sent through the
 * library's editor. GetDlgItemNumber and CheckDlgItemValue fetch the text with ItemText, parse it
 * with ReadUnsigned or ReadDouble, and end in Refuse when it does not fit.
 */
#include "TeskDialogs.h"

#include "TeskLibrary.h"
#include "TeskText.h"

#include <QLocale>

#include <climits>
#include <cmath>

void TeskDialogs::ItemText(KilnerWnd dialog, int itemId, char* buffer)
{
    // Set first, so that a missing editor or item reads as empty text. The buffer must hold
    // ItemTextMax + 1 bytes.
    buffer[0] = 0;
    IKilnerEditor* editor = TeskLibrary::Instance().Editor();
    if (!editor)
        return;
    const KilnerWnd item = editor->GetDlgItem(dialog, itemId);
    if (item)
        editor->SendMessage(item, KilnerMsgGetText, ItemTextMax + 1, reinterpret_cast<std::intptr_t>(buffer));
}

int TeskDialogs::Refuse(KilnerWnd dialog, int itemId, const char* text, const char* caption)
{
    TeskLibrary& library = TeskLibrary::Instance();
    library.ShowBox(dialog, text, caption);
    if (IKilnerEditor* editor = library.Editor()) {
        if (const KilnerWnd item = editor->GetDlgItem(dialog, itemId))
            editor->SetFocus(item);
    }
    return 0;
}

bool TeskDialogs::ReadUnsigned(const char* text, int* value)
{
    if (!text || !*text)
        return false;
    long long n = 0;
    for (const char* p = text; *p; ++p) {
        // Digits alone pass: a sign, a point or a blank inside makes the text fail.
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + (*p - '0');
        // Tested after each digit, so n stays far from overflowing: 2147483647 passes, 2147483648
        // fails. The caller's value is left alone on failure.
        if (n > INT_MAX)
            return false;
    }
    *value = int(n);
    return true;
}

bool TeskDialogs::ReadDouble(const char* text, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(QByteArray(text ? text : ""), &ok);
    // Infinity and NaN are refused here, because a NaN would slip through both range comparisons
    // in CheckDlgItemValue.
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

int TeskDialogs::AddListItem(KilnerWnd dialog, int listId, const char* text, std::intptr_t data)
{
    TeskLibrary& library = TeskLibrary::Instance();
    IKilnerEditor* editor = library.Editor();
    const KilnerWnd list = editor ? editor->GetDlgItem(dialog, listId) : 0;
    // A missing editor, list or text takes the error value without a message being sent.
    const std::intptr_t index = (list && text) ? editor->SendMessage(list, KilnerMsgListAddString, 0,
                                                                     reinterpret_cast<std::intptr_t>(text))
                                               : KilnerListError;
    if (index < 0) {
        library.ShowBox(0, "Error adding string to listbox", "Error");
        return 0;
    }
    if (editor->SendMessage(list, KilnerMsgListSetItemData, std::uintptr_t(index), data) == KilnerListError) {
        library.ShowBox(0, "Error adding value to listbox", "Error");
        return 0;
    }
    return 1;
}

int TeskDialogs::GetDlgItemNumber(KilnerWnd dialog, int itemId, int* value)
{
    int dummy = 0;
    // A null value pointer is allowed: the text is then still checked, and the number goes to the
    // dummy.
    int& out = value ? *value : dummy;
    out = 0;
    char text[ItemTextMax + 1];
    ItemText(dialog, itemId, text);
    TeskText::TrimBlanks(text);
    if (!text[0])
        return 1;
    if (!ReadUnsigned(text, &out)) {
        out = 0;
        return Refuse(dialog, itemId, "Invalid value", "Please reenter");
    }
    return 1;
}

int TeskDialogs::CheckDlgItemValue(KilnerWnd dialog, char kind, int itemId, double minimum, double maximum)
{
    char text[ItemTextMax + 1];
    ItemText(dialog, itemId, text);
    double v = 0;
    bool read = false;
    if (kind == 'I') {
        TeskText::TrimBlanks(text);
        int n = 0;
        // Empty text counts as 0 but still has to pass the range below, so a minimum of 1 refuses
        // it.
        read = !text[0] || ReadUnsigned(text, &n);
        v = n;
    } else {
        read = ReadDouble(text, &v);
    }
    if (!read || v < minimum || v > maximum)
        return Refuse(dialog, itemId, "Invalid value or value out of range", "");
    return 1;
}
