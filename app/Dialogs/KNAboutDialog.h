#pragma once

#include "Plot/ZAppDialog.h"

// The About box: the application's name, its version and its maker; only
// the close button (and Escape) end it. GUI thread.
class KNAboutDialog : public ZAppDialog
{
    Q_OBJECT

public:
    // `version` is the program's version text ("2.2.0.2").
    KNAboutDialog(const QString& version, QQmlEngine* engine, QWidget* owner);
};
