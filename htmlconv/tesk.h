#pragma once

#include "IKilnerEditor.h"

#include <cstdint>

// The library's exports: plain functions with undecorated names. Each takes
// the editor window first unless said otherwise and answers 1 for success and
// 0 for failure. Their ordinals in the original export table, kept for
// hosts that bind by number:
//   WEP 1, TeskLoadControl 2, TeskInitialize 3, KilnerCallback 5,
//   TeskSetBkColor 19, TeskSetFontSizeTbl 58, TeskGetTopWin 59,
//   TeskInitialize2 101, TeskGetLastMessage 114, TeskSetPictFileBase 104,
//   TeskIsHttpFile 105, TeskSetDownloadDir 106, TeskInternetGet 107,
//   TeskIsLocalFile 108, TeskGetCurPath 109, TeskSetPictFileBase2 112,
//   TeskSetDownloadDir2 113, TeskSetPictPrefix 115, TeskSetPictFolder 116,
//   TeskSetImageSrcFolder 117, TeskGetFormInfo 14, TeskGetFieldData 15,
//   TeskGetCurForm 92, TeskCheckScriptResult 102.
// The reader and window-state exports (TeskRead, TeskReadFromKilner,
// TeskSetFlags, TeskSetFlags2, TeskInViewMode, TeskModified, TeskSetReadOnly,
// TeskSetTarget, TeskGetTarget, TeskSetFrameName, TeskGetFrameName,
// TeskSetDefaultTarget, TeskSetActiveWnd, TeskGetActiveWnd, TeskSetDocTitle,
// TeskGetUsfList, TeskSetUserTag, TeskGetUserTag, TeskGetTagData,
// TeskPositionName, TeskClearWindow, TeskSetPicture) are bound by name.
// TeskGetLastMessageSized has no ordinal: it is the form of
// TeskGetLastMessage that knows its buffer's size (as are the other
// exports named ...Sized). TeskLparam2String 16, TeskString2Lparam 17 and
// TeskGetActiveWnd2 103 are bound by name.

#define TESK_EXPORT extern "C" __attribute__((visibility("default")))

// The insert option of the field commands that names a place of the text:
// the high bit with line × 65536 + column (lines up to 32767).
#define TESK_INSERT_AT(line, column)                                                                         \
    ((int)(0x80000000u | (((unsigned)(line)&0x7FFFu) << 16) | ((unsigned)(column)&0xFFFFu)))

// Texts the legacy exports copy out fit a buffer of this many bytes.
constexpr int TeskLegacyBufferSize = 2001;

TESK_EXPORT int WEP();
TESK_EXPORT int TeskLoadControl();
TESK_EXPORT int TeskInitialize(KilnerWnd wnd, KilnerWnd notifyWnd);
TESK_EXPORT int TeskInitialize2(KilnerWnd wnd, KilnerWnd notifyWnd, const char* scriptName,
                                const char* parentScriptName, const char* windowId, void* scriptObject);
// The editor's notifications: link clicks, the closing of a window, frame
// focus and size, the commands of form controls; the rest go to the host.
TESK_EXPORT std::intptr_t KilnerCallback(KilnerWnd wnd, unsigned message, std::uintptr_t wparam,
                                         std::intptr_t lparam);
// Follows a location change a form script made (in this window and its frames).
TESK_EXPORT int TeskCheckScriptResult(KilnerWnd wnd);
// Forms: the form holding the caret (-1 for none; the number of forms in
// *formCount), a form's action and method ("POST"/"GET", each buffer
// TeskLegacyBufferSize bytes) with its field count, and a field's type,
// name, check state and value (the value buffer valueSize bytes).
TESK_EXPORT int TeskGetCurForm(KilnerWnd wnd, int* formCount);
TESK_EXPORT int TeskGetFormInfo(KilnerWnd wnd, int form, char* action, char* method);
TESK_EXPORT int TeskGetFieldData(KilnerWnd wnd, int form, int number, char* name, int* checked, char* value,
                                 int valueSize);
TESK_EXPORT KilnerWnd TeskGetTopWin(KilnerWnd wnd);
// Copies the last error text (at most TeskLegacyBufferSize bytes with the
// terminator) into the buffer when it is not null; answers the last code.
TESK_EXPORT int TeskGetLastMessage(KilnerWnd wnd, char* text);
TESK_EXPORT int TeskGetLastMessageSized(KilnerWnd wnd, char* text, int size);
TESK_EXPORT int TeskSetBkColor(KilnerColor color);
TESK_EXPORT int TeskSetFontSizeTbl(int s1, int s2, int s3, int s4, int s5, int s6, int s7);

// Folders of downloaded and generated files. A folder gets a separator
// appended ("/" unless it is written with backslashes only) unless it ends in
// one or in a colon. Setting the download folder makes the picture file base
// that folder followed by "tesk_".
TESK_EXPORT int TeskSetPictFileBase(const char* text);
TESK_EXPORT int TeskSetPictFileBase2(KilnerWnd wnd, const char* text);
TESK_EXPORT int TeskSetPictPrefix(const char* text);
TESK_EXPORT int TeskSetPictFolder(const char* folder);
TESK_EXPORT int TeskSetImageSrcFolder(const char* folder);
TESK_EXPORT int TeskSetDownloadDir(const char* folder);
TESK_EXPORT int TeskSetDownloadDir2(KilnerWnd wnd, const char* folder);
// 1 for a text beginning "http:" or "https:" (as written).
TESK_EXPORT int TeskIsHttpFile(const char* text);
// 1 for a text whose second character is a colon or that holds a backslash.
TESK_EXPORT int TeskIsLocalFile(const char* text);
// The folder part of the window's document (TeskLegacyBufferSize bytes).
TESK_EXPORT int TeskGetCurPath(KilnerWnd wnd, char* buffer);
// Fetches a URL into `destination` (overwritten), through the process-wide
// cache when `useCache`; 0 when downloads are forbidden or fail.
TESK_EXPORT int TeskInternetGet(KilnerWnd wnd, const char* url, const char* destination, int useCache);

// Reading HTML into a window: from the named file or URL (from memory 0) or
// from the first memory length bytes of a global memory block; the caret
// goes to the anchor named last when there is one. 1 for a completed read.
TESK_EXPORT int TeskRead(KilnerWnd wnd, int fromMemory, const char* fileName, std::uintptr_t memory,
                         int memoryLength, const char* anchorName);
// As TeskRead, also for a window that was never initialised (it is left so).
TESK_EXPORT int TeskReadFromKilner(KilnerWnd wnd, int fromFile, const char* fileName, std::uintptr_t memory,
                                   int byteCount);

// Window state. The option bits of the window's context (window 0: the
// default of contexts made later); set 1 adds the bits, 0 clears them;
// answers the bits after the change.
TESK_EXPORT int TeskSetFlags(KilnerWnd wnd, int set, int bits);
TESK_EXPORT int TeskSetFlags2(KilnerWnd wnd, int set, int bits);
TESK_EXPORT int TeskInViewMode(KilnerWnd wnd);
TESK_EXPORT int TeskModified(KilnerWnd wnd);
TESK_EXPORT int TeskSetReadOnly(KilnerWnd wnd, int readOnly);
// Texts copied out fill at most TeskLegacyBufferSize bytes with the terminator.
TESK_EXPORT int TeskSetTarget(KilnerWnd wnd, const char* name);
TESK_EXPORT int TeskGetTarget(KilnerWnd wnd, char* buffer);
TESK_EXPORT int TeskSetFrameName(KilnerWnd wnd, const char* name);
TESK_EXPORT int TeskGetFrameName(KilnerWnd wnd, char* buffer);
TESK_EXPORT int TeskSetDefaultTarget(KilnerWnd wnd, const char* name);
TESK_EXPORT int TeskSetActiveWnd(KilnerWnd wnd);
TESK_EXPORT KilnerWnd TeskGetActiveWnd(KilnerWnd wnd);
TESK_EXPORT int TeskSetDocTitle(KilnerWnd wnd, const char* title);
TESK_EXPORT int TeskGetUsfList(KilnerWnd wnd);
// User tags: an empty text removes the tag.
TESK_EXPORT int TeskSetUserTag(KilnerWnd wnd, int id, const char* text);
TESK_EXPORT int TeskGetUserTag(KilnerWnd wnd, int id, char* buffer);
// The index of the first tag-data record at or after start of that type and
// id, or -1; each out argument may be null.
TESK_EXPORT int TeskGetTagData(KilnerWnd wnd, int type, int id, int start, int* value1, int* value2,
                               char* text1, char* text2);
// Moves the caret to a named anchor: 1 when found.
TESK_EXPORT int TeskPositionName(KilnerWnd wnd, const char* name);
TESK_EXPORT int TeskClearWindow(KilnerWnd wnd);
// Replaces the file of a picture (type 1 BMP, 2 GIF, 3 WMF, 4 TIFF, 5 JPEG,
// 6 PNG), keeping its size, flags, alignment and map kind.
TESK_EXPORT int TeskSetPicture(KilnerWnd wnd, int picture, int type, const char* fileName);

// Writing a window's content as HTML (XHTML): target 0 the named file, 1 a
// global memory block handed to the caller (memory and size out), 2 a file
// the user picks (or the editor's rich text). fileName holds at least 257
// bytes. 1 when written, 0 when cancelled or failed.
TESK_EXPORT int TeskWrite(KilnerWnd wnd, int target, char* fileName, std::uintptr_t* memory, int* size,
                          int selectionOnly);
// Saves as the document was opened (HTML or the editor's rich text); to
// memory, or with an empty name to a file the user picks.
TESK_EXPORT int TeskSave(KilnerWnd wnd, int toMemory, char* fileName, std::uintptr_t* memory, int* size);
// Saves any editor window as HTML (toFile 0: to memory), also one that was
// never initialised (it is left so).
TESK_EXPORT int TeskSaveFromKilner(KilnerWnd wnd, int toFile, char* fileName, std::uintptr_t* memory, int* size);
// Offers to save a modified document, then closes the window.
TESK_EXPORT int TeskClose(KilnerWnd wnd, int toMemory, char* fileName, std::uintptr_t* memory, int* size);
// Empties the window after offering to save a modified document.
TESK_EXPORT int TeskNewFile(KilnerWnd wnd);
// Asks for an HTML or rich-text file and loads it.
TESK_EXPORT int TeskOpenFile(KilnerWnd wnd);
// Writes the document as HTML to memory and reads it back.
TESK_EXPORT int TeskReformat(KilnerWnd wnd);

// Paragraph kinds for the caret's paragraph or every paragraph of the
// selection (rule paragraphs keep theirs). Repaint asks for a redraw.
TESK_EXPORT int TeskParaNormal(KilnerWnd wnd, int repaint);
// Level 0-7 (0: no header; list fields are kept).
TESK_EXPORT int TeskSetHeader(KilnerWnd wnd, int level, int repaint);
// Type 1 block quote, 2 address, 4 preformatted.
TESK_EXPORT int TeskSetMiscParaType(KilnerWnd wnd, int type, int repaint);
TESK_EXPORT int TeskSetList(KilnerWnd wnd, int type, int level, int part, int repaint);
// Type 0, 1 numbered, 2 bulleted, 5 definition; level 0-7; part 0, 1 term,
// 2 description; numbering 0 decimal, 1 "A", 2 "a", 3 "I", 4 "i".
TESK_EXPORT int TeskSetListEx(KilnerWnd wnd, int type, int level, int part, int numbering, int repaint);
TESK_EXPORT int TeskSetParaSpace(KilnerWnd wnd, int useDefault, int repaint);
TESK_EXPORT int TeskGetParaAttrib(KilnerWnd wnd, int* headerLevel, int* listType, int* listLevel,
                                  int* paraFlags, int* miscType);
// Width in pixels when positive (twips at the window's dpi).
TESK_EXPORT int TeskSetTableWidth(KilnerWnd wnd, int width, int repaint);

// Character styles and sizes of the selection, and the document colours.
TESK_EXPORT int TeskSetMiscCharType(KilnerWnd wnd, int element, int repaint);
TESK_EXPORT int TeskSetFontSize(KilnerWnd wnd, int size, int relative, int repaint);
TESK_EXPORT int TeskGetFontSize(KilnerWnd wnd, int* relative);
TESK_EXPORT int TeskSetNewBkColor(KilnerWnd wnd, KilnerColor color, int useColor);
TESK_EXPORT int TeskSetNewTextColor(KilnerWnd wnd, KilnerColor color);

// A document the editor loaded itself (RTF) made into HTML structure.
// Options bit 0x1 keeps large text as body text.
TESK_EXPORT int TeskRtfToHtml(KilnerWnd wnd, int reserved);
TESK_EXPORT int TeskRtfToHtmlEx(KilnerWnd wnd, int reserved, int options);

// Hyperlinks at the caret. Empty texts count as none; with neither text
// nor picture the link comes from the "LinkParam" dialog. Buffers hold
// TeskLongTextSize bytes and may be null.
TESK_EXPORT int TeskInsertLink(KilnerWnd wnd, const char* text, const char* picture, const char* href,
                               const char* name, int reserved, int option);
TESK_EXPORT int TeskUpdateLinkEx(KilnerWnd wnd, const char* href, const char* name, const char* target,
                                 int reserved);
TESK_EXPORT int TeskUpdateLink(KilnerWnd wnd, const char* href, const char* name, int reserved);
TESK_EXPORT int TeskGetLinkDataEx(KilnerWnd wnd, char* href, char* name, char* target);
TESK_EXPORT int TeskGetLinkData(KilnerWnd wnd, char* href, char* name);
// Pictures: alignment 0 bottom, 1 middle, 2 top, 3 left, 4 right; the
// insert option as for the fields below (the caret, or TESK_INSERT_AT a
// place of the text); the picture's id, 0 when refused.
TESK_EXPORT int TeskInsertPicture(KilnerWnd wnd, const char* file, int alignment, int serverMap,
                                  int formImage, int option);
TESK_EXPORT int TeskSetPictUseMap(KilnerWnd wnd, int picture, const char* mapName);
TESK_EXPORT int TeskSetBkPict(KilnerWnd wnd, const char* file);
// Horizontal rules: width per cent, thickness points, alignment 1024 left,
// 1 centre, 2 right (width or thickness below 1 asks with a dialog).
TESK_EXPORT int TeskInsertRule(KilnerWnd wnd, int repaint);
TESK_EXPORT int TeskEditRule(KilnerWnd wnd, int width, int thickness, int alignment, int repaint);
// Marks (on 1) or unmarks the paragraphs of the caret or selection as form paragraphs.
TESK_EXPORT int TeskSetForm(KilnerWnd wnd, int on, int repaint);
// The form of the caret's form block (negative: chosen in a dialog); 1, 0 when refused.
TESK_EXPORT int TeskSetFormId(KilnerWnd wnd, int form);
// A form's method (1 POST, else GET) and action; the form's index, -1 when refused.
TESK_EXPORT int TeskEditFormId(KilnerWnd wnd, int isNew, int form, int method, const char* action,
                               int useDialog);
// Fields at the caret (an empty name asks with a dialog): text types 0 line,
// 4 area, 7 password; button types 1 radio, 2 submit, 3 reset, 5 check box.
// An insert option from 0 up puts the field at the caret; TESK_INSERT_AT
// (line, column) puts it at that place of the text, where the caret moves
// (a place outside the text, or outside a form, is refused and the caret
// stays). The new field's control id, 0 when refused.
TESK_EXPORT int TeskInsertTextField(KilnerWnd wnd, const char* name, int type, int columns, int maxLength,
                                    int rows, const char* value, int option);
TESK_EXPORT int TeskInsertButtonField(KilnerWnd wnd, const char* name, int type, int checked,
                                      const char* caption, int option);
TESK_EXPORT int TeskInsertSelectField(KilnerWnd wnd, const char* name, int multiple, int rows, int option);
// Options of a selection list (control id negative: the field at the caret); 1, 0 when refused.
TESK_EXPORT int TeskAddSelectionItem(KilnerWnd wnd, int controlId, const char* text, const char* value,
                                     int selected, int insert);
TESK_EXPORT int TeskDelSelectionItem(KilnerWnd wnd, int controlId);

// The fonts of the style elements 0-19 and the look of hyperlinks, for
// every font of the document that belongs to them.
TESK_EXPORT int TeskGetFont(KilnerWnd wnd, int element, char* typeface, int* points, int* style,
                            KilnerColor* text, KilnerColor* background);
TESK_EXPORT int TeskSetFont(KilnerWnd wnd, int element, const char* typeface, int points, int style,
                            KilnerColor text, KilnerColor background, int repaint);
TESK_EXPORT int TeskSetFontDlg(KilnerWnd wnd, int element);
TESK_EXPORT int TeskGetLinkInfo(KilnerWnd wnd, int* style, KilnerColor* color);
TESK_EXPORT int TeskSetLinkInfo(KilnerWnd wnd, int style, KilnerColor color);
TESK_EXPORT int TeskSetLinkInfoDlg(KilnerWnd wnd);

// Menu command ids 12097-12179: run one, and whether its item is enabled
// and checked.
TESK_EXPORT int TeskCommand(KilnerWnd wnd, int id);
TESK_EXPORT int TeskMenuEnable(KilnerWnd wnd, int id);
TESK_EXPORT int TeskMenuSelect(KilnerWnd wnd, int id);

// Texts copied from one buffer to another (1; 0 for a null argument):
// Lparam2String and String2Lparam copy at most TeskLegacyBufferSize bytes
// with the terminator, the sized form at most `size`.
TESK_EXPORT int TeskLparam2String(const char* source, char* destination);
TESK_EXPORT int TeskString2Lparam(const char* source, char* destination);
TESK_EXPORT int TeskLparam2StringSized(const char* source, char* destination, int size);
// The frame window of the window's frameset that has the name, 0 for none.
TESK_EXPORT KilnerWnd TeskGetActiveWnd2(KilnerWnd wnd, const char* name);
// The forms of the exports that copy texts out which know their buffers'
// size (`size` bytes with the terminator, each text buffer of an export
// that has several); the legacy forms take TeskLegacyBufferSize bytes.
TESK_EXPORT int TeskGetCurPathSized(KilnerWnd wnd, char* buffer, int size);
TESK_EXPORT int TeskGetTargetSized(KilnerWnd wnd, char* buffer, int size);
TESK_EXPORT int TeskGetFrameNameSized(KilnerWnd wnd, char* buffer, int size);
TESK_EXPORT int TeskGetUserTagSized(KilnerWnd wnd, int id, char* buffer, int size);
TESK_EXPORT int TeskGetTagDataSized(KilnerWnd wnd, int type, int id, int start, int* value1, int* value2,
                                    char* text1, char* text2, int size);
TESK_EXPORT int TeskGetLinkDataExSized(KilnerWnd wnd, char* href, char* name, char* target, int size);
