#pragma once

#include "Plot/ZAppDialog.h"

// The save-changes question: Cancel (-1), Discard (0) and Save (1), left to
// right. GUI thread.
class KNSaveWarningBox : public ZAppDialog
{
    Q_OBJECT

public:
    KNSaveWarningBox(const QString& title, const QString& message, QQmlEngine* engine, QWidget* owner);
};
