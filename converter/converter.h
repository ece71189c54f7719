#pragma once

#include "ConverterText.h"

#include <QObject>
#include <QString>

#include <memory>

class IPlimConverter;

// The scripting object over the outside document converter: one conversion
// session per object, opened when it is made and again on demand, the
// converter's option values as named properties, and the converter's text
// results cut where it ended them. Every method hands its texts to the
// converter as 8-bit copies in the object's code page and passes the
// converter's result on.
//
// A call that cannot be made (the converter library or one of its functions
// is missing, a result length no buffer can hold, memory that runs out)
// raises a ConverterError to a C++ caller, and an error to a script caller
// when the object belongs to a script engine.
class converter : public QObject
{
    Q_OBJECT
    // The conversion directions, the flag bits of SetFlags, the header and
    // footer ids and kinds of SetHdrFtrText and the converter's message
    // codes: set when the object is made, writable, given no meaning here.
    Q_PROPERTY(int VAL_XLATE_HTML_TO_RTF MEMBER m_VAL_XLATE_HTML_TO_RTF)
    Q_PROPERTY(int VAL_XLATE_RTF_TO_HTML MEMBER m_VAL_XLATE_RTF_TO_HTML)
    Q_PROPERTY(int VAL_PLIMFLAG_RETURN_MSG_ID MEMBER m_VAL_PLIMFLAG_RETURN_MSG_ID)
    Q_PROPERTY(int VAL_PLIMFLAG_SEGMENT_ONLY MEMBER m_VAL_PLIMFLAG_SEGMENT_ONLY)
    Q_PROPERTY(int VAL_PLIMFLAG_EMBED_PICTURE MEMBER m_VAL_PLIMFLAG_EMBED_PICTURE)
    Q_PROPERTY(int VAL_PLIMFLAG_NO_PICT_PATH MEMBER m_VAL_PLIMFLAG_NO_PICT_PATH)
    Q_PROPERTY(int VAL_PLIMFLAG_LIST_TO_TEXT MEMBER m_VAL_PLIMFLAG_LIST_TO_TEXT)
    Q_PROPERTY(int VAL_PLIMFLAG_NO_LINK_IN_RTF MEMBER m_VAL_PLIMFLAG_NO_LINK_IN_RTF)
    Q_PROPERTY(int VAL_PLIMFLAG_WORDPAD_COMPATIBLE_PICT MEMBER m_VAL_PLIMFLAG_WORDPAD_COMPATIBLE_PICT)
    Q_PROPERTY(int VAL_PLIMFLAG_NO_SPAN_TAG MEMBER m_VAL_PLIMFLAG_NO_SPAN_TAG)
    Q_PROPERTY(int VAL_PLIMFLAG_NO_FONT MEMBER m_VAL_PLIMFLAG_NO_FONT)
    Q_PROPERTY(int VAL_PLIMFLAG_FLASH_SUPPORT MEMBER m_VAL_PLIMFLAG_FLASH_SUPPORT)
    Q_PROPERTY(int VAL_PLIMFLAG_XLATE_SINGLE_QUOTE MEMBER m_VAL_PLIMFLAG_XLATE_SINGLE_QUOTE)
    Q_PROPERTY(int VAL_PLIMFLAG_SAVE_PICT_AS_BMP MEMBER m_VAL_PLIMFLAG_SAVE_PICT_AS_BMP)
    Q_PROPERTY(int VAL_PLIMFLAG_PNG_RGB MEMBER m_VAL_PLIMFLAG_PNG_RGB)
    Q_PROPERTY(int VAL_PLIMFLAG_ENABLE_GDIPLUS MEMBER m_VAL_PLIMFLAG_ENABLE_GDIPLUS)
    Q_PROPERTY(int VAL_PLIMFLAG_WRITE_HTML_BULLET_CHAR MEMBER m_VAL_PLIMFLAG_WRITE_HTML_BULLET_CHAR)
    Q_PROPERTY(int VAL_PLIMFLAG_SKIP_DELETED_TEXT MEMBER m_VAL_PLIMFLAG_SKIP_DELETED_TEXT)
    Q_PROPERTY(int VAL_PLIMFLAG_IN_SERVER MEMBER m_VAL_PLIMFLAG_IN_SERVER)
    Q_PROPERTY(int VAL_PLIMFLAG_NO_CRLF MEMBER m_VAL_PLIMFLAG_NO_CRLF)
    Q_PROPERTY(int VAL_PLIMFLAG_NO_FIXED_TABLE_LAYOUT MEMBER m_VAL_PLIMFLAG_NO_FIXED_TABLE_LAYOUT)
    Q_PROPERTY(int VAL_PLIMFLAG_NO_INTERNET MEMBER m_VAL_PLIMFLAG_NO_INTERNET)
    Q_PROPERTY(int VAL_PLIMFLAG_NO_FLOATING_OBJECTS MEMBER m_VAL_PLIMFLAG_NO_FLOATING_OBJECTS)
    Q_PROPERTY(int VAL_HF_FIRST_HDR MEMBER m_VAL_HF_FIRST_HDR)
    Q_PROPERTY(int VAL_HF_FIRST_FTR MEMBER m_VAL_HF_FIRST_FTR)
    Q_PROPERTY(int VAL_HF_HDR MEMBER m_VAL_HF_HDR)
    Q_PROPERTY(int VAL_HF_FTR MEMBER m_VAL_HF_FTR)
    Q_PROPERTY(int VAL_HFTYPE_TEXT MEMBER m_VAL_HFTYPE_TEXT)
    Q_PROPERTY(int VAL_HFTYPE_RTF MEMBER m_VAL_HFTYPE_RTF)
    Q_PROPERTY(int VAL_HFTYPE_HTML MEMBER m_VAL_HFTYPE_HTML)
    Q_PROPERTY(int VAL_MSG_FILE_NOT_FOUND MEMBER m_VAL_MSG_FILE_NOT_FOUND)
    Q_PROPERTY(int VAL_MSG_NO_EDITOR_INSTANCE MEMBER m_VAL_MSG_NO_EDITOR_INSTANCE)
    Q_PROPERTY(int VAL_MSG_READ_ERROR MEMBER m_VAL_MSG_READ_ERROR)
    Q_PROPERTY(int VAL_MSG_WRITE_ERROR MEMBER m_VAL_MSG_WRITE_ERROR)
    Q_PROPERTY(int VAL_MSG_MEMORY_LOCK MEMBER m_VAL_MSG_MEMORY_LOCK)
    Q_PROPERTY(int VAL_MSG_OTHER MEMBER m_VAL_MSG_OTHER)

public:
    // Opens a session and sets the message-id flag; throws ConverterError
    // when the converter cannot be reached.
    converter(std::unique_ptr<IPlimConverter> plim, ConverterText text, QObject* parent = nullptr);
    // Ends the session, if one is open.
    ~converter() override;

    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;

    Q_INVOKABLE int ConvertFile(const QString& InFile, const QString& OutFile, int XlateType);
    Q_INVOKABLE QString ConvertBuffer(const QString& InData, int XlateType);
    Q_INVOKABLE int EndSession();
    Q_INVOKABLE int SetDownloadDir(const QString& DownloadDir);
    Q_INVOKABLE int SetImageSrcFolder(const QString& ImageSrcFolder);
    Q_INVOKABLE int SetPictPrefix(const QString& PictPrefix);
    Q_INVOKABLE int SetPictFolder(const QString& PictFolder);
    Q_INVOKABLE int SetPaperSize(int PaperSize, int PaperWidth, int PaperHeight);
    Q_INVOKABLE int SetPaperOrient(int PaperOrient);
    Q_INVOKABLE int SetPageMargin(int MargLeft, int MargRight, int MargTop, int MargBot);
    Q_INVOKABLE int SetFlags(int SetReset, int flags);
    Q_INVOKABLE int SetHdrFtrText(int HfId, int HfType, const QString& HfText);
    // The converter writes into copies: what it writes never reaches the
    // caller's texts.
    Q_INVOKABLE int GetLastMessage(const QString& message, const QString& DebugMsg);
    Q_INVOKABLE QString GetLastMessage1();
    Q_INVOKABLE QString GetLastMessage2();
    Q_INVOKABLE int ResetLastMessage();
    Q_INVOKABLE int GetPictCount();
    Q_INVOKABLE QString GetPictName(int idx);

    // The open session's handle, 0 when none is open.
    int Session() const;
    // errno as the converter left it after the last call.
    int LastDllError() const;

private:
    void OpenSessionFirst();
    // Ends the open session, if any, whatever the library answers.
    void EndSessionQuietly() noexcept;
    // A setter of one text, on the session as it is (0 after EndSession).
    int SetText(int (IPlimConverter::*setter)(int, const char*), const QString& text);
    QString LastMessageText(bool debugText);
    // Runs one call to the converter and keeps errno after it.
    template <typename Call> auto Forward(Call call);
    // Runs a method's body; a ConverterError, or any other failure (memory
    // that ran out among them) made one, becomes a script error when the
    // object belongs to a script engine (answering failed), else it goes on
    // to the C++ caller.
    template <typename Result, typename Body> Result Guarded(Body body, Result failed);

    int m_VAL_XLATE_HTML_TO_RTF = 1;
    int m_VAL_XLATE_RTF_TO_HTML = 2;
    int m_VAL_PLIMFLAG_RETURN_MSG_ID = 1;
    int m_VAL_PLIMFLAG_SEGMENT_ONLY = 2;
    int m_VAL_PLIMFLAG_EMBED_PICTURE = 4;
    int m_VAL_PLIMFLAG_NO_PICT_PATH = 8;
    int m_VAL_PLIMFLAG_LIST_TO_TEXT = 0x10;
    int m_VAL_PLIMFLAG_NO_LINK_IN_RTF = 0x20;
    int m_VAL_PLIMFLAG_WORDPAD_COMPATIBLE_PICT = 0x40;
    int m_VAL_PLIMFLAG_NO_SPAN_TAG = 0x80;
    int m_VAL_PLIMFLAG_NO_FONT = 0x100;
    int m_VAL_PLIMFLAG_FLASH_SUPPORT = 0x200;
    int m_VAL_PLIMFLAG_XLATE_SINGLE_QUOTE = 0x400;
    int m_VAL_PLIMFLAG_SAVE_PICT_AS_BMP = 0x800;
    int m_VAL_PLIMFLAG_PNG_RGB = 0x1000;
    int m_VAL_PLIMFLAG_ENABLE_GDIPLUS = 0x2000;
    int m_VAL_PLIMFLAG_WRITE_HTML_BULLET_CHAR = 0x4000;
    int m_VAL_PLIMFLAG_SKIP_DELETED_TEXT = 0x8000;
    int m_VAL_PLIMFLAG_IN_SERVER = 0x10000;
    int m_VAL_PLIMFLAG_NO_CRLF = 0x20000;
    int m_VAL_PLIMFLAG_NO_FIXED_TABLE_LAYOUT = 0x40000;
    int m_VAL_PLIMFLAG_NO_INTERNET = 0x100000;
    int m_VAL_PLIMFLAG_NO_FLOATING_OBJECTS = 0x400000;
    int m_VAL_HF_FIRST_HDR = 0;
    int m_VAL_HF_FIRST_FTR = 1;
    int m_VAL_HF_HDR = 2;
    int m_VAL_HF_FTR = 3;
    int m_VAL_HFTYPE_TEXT = 0;
    int m_VAL_HFTYPE_RTF = 1;
    int m_VAL_HFTYPE_HTML = 2;
    int m_VAL_MSG_FILE_NOT_FOUND = 1;
    int m_VAL_MSG_NO_EDITOR_INSTANCE = 2;
    int m_VAL_MSG_READ_ERROR = 3;
    int m_VAL_MSG_WRITE_ERROR = 4;
    int m_VAL_MSG_MEMORY_LOCK = 5;
    int m_VAL_MSG_OTHER = 99;

    std::unique_ptr<IPlimConverter> m_plim;
    ConverterText m_text;
    int m_session = 0;
    int m_lastDllError = 0;
};
