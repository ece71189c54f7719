// The number readers of the library's dialogs over whatever a person could
// type into a dialog item: the first byte picks the check's kind and bounds,
// the rest is the item's text.
#include "TeskDialogs.h"
#include "TeskLibrary.h"
#include "ZHeadlessPrompt.h"
#include "ZKilnerDocumentModel.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZKilnerDocumentModel model;
    static ZHeadlessPrompt prompt;
    TeskLibrary::Instance().Attach(&model, &prompt);
    const uint8_t selector = size > 0 ? data[0] : 0;
    QByteArray text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), int(size > 0 ? size - 1 : 0));
    text.replace('\0', ' ');

    const KilnerWnd dialog = model.CreateDialog();
    const KilnerWnd item = model.CreateControl(dialog, ZKilnerDocumentModel::ControlKind::Edit, 7, text);

    int value = -1;
    const int read = TeskDialogs::GetDlgItemNumber(dialog, 7, &value);
    if (read != 0 && read != 1)
        std::abort();
    if (value < 0 || (read == 0 && value != 0))
        std::abort();
    // What was read must be the digits typed (within the first 100 characters).
    if (read == 1 && value > 0) {
        const QByteArray digits = text.left(TeskDialogs::ItemTextMax).trimmed();
        if (digits.toLongLong() != value)
            std::abort();
    }

    const double minimum = (selector & 0x0F) - 4.0;
    const double maximum = minimum + (selector >> 4);
    const char kind = (selector & 1) ? 'I' : 'F';
    const int checked = TeskDialogs::CheckDlgItemValue(dialog, kind, 7, minimum, maximum);
    if (checked == 1 && kind == 'F') {
        double v = 0;
        if (!TeskDialogs::ReadDouble(text.left(TeskDialogs::ItemTextMax).constData(), &v) ||
            !std::isfinite(v) || v < minimum || v > maximum)
            std::abort();
    }
    // The item's text is never changed.
    char after[TeskDialogs::ItemTextMax + 1];
    model.SendMessage(item, KilnerMsgGetText, sizeof after, reinterpret_cast<std::intptr_t>(after));
    if (QByteArray(after) != text.left(TeskDialogs::ItemTextMax))
        std::abort();

    model.DestroyWindow(dialog);
    model.ClearCalls();
    prompt.Clear();
    return 0;
}
