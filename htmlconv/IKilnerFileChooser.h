#pragma once

#include "IKilnerEditor.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// Asks a person for a file name: the Open or Save As dialog owned by an
// editor window, with a list of file types.
class IKilnerFileChooser
{
public:
    virtual ~IKilnerFileChooser() = default;

    // One file type: its description and its pattern ("*.HTM").
    using Filter = QPair<QByteArray, QByteArray>;

    // name: in the proposed name, out the chosen path. filterIndex: in the
    // 1-based type selected first, out the one selected when the dialog
    // closed. A Save As dialog asks before replacing a file. False when
    // cancelled.
    virtual bool ChooseFile(KilnerWnd owner, bool open, QByteArray& name, const QByteArray& defaultExtension,
                            const QList<Filter>& filters, int& filterIndex) = 0;
};
