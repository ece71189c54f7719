#pragma once

#include <QString>

class QSettings;

// Loads the chosen language's texts and hands them to the framework: the
// string tables, the hardware strings, the layout direction, the shared name,
// unit and number texts, the run parameters' names and the calculator's
// language. Runs once at start-up, after the calculation manager and the data
// repository exist. GUI thread.
class KinetraLanguageSetup
{
public:
    // The application's strings file base name ("Kinetra_<language>.txt").
    static const char* const kStringsBaseName;

    // language: the language asked for so far (may be empty); on return the
    // language in use when none was asked for. settings: the user settings.
    static void Run(QString& language, bool showStringIds, const QSettings& settings);

    // The loaded text of the id, or fallback when the table lacks it, so a
    // missing table never puts "bad resource ID" into the shared texts.
    static QString TextOr(int id, const QString& fallback);
};
