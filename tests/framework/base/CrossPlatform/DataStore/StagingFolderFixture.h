#pragma once

#include "DataStore/Storage/ZStorageCacheBase.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "fakes/FakeMappedFileFactory.h"
#include "support/StagedFiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A fresh staging folder per test, with the file stores going through a
// recording file factory.
class StagingFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_staging.isValid());
        SetExperimentStagingPath(QDir(m_staging.path()));
        ZStorageCacheBase::SetFileFactory(&m_files);
    }
    void TearDown() override { ZStorageCacheBase::SetFileFactory(nullptr); }

    QString StagingPath(const QString& relative) const
    {
        return m_staging.path() + QLatin1Char('/') + relative;
    }

    QDomElement NewElement() { return m_document.createElement(QStringLiteral("Storage")); }

    // The sample files of the "data" folder, packed and written back (see support/StagedFiles.h).
    QMap<QString, QByteArray> PackDataFiles() const
    {
        return PackFolderFiles(StagingPath(QStringLiteral("data")));
    }
    void UnpackDataFiles(const QMap<QString, QByteArray>& files) const
    {
        ASSERT_TRUE(UnpackFolderFiles(StagingPath(QStringLiteral("data")), files));
    }

    QTemporaryDir m_staging;
    FakeMappedFileFactory m_files;
    QDomDocument m_document;
};
