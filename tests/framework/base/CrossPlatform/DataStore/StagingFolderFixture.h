#pragma once

#include "DataStore/Storage/ZStorageCacheBase.h"
#include "Foundation/ZApplicationPaths.h"
#include "fakes/FakeMappedFileFactory.h"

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

    QTemporaryDir m_staging;
    FakeMappedFileFactory m_files;
    QDomDocument m_document;
};
