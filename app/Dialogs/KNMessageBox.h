#pragma once

#include "Plot/ZAppDialog.h"

// A message with OK and, optionally, Cancel: OK ends with 1, Cancel, the
// close button and Escape with -1. GUI thread.
class KNMessageBox : public ZAppDialog
{
    Q_OBJECT

public:
    // With a Cancel button.
    KNMessageBox(const QString& title, const QString& message, const QString& okText,
                 const QString& cancelText, QQmlEngine* engine, QWidget* owner);
    // OK only.
    KNMessageBox(const QString& title, const QString& message, const QString& okText, QQmlEngine* engine,
                 QWidget* owner);
};
