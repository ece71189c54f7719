#pragma once

#include "IKilnerEditor.h"
#include "ZKilnerDocumentStructure.h"
#include "ZKilnerEditingState.h"
#include "ZKilnerFontTable.h"
#include "ZKilnerLine.h"
#include "ZKilnerLineFacts.h"
#include "ZKilnerListTable.h"
#include "ZKilnerParaTable.h"
#include "ZKilnerPictureStore.h"

#include <QByteArray>
#include <QVector>

// The parts of one in-memory editor window the editing operations work on.
struct ZKilnerEditingDocument
{
    QVector<ZKilnerLine>& lines;
    ZKilnerFontTable& fonts;
    ZKilnerParaTable& formats;
    ZKilnerLineFacts& facts;
    ZKilnerDocumentStructure& structure;
    ZKilnerListTable& lists;
    ZKilnerEditingState& editing;
    ZKilnerPictureStore& pictures;
    int& caretLine;
    int& caretColumn;
    bool& modified;
};

// The in-memory editor's answers to the operations of the editing commands
// (paragraph formats and lists of lines, font facts, hyperlinks kept in the
// text, pictures, insertion at the caret, alignment), over one window's
// document. ZKilnerDocumentModel records each call and forwards it here;
// KilnerModelContract.md says what these answers decide.
class ZKilnerEditingOps
{
public:
    explicit ZKilnerEditingOps(const ZKilnerEditingDocument& document) : m_doc(document) {}

    int GetLineFlags(int line, int* cellId, int* flags);
    int IsTextLine(int line);
    int GetParaAttribs(int line, KilnerParaAttributes* attributes);
    int SetParaId(int firstLine, int lastLine, int paraId);
    int SetParaFlags(int firstLine, int lastLine, int flags);
    int GetParaList(int line, int* bullet, int* level, int* overrideId);
    int GetOverrideList(int overrideId, int* listId, int* overriddenLevels);
    int GetListInfo(int listId, int* levels);
    int GetListLevel(int definition, int id, int level, int* style, char* text);
    int GetListLevelRef(int overrideId, int level);
    int GetFontStyle(int font, int* style, int* auxiliaryId);
    int GetFontHtmlSize(int font);
    int SetTableWidth(int table, int width);
    int SetCaretFont(int font);
    int PictureName(int picture, int get, char* name);
    int LoadPictureFile(const char* fileName, int verticalAlign);
    int SavePicture(int picture, int format, const char* fileName);
    int InsertHyperlink(const char* text, const char* fieldData, int picture, int option);
    int GetFieldData(char* buffer, int size);
    int SetFieldData(const char* fieldData);
    int GetPictureMap(int picture);
    int GetMapArea(int map, int area, char* alt, char* href, char* target);
    int SetMapArea(int map, int area, const char* alt, const char* href, const char* target);
    int SetPictureAttrib(int picture, int flags, int alignment, int mapKind);
    int SetPictureFloat(int picture, int side, int reserved);
    int InsertObject(int object, int option);
    int SetCaretPos(int line, int column, int reserved);
    int InsertTextPara(const char* text, int paraId, int repaint);
    int SetParaAlignment(int alignment, int set, int repaint);
    int GetFontIdAt(int line, int column);

    // Empties the document for a load: lines, fonts, formats, tables, lists,
    // caret and selection.
    void ResetForLoad();

private:
    // Puts characters into the caret's line at the caret, all in one font
    // (for an object character, the object's id); the caret moves past them.
    bool InsertAtCaret(const QByteArray& text, const QVector<quint16>& fonts);
    // The run of hidden characters (the field data) before the hyperlink
    // at the caret: its line, start and length; false when there is none.
    bool FieldDataAtCaret(int* lineOut, int* startOut, int* lengthOut) const;
    void SetCaret(int line, int column);

    ZKilnerEditingDocument m_doc;
};
