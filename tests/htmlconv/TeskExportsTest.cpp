/*
 * Compares the function names that the built library exports with a list kept here, in both
 * directions. DefinedSymbols runs the nm tool on the library file and collects the names of the
 * wanted symbol types; the test then looks for each listed name among them, and for each exported
 * name with the Tesk prefix in the list. Adding, renaming or removing such an export therefore
 * means changing the list as well. No window or fixture is needed, since the library is read as a
 * file and none of its functions is called.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>
#include <QStringList>

namespace {

// The library's dynamic symbols of the given nm type letters.
QSet<QString> DefinedSymbols(const QString& types)
{
    QProcess nm;
    // Here -D reads the dynamic symbol table, the one other programs link against, and
    // --defined-only leaves out names the library itself imports.
    nm.start("nm", {"-D", "--defined-only", QStringLiteral(KINETRA_HTMLCONV_LIBRARY)});
    // A tool that cannot be started, takes longer than 60 seconds or ends with an error gives an
    // empty set. The exit code is looked at only after the process has finished, so the order of
    // the two conditions matters.
    if (!nm.waitForFinished(60000) || nm.exitCode() != 0)
        return {};
    QSet<QString> names;
    for (const QString& line : QString::fromLatin1(nm.readAllStandardOutput()).split('\n')) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        // A line such as "0000000000001a40 T TeskRead" splits into address, type and name. Lines
        // of another shape, like the empty one after the last line break, are passed over. The
        // type is matched with its case, and a string of several letters accepts any of them.
        if (fields.size() == 3 && types.contains(fields[1]))
            names.insert(fields[2]);
    }
    return names;
}

TEST(TeskExports, TheLibraryExportsItsFunctionsUnderUndecoratedNames)
{
    // T marks global functions in the code section. A C++ function exported without C linkage
    // would appear here under its mangled name, so the search for the plain name would fail.
    const QSet<QString> functions = DefinedSymbols("T");
    // Stops here when nm failed, because an empty set would otherwise report the whole list as
    // missing and hide the real cause.
    ASSERT_FALSE(functions.isEmpty()) << "nm gave nothing for " << KINETRA_HTMLCONV_LIBRARY;
    // WEP and KilnerCallback lack the Tesk prefix, so they are covered by the first loop alone:
    // the test notices when they disappear, but the second loop does not look at names like
    // theirs.
    const char* exports[] = {"WEP",
                             "TeskLoadControl",
                             "TeskInitialize",
                             "TeskInitialize2",
                             "KilnerCallback",
                             "TeskGetTopWin",
                             "TeskGetLastMessage",
                             "TeskGetLastMessageSized",
                             "TeskSetBkColor",
                             "TeskSetFontSizeTbl",
                             "TeskInternetGet",
                             "TeskSetPictFileBase",
                             "TeskSetPictFileBase2",
                             "TeskSetPictPrefix",
                             "TeskSetPictFolder",
                             "TeskSetImageSrcFolder",
                             "TeskSetDownloadDir",
                             "TeskSetDownloadDir2",
                             "TeskIsHttpFile",
                             "TeskIsLocalFile",
                             "TeskGetCurPath",
                             "TeskRead",
                             "TeskReadFromKilner",
                             "TeskSetFlags",
                             "TeskSetFlags2",
                             "TeskInViewMode",
                             "TeskModified",
                             "TeskSetReadOnly",
                             "TeskSetTarget",
                             "TeskGetTarget",
                             "TeskSetFrameName",
                             "TeskGetFrameName",
                             "TeskSetDefaultTarget",
                             "TeskSetActiveWnd",
                             "TeskGetActiveWnd",
                             "TeskGetActiveWnd2",
                             "TeskLparam2String",
                             "TeskString2Lparam",
                             "TeskLparam2StringSized",
                             "TeskGetCurPathSized",
                             "TeskGetTargetSized",
                             "TeskGetFrameNameSized",
                             "TeskGetUserTagSized",
                             "TeskGetTagDataSized",
                             "TeskGetLinkDataExSized",
                             "TeskSetDocTitle",
                             "TeskGetUsfList",
                             "TeskSetUserTag",
                             "TeskGetUserTag",
                             "TeskGetTagData",
                             "TeskPositionName",
                             "TeskClearWindow",
                             "TeskSetPicture",
                             "TeskCheckScriptResult",
                             "TeskGetCurForm",
                             "TeskGetFormInfo",
                             "TeskGetFieldData",
                             "TeskWrite",
                             "TeskSave",
                             "TeskSaveFromKilner",
                             "TeskClose",
                             "TeskNewFile",
                             "TeskOpenFile",
                             "TeskReformat",
                             "TeskParaNormal",
                             "TeskSetHeader",
                             "TeskSetMiscParaType",
                             "TeskSetList",
                             "TeskSetListEx",
                             "TeskSetParaSpace",
                             "TeskGetParaAttrib",
                             "TeskSetTableWidth",
                             "TeskSetMiscCharType",
                             "TeskSetFontSize",
                             "TeskGetFontSize",
                             "TeskSetNewBkColor",
                             "TeskSetNewTextColor",
                             "TeskRtfToHtml",
                             "TeskRtfToHtmlEx",
                             "TeskInsertLink",
                             "TeskUpdateLinkEx",
                             "TeskUpdateLink",
                             "TeskGetLinkDataEx",
                             "TeskGetLinkData",
                             "TeskInsertPicture",
                             "TeskSetPictUseMap",
                             "TeskSetBkPict",
                             "TeskInsertRule",
                             "TeskEditRule",
                             "TeskSetForm",
                             "TeskSetFormId",
                             "TeskEditFormId",
                             "TeskInsertTextField",
                             "TeskInsertButtonField",
                             "TeskInsertSelectField",
                             "TeskAddSelectionItem",
                             "TeskDelSelectionItem",
                             "TeskGetFont",
                             "TeskSetFont",
                             "TeskSetFontDlg",
                             "TeskGetLinkInfo",
                             "TeskSetLinkInfo",
                             "TeskSetLinkInfoDlg",
                             "TeskCommand",
                             "TeskMenuEnable",
                             "TeskMenuSelect"};
    // EXPECT lets the loop go on, so one run shows all the missing names.
    for (const char* name : exports)
        EXPECT_TRUE(functions.contains(QString::fromLatin1(name))) << name;
    // A set for the lookup below; a name entered twice in the list makes no difference.
    QSet<QString> listed;
    for (const char* name : exports)
        listed.insert(QString::fromLatin1(name));
    for (const QString& name : functions) {
        // Other exported symbols, such as mangled C++ names, are passed over on purpose of the
        // prefix test. A misspelled entry in the list shows up twice, as a missing name above and
        // as an unlisted export here.
        if (name.startsWith("Tesk")) {
            EXPECT_TRUE(listed.contains(name)) << "unlisted export " << name.toStdString();
        }
    }
}

} // namespace
