#pragma once

#include "IKilnerFrames.h"
#include "ZKilnerModelCore.h"

class ZKilnerDocumentModel;
class ZKilnerFrameTree;

// The frames of the in-memory editor: text frames and block boxes inside a
// document, and frame windows, the child editor windows kept in the frame
// tree (ZKilnerFrameTree), each operation recorded.
class ZKilnerModelFrames : public virtual IKilnerFrames
{
public:
    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    ZKilnerModelFrames(ZKilnerModelCore& core, ZKilnerFrameTree& frameTree, ZKilnerDocumentModel& model);
    ZKilnerModelFrames(const ZKilnerModelFrames&) = delete;
    ZKilnerModelFrames& operator=(const ZKilnerModelFrames&) = delete;

    int KilnerCreateTextFrame(KilnerWnd wnd, int kind, int left, int top, int width, int height,
                              int parentFrame, int borderWidth, KilnerColor borderColor, int flags,
                              int flags2, int reserved, int* frameId, int reserved2) override;
    int KilnerSetFrameParam(KilnerWnd wnd, int frameObject, int item, int value) override;
    int KilnerCreateBlockBox(KilnerWnd wnd, int parentBox, int height, int leftIndent, int rightIndent,
                             KilnerColor background, int flags) override;
    KilnerWnd KilnerCreateChildWindow(KilnerWnd parent, const char* className, const char* title, int style,
                                      int x, int y, int width, int height) override;
    int KilnerMoveWindow(KilnerWnd wnd, int x, int y, int width, int height, int repaint) override;
    int KilnerDestroyWindow(KilnerWnd wnd) override;

private:
    ZKilnerModelCore& m_core;
    ZKilnerFrameTree& m_frameTree;
    ZKilnerDocumentModel& m_model;
};
