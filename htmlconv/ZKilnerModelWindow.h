#pragma once

#include "IKilnerEditor.h"
#include "KilnerEditState.h"
#include "ZKilnerChildControl.h"
#include "ZKilnerDocumentStructure.h"
#include "ZKilnerEditingState.h"
#include "ZKilnerFontTable.h"
#include "ZKilnerLine.h"
#include "ZKilnerLineFacts.h"
#include "ZKilnerListTable.h"
#include "ZKilnerParaTable.h"
#include "ZKilnerPictureStore.h"
#include "ZKilnerTableStore.h"
#include "ZKilnerTextFrames.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRect>
#include <QVector>

#include <cstdlib>
#include <memory>

// How a window of the in-memory editor is made.
struct KilnerWindowOptions
{
    bool readOnly = false;
    // What the window writes in the state record's size field.
    int stateRecordSize = KilnerEditState::Size;
    QRect textArea = QRect(QPoint(2, 3), QPoint(601, 402));
    bool verticalScrollBar = false;
    bool horizontalScrollBar = false;
    KilnerCallbackProc hostCallback = nullptr;
};

// One window of the in-memory editor: an editor window with its document,
// a dialog, or a child control of one.
struct ZKilnerModelWindow
{
    struct FreeDeleter
    {
        void operator()(char* block) const { std::free(block); }
    };

    bool editor = false;
    KilnerWindowOptions options;
    KilnerWnd parent = 0;

    // Editor windows.
    QVector<ZKilnerLine> lines = QVector<ZKilnerLine>(1);
    ZKilnerFontTable fonts;
    ZKilnerParaTable formats;
    ZKilnerLineFacts facts;
    int flags[8] = {};
    KilnerCallbackProc callback = nullptr;
    std::unique_ptr<char, FreeDeleter> userData;
    KilnerColor background = 0xFFFFFF;
    int htmlSize = 0; // the HTML size code last told
    int linkStyle = 0x4080;
    KilnerColor linkColor = 0xFF0000;
    QMap<int, int> keptWords; // words of the state record the model only keeps
    bool modified = false;
    int caretLine = 0;
    int caretColumn = 0;
    int docCharset = 0;
    QList<unsigned> commands;
    ZKilnerDocumentStructure structure;
    ZKilnerTableStore tables;
    ZKilnerListTable lists;
    ZKilnerEditingState editing;
    QMap<int, QByteArray> documentStrings;
    QByteArray docName;
    KilnerColor textColor = 0;
    int bkPicture = 0;
    int nextObjectId = 1;
    // The drawn object of each text frame, by frame id, and the next one's id.
    QHash<int, int> frameObjects;
    int nextFrameObject = ZKilnerTextFrames::FirstFrameObject;
    ZKilnerPictureStore pictures;

    // A child control's own state, and the controls of a dialog (with the
    // first child of each id, so that a window of many controls finds one at once).
    ZKilnerChildControl control;
    QVector<KilnerWnd> children;
    QHash<int, KilnerWnd> childById;
};
