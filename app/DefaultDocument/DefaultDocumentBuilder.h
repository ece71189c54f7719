#pragma once

#include "GameTargetTable.h"

#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>

// Builds the built-in default document of one variant through the
// framework itself: the motion sensors in the hardware manager, the target
// columns and the two game timers in the data repository, the two score
// formulas in the calculation manager and the recording settings of the
// experiment control; saves each owner into "main.xml" (root "SubSystems")
// and appends the game's own elements. Identities come from a counter, so
// the same variant gives the same document every time. It owns the
// process-wide objects while it lives: one builder per process at a time.
class DefaultDocumentBuilder
{
public:
    // The datasheet folder holds "datasheets.xml"; the staging folder
    // receives the sample files.
    DefaultDocumentBuilder(const QString& datasheetFolder, const QString& stagingFolder);
    ~DefaultDocumentBuilder();
    DefaultDocumentBuilder(const DefaultDocumentBuilder&) = delete;
    DefaultDocumentBuilder& operator=(const DefaultDocumentBuilder&) = delete;

    // False, with the reason in error, when the framework refuses an object
    // or a target does not fit its timer (such a target could never score).
    bool Build(const GameTargetTable::Variant& variant, QString& error);

    const QDomDocument& GetDocument() const { return m_document; }
    // (entry name, absolute path) of the sample files main.xml names.
    const QList<QPair<QString, QString>>& GetSampleFiles() const { return m_sampleFiles; }

private:
    class Session;
    Session* m_session;
    QDomDocument m_document;
    QList<QPair<QString, QString>> m_sampleFiles;
};
