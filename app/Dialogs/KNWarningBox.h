#pragma once

#include "Plot/ZAppDialog.h"

// An error or warning with a single OK (1). GUI thread.
class KNWarningBox : public ZAppDialog
{
    Q_OBJECT

public:
    KNWarningBox(const QString& title, const QString& message, QQmlEngine* engine, QWidget* owner);
};
