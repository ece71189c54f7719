#pragma once

#include "TeskEditDialogs.h"

class QDialog;

// Shows the editing dialogs as Qt Widgets dialogs: one widget per control
// of the dialog model (named "control<id>"), the model's procedure run on
// every click, and the model's state shown again after it; the font, colour
// and file choosers are Qt's own dialogs. Used when the process has a
// widget application and the host gave no dialog host of its own.
class ZWidgetDialogHost : public ITeskDialogHost
{
public:
    ZWidgetDialogHost() = default;
    ZWidgetDialogHost(const ZWidgetDialogHost&) = delete;
    ZWidgetDialogHost& operator=(const ZWidgetDialogHost&) = delete;

    void Exec(TeskDialogModel& model, const Command& command) override;
    bool ChooseColor(KilnerColor start, const KilnerColor custom[16], KilnerColor* chosen) override;
    bool ChooseFont(TeskFontChoice* font) override;
    bool ChooseOpenFile(const QByteArray& filter, const QByteArray& defaultExtension,
                        QByteArray* fileName) override;

    // The dialog being shown, null when none is.
    QDialog* CurrentDialog() const { return m_dialog; }

    // A filter of "label|pattern|" pairs as Qt's file dialog takes it.
    static QString FileDialogFilter(const QByteArray& filter);

private:
    QDialog* m_dialog = nullptr;
};
