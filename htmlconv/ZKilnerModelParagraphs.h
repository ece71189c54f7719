/*
 * Declares an interface in which paragraph formats are handled by number: some calls return format
 * ids, others answer questions about a line, and the rest build and read lists. The window is
 * looked up anew on each call, so no window pointer is held between calls. For an unknown window
 * the calls returning a format id give -1, KilnerGetParaAttr gives AttrNotSet, KilnerGetParaList
 * leaves the answer to the write queries, and the others give 0.
 */
#pragma once

#include "IKilnerParagraphs.h"
#include "ZKilnerModelCore.h"

class ZKilnerWriteQueries;

// The paragraph formats and lists of the in-memory editor's documents: each
// operation of the paragraph interface recorded and run on the window's
// format table (ZKilnerParaTable), list table (ZKilnerListTable) and line
// facts.
class ZKilnerModelParagraphs : public virtual IKilnerParagraphs
{
public:
    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    ZKilnerModelParagraphs(ZKilnerModelCore& core, ZKilnerWriteQueries& writing);
    ZKilnerModelParagraphs(const ZKilnerModelParagraphs&) = delete;
    ZKilnerModelParagraphs& operator=(const ZKilnerModelParagraphs&) = delete;

    int KilnerSetParaSpacing(KilnerWnd wnd, int before, int after, int line, int extra) override;
    // Returns a format id; `index` must be -1, and a nonzero `create` allows a new entry to be
    // added.
    int KilnerCreateParaId(KilnerWnd wnd, int index, int create, const KilnerParaAttributes& attributes,
                           int listRef, KilnerColor background) override;
    int KilnerGetLineParam(KilnerWnd wnd, int line, int item) override;
    // `line` is a line number from 0 up, or a format id with its sign turned.
    int KilnerGetParaAttr(KilnerWnd wnd, int line, int reserved, int item) override;
    // Returns 1 and fills `start` and `style` only for a line whose paragraph is in a list with
    // known numbering.
    int KilnerGetParaNumbering(KilnerWnd wnd, int reserved, int line, int reserved2, int* start,
                               int reserved3, int* style, int reserved4) override;
    int KilnerGetParaSpaceAfter(KilnerWnd wnd, int line) override;
    int KilnerIsParaBidi(KilnerWnd wnd, int line) override;
    int KilnerGetParaAuxData(KilnerWnd wnd, int auxId) override;
    int KilnerFindList(KilnerWnd wnd, const char* name) override;
    int KilnerCreateList(KilnerWnd wnd, int kind, int reserved, int reserved2, const char* name, int simple,
                         int reserved3) override;
    int KilnerCreateListOverride(KilnerWnd wnd, int kind, int reserved, int reserved2, int listId,
                                 int reserved3, int reserved4) override;
    int KilnerSetListLevel(KilnerWnd wnd, int kind, int listId, int level, int start, int numbering,
                           int reserved, const char* text, int reserved2, int reserved3) override;
    int KilnerGetListRefWithStyle(KilnerWnd wnd, int overrideId, int level, int style) override;
    // This call and the next three derive a new id from `paraId`, whose own format stays as it
    // was. To combine changes, pass the id returned by one as the `paraId` of the next.
    int KilnerParaIdWithDirection(KilnerWnd wnd, int paraId, int direction) override;
    int KilnerParaIdWithBlockSize(KilnerWnd wnd, int paraId, int blockValue, int blockHeight) override;
    int KilnerParaIdWithRule(KilnerWnd wnd, int paraId, KilnerColor color, int height) override;
    int KilnerParaIdInBlockBox(KilnerWnd wnd, int paraId, int blockBox) override;
    int KilnerGetParaList(KilnerWnd wnd, int line, int* bullet, int* level, int* overrideId,
                          int* listFlags) override;
    int KilnerGetOverrideList(KilnerWnd wnd, int overrideId, int* listId, int* overriddenLevels) override;
    int KilnerGetParaAttribs(KilnerWnd wnd, int line, KilnerParaAttributes* attributes) override;
    // Same rules for `index` and `create` as KilnerCreateParaId, which it calls.
    int KilnerCreateParaIdPlain(KilnerWnd wnd, int index, int create,
                                const KilnerParaAttributes& attributes) override;
    int KilnerSetParaId(KilnerWnd wnd, int firstLine, int lastLine, int paraId) override;
    int KilnerSetParaFlags(KilnerWnd wnd, int firstLine, int lastLine, int flags) override;
    int KilnerGetListInfo(KilnerWnd wnd, int listId, int* levels) override;
    int KilnerGetListLevel(KilnerWnd wnd, int definition, int id, int level, int* style, char* text) override;
    int KilnerGetListLevelRef(KilnerWnd wnd, int overrideId, int level) override;

private:
    // The id of the format `paraId` changed by `change`, -1 for an unknown one.
    template <typename Change> int DerivedFormat(KilnerWnd wnd, int paraId, Change change);

    // Gives the window for a handle and takes the call record.
    ZKilnerModelCore& m_core;
    // Needed by KilnerGetParaList only.
    ZKilnerWriteQueries& m_writing;
};
