#pragma once

#include <QString>
#include <QtGlobal>

// Progress of a long archive operation, reported by the archive to its user,
// who may ask to stop. The archive never owns its callbacks.
class CZipProgressCallback
{
public:
    // The kinds of operation a callback is registered for (bits).
    enum Type : int
    {
        Add = 0x1,
        AddTmp = 0x2,
        AddStore = 0x4,
        Extract = 0x8,
        DeleteCount = 0x10,
        Delete = 0x20,
        Test = 0x40,
        Save = 0x80,
        GetFromArchive = 0x100,
        RenameImmediate = 0x200,
        ReplaceMove = 0x400,
        Custom1 = 0x800,
        Multiple = 0x1001,
        PreAddCount = 0x2000,
        PreExtractCount = 0x4000,
        PreDeleteCount = 0x8000,
        MultiplePreCount = 0x1C000,
    };
    static constexpr int kTypes[17] = {
        Add,      AddTmp,      AddStore,        Extract,         DeleteCount,     Delete,
        Test,     Save,        GetFromArchive,  RenameImmediate, ReplaceMove,     Custom1,
        Multiple, PreAddCount, PreExtractCount, PreDeleteCount,  MultiplePreCount};

    CZipProgressCallback() = default;
    CZipProgressCallback(const CZipProgressCallback&) = delete;
    CZipProgressCallback& operator=(const CZipProgressCallback&) = delete;
    virtual ~CZipProgressCallback() = default;

    // An operation starts on an entry (or none) of an archive.
    virtual void Init(const QString& entryName, const QString& archivePath);
    virtual void SetTotal(quint64 total);
    virtual void CallbackEnd() {}
    // Bytes processed since the previous call; false asks to stop.
    virtual bool Callback(quint64 processed) = 0;

    // Reports an amount: 0 always continues; the callback is called every
    // step-th report with the amounts gathered since its previous call.
    bool Advance(quint64 processed);
    // The final report: the gathered amounts plus the last one, when any.
    bool AdvanceLast(quint64 processed = 0);

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    int GetStep() const { return m_step; }
    void SetStep(int step) { m_step = step < 1 ? 1 : step; }
    quint64 GetTotal() const { return m_total; }
    const QString& GetEntryName() const { return m_entryName; }
    const QString& GetArchivePath() const { return m_archivePath; }

private:
    int m_type = 0;
    int m_step = 1;
    int m_counter = 1;
    quint64 m_accumulated = 0;
    quint64 m_total = 0;
    QString m_entryName;
    QString m_archivePath;
};
