#pragma once

#include "Plot/ZAppDialog.h"

class KNNameInputData;

// Asks for a new player's name, or a new name for the player being edited:
// at most 32 characters, not starting with white space, not a name in use
// (the unchanged edited name excepted). OK and Enter end with 1, Cancel with
// 0, the close button and Escape with -1. GUI thread.
class KNNameInput : public ZAppDialog
{
    Q_OBJECT

public:
    // `initialName` is empty for a new player.
    KNNameInput(const QString& initialName, const QStringList& namesInUse, QQmlEngine* engine,
                QWidget* owner);
    ~KNNameInput() override;

    // Runs the dialog, then keeps the text the field holds.
    int exec() override;
    // The name the field held when the dialog ended.
    QString GetName() const { return m_name; }

private:
    KNNameInputData* m_data;
    QString m_name;
};
