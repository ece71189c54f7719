#pragma once

#include "IKilnerFields.h"
#include "ZKilnerModelCore.h"

class ZKilnerWriteQueries;

// The fields and links of the in-memory editor's documents: fonts that carry
// a field, a field's text, and the hyperlinks at the caret, each operation
// recorded.
class ZKilnerModelFields : public virtual IKilnerFields
{
public:
    // The windows and call record of `core` and the collaborators named;
    // all outlive this.
    ZKilnerModelFields(ZKilnerModelCore& core, ZKilnerWriteQueries& writing);
    ZKilnerModelFields(const ZKilnerModelFields&) = delete;
    ZKilnerModelFields& operator=(const ZKilnerModelFields&) = delete;

    int KilnerFontIdWithField(KilnerWnd wnd, int font, int type, const std::uint16_t* data) override;
    int KilnerGetFieldTextW(KilnerWnd wnd, int font, std::uint16_t* buffer, int size) override;
    int KilnerInsertHyperlink(KilnerWnd wnd, const char* text, const char* fieldData, int picture,
                              int option) override;
    int KilnerGetFieldData(KilnerWnd wnd, int reserved, char* buffer, int size) override;
    int KilnerSetFieldData(KilnerWnd wnd, const char* fieldData) override;

private:
    ZKilnerModelCore& m_core;
    ZKilnerWriteQueries& m_writing;
};
