#pragma once

#include "IKilnerFileChooser.h"

// The file chooser of a program with a GUI: Qt's own (non-native) file
// dialog. Without a QApplication it cancels.
class ZQtFileChooser : public IKilnerFileChooser
{
public:
    bool ChooseFile(KilnerWnd owner, bool open, QByteArray& name, const QByteArray& defaultExtension,
                    const QList<Filter>& filters, int& filterIndex) override;
};
