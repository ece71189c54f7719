#pragma once

#include "Platform/ZMappedFile.h"

#include <cerrno>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// Mapped files on the real disk whose resizing, mapping or opening a test can
// make fail, and which record every size they were asked for.
class FakeMappedFileFactory : public IMappedFileFactory
{
public:
    // Returns true for a size whose resize must fail (as with a full disk).
    std::function<bool(qint64)> failResize;
    bool failMap = false;
    bool failOpen = false;
    // Writes through the file fail (the store then writes through its mapping).
    bool failWrite = false;
    int writeRequests = 0;
    // Every range a store asked to be populated, as (offset, bytes).
    std::vector<std::pair<qint64, qint64>> populateRequests;
    // Every range a store advised it will read; readers on several threads
    // (statistics, interpolation) advise at once, so the list has a lock.
    std::vector<std::pair<qint64, qint64>> readAheadRequests;
    std::mutex readAheadLock;
    std::vector<qint64> resizeRequests;
    std::vector<QString> removed;

    std::unique_ptr<IMappedFile> CreateFile() override { return std::make_unique<File>(*this); }
    bool RemoveFile(const QString& path) override
    {
        removed.push_back(path);
        return ZMappedFileFactory().RemoveFile(path);
    }

private:
    class File : public IMappedFile
    {
    public:
        explicit File(FakeMappedFileFactory& owner) : m_owner(owner) {}
        bool Open(const QString& path, bool createIfMissing) override
        {
            if (m_owner.failOpen) {
                m_error = EACCES;
                return false;
            }
            return Track(m_real.Open(path, createIfMissing));
        }
        bool IsOpen() const override { return m_real.IsOpen(); }
        void Close() override { m_real.Close(); }
        QString GetPath() const override { return m_real.GetPath(); }
        qint64 GetSize() override { return m_real.GetSize(); }
        bool Resize(qint64 bytes) override
        {
            m_owner.resizeRequests.push_back(bytes);
            if (m_owner.failResize && m_owner.failResize(bytes)) {
                m_error = ENOSPC;
                return false;
            }
            return Track(m_real.Resize(bytes));
        }
        uchar* Map(qint64 bytes) override
        {
            if (m_owner.failMap) {
                m_error = ENOMEM;
                return nullptr;
            }
            uchar* begin = m_real.Map(bytes);
            Track(begin != nullptr);
            return begin;
        }
        bool Unmap() override { return Track(m_real.Unmap()); }
        bool IsMapped() const override { return m_real.IsMapped(); }
        bool Populate(qint64 offset, qint64 bytes) override
        {
            m_owner.populateRequests.emplace_back(offset, bytes);
            return m_real.Populate(offset, bytes);
        }
        bool AdviseWillRead(qint64 offset, qint64 bytes) override
        {
            {
                const std::lock_guard<std::mutex> lock(m_owner.readAheadLock);
                m_owner.readAheadRequests.emplace_back(offset, bytes);
            }
            return m_real.AdviseWillRead(offset, bytes);
        }
        bool WriteAt(qint64 offset, const void* data, qint64 bytes) override
        {
            ++m_owner.writeRequests;
            if (m_owner.failWrite) {
                m_error = EIO;
                return false;
            }
            return Track(m_real.WriteAt(offset, data, bytes));
        }
        int GetError() const override { return m_error; }
        QString GetErrorString() const override { return QString::number(m_error); }

    private:
        bool Track(bool ok)
        {
            m_error = ok ? 0 : m_real.GetError();
            return ok;
        }
        FakeMappedFileFactory& m_owner;
        ZMappedFile m_real;
        int m_error = 0;
    };
};
