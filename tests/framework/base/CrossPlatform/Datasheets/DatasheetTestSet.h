#pragma once

#include "Datasheets/DatasheetManager.h"
#include "Datasheets/ZHWResourceInfo.h"
#include "fakes/FakeKeyboardState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A datasheet folder of the test's own and a manager (with its own resource
// information) that loads it; nothing process-wide is touched.
class DatasheetTestSet
{
public:
    DatasheetTestSet()
    {
        auto keyboard = std::make_unique<FakeKeyboardState>();
        m_keyboard = keyboard.get();
        m_manager.SetKeyboardState(std::move(keyboard));
        m_manager.SetDatasheetFolder(m_folder.path());
        m_manager.GetResourceInfo().SetLanguageAbbreviation(QStringLiteral("enu"));
    }

    // The fixture set of the datasheet tests.
    static QString Fixtures() { return QStringLiteral(KINETRA_FIXTURES_DIR "/Datasheets"); }

    QString GetFolder() const { return m_folder.path(); }
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(QDir(m_folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        file.write(bytes);
    }
    void CopyFixture(const QString& name, const QString& as = QString()) const
    {
        const QString target = QDir(m_folder.path()).filePath(as.isEmpty() ? name : as);
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(QDir(Fixtures()).filePath(name), target)) << name.toStdString();
    }
    // Copies the fixture set with its string tables and loads it.
    int LoadFixtures()
    {
        CopyFixture(QStringLiteral("datasheets.xml"));
        CopyFixture(QStringLiteral("DatasheetStrings_enu.txt"));
        CopyFixture(QStringLiteral("DatasheetStrings_dex.txt"));
        return m_manager.SummarizeSensors();
    }
    // Writes the index (and English strings, when given) and loads it.
    int Load(const QString& xml, const QByteArray& englishStrings = QByteArray())
    {
        WriteFile(QStringLiteral("datasheets.xml"), xml.toUtf8());
        if (!englishStrings.isEmpty())
            WriteFile(QStringLiteral("DatasheetStrings_enu.txt"), englishStrings);
        return m_manager.SummarizeSensors();
    }

    DatasheetManager& Manager() { return m_manager; }
    ZHWResourceInfo& Resources() { return m_manager.GetResourceInfo(); }
    FakeKeyboardState& Keyboard() { return *m_keyboard; }

private:
    QTemporaryDir m_folder;
    DatasheetManager m_manager;
    FakeKeyboardState* m_keyboard = nullptr;
};
