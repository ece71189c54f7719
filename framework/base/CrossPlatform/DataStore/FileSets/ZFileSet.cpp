/*
 * Ties one video file in the staging folder to a record described like a data set, and keeps the
 * claim on its path in step with the path members. The constructor composes a free name, claims it
 * and subscribes to run parameters; SetFileName and Load later switch to another path through
 * TakeFile, which claims before it releases. For a run, a new name goes out to the parameter
 * manager and comes back through OnRunParameterChanged, which raises NameChanged. The destructor
 * removes the file, then gives up the claim and the subscription.
 */
#include "DataStore/FileSets/ZFileSet.h"

#include "DataStore/Contracts/IVideoDataSource.h"
#include "DataStore/DataSet/ZDataSetRunParameters.h"
#include "DataStore/RunParameters/ZDataParameterManager.h"
#include "DataStore/RunParameters/ZDataParameterValueChangedEventArgs.h"
#include "DataStore/RunParameters/ZParameterGroup.h"
#include "DataStore/RunParameters/ZRunParameterIds.h"
#include "DataStore/Storage/StagingFileNames.h"
#include "DataStore/Values/ZDataCodes.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Settings/ZApplicationPaths.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kVideosFolder = 3;
constexpr double kSuspiciousOffset = 1e12;

// The file name a new file set starts with: the attached sensor's description
// and id with the run id, or "TempFname" with the run id; a number is appended
// while another file set holds the name or a file of that name already exists.
QString ComposeFileName(const ZData::IVideoDataSource* owner, const QUuid& id)
{
    QString base;
    if (owner && owner->HasVideoSensor()) {
        base = ToFileNameComponent(owner->GetVideoSensorDescription()) + QStringLiteral("_mID_") +
               owner->GetVideoSensorId().toString() + QStringLiteral("_rID_") + id.toString();
    } else {
        base = QStringLiteral("TempFname_rID_") + id.toString();
    }
    const QDir videos = GetStagingFolder(kVideosFolder);
    QString candidate = base;
    // The suffix goes on base, not on the last candidate, so the names tried are base, base_2,
    // base_3. The isSymLink test is needed beside exists, because QFileInfo::exists follows links
    // and answers false for one whose target is missing.
    for (int n = 2; IsStagedFileClaimed(videos.absoluteFilePath(candidate)) ||
                    QFileInfo::exists(videos.absoluteFilePath(candidate)) ||
                    QFileInfo(videos.absoluteFilePath(candidate)).isSymLink();
         ++n)
        candidate = base + QLatin1Char('_') + QString::number(n);
    return candidate;
}

} // namespace

ZFileSet::ZFileSet(const QUuid& fileSetId, uint32_t dataGroupNumber, int32_t dataGroup, bool readOnly,
                   ZData::IVideoDataSource* owner)
    : m_id(fileSetId), m_dataGroupNumber(dataGroupNumber), m_dataGroup(dataGroup),
      m_symbol(ZDataSymbol::NextDefaultSymbol()), m_readOnly(readOnly), m_owner(owner)
{
    const QString fileName = ComposeFileName(owner, fileSetId);
    m_filePath = GetStagingFolder(kVideosFolder).absoluteFilePath(fileName);
    m_relativeFileName = GetStagingSubfolderPath(kVideosFolder, fileName);
    // m_filePath is already set to this path, so TakeFile only claims it and has no earlier claim
    // to release.
    TakeFile(m_filePath);

    // The group decides this once: Load does not change m_dataGroup, so a record built with
    // NoGroupCode is not told of renames.
    if (m_dataGroup != ZData::NoGroupCode) {
        if (ZDataParameterManager* manager = ZDataParameterManager::Instance()) {
            manager->ParameterValueChanged.AddHandler(MakeDelegate(this, &ZFileSet::OnRunParameterChanged));
            m_subscribed = true;
        }
    }
}

ZFileSet::~ZFileSet()
{
    // Only a file inside the staging "videos" folder is ever removed; a link
    // placed there since is removed itself, never what it points to.
    if (!IsInStagingSubfolder(kVideosFolder, m_filePath) || !QFile::remove(m_filePath))
        qDebug().noquote()
            << QStringLiteral("Failed deleting file %1 during destruction of ZFilesSet").arg(m_filePath);
    // Released after the removal: otherwise another file set could claim the path and have its
    // file deleted here.
    ReleaseStagedFile(m_filePath, this);
    if (m_subscribed) {
        if (ZDataParameterManager* manager = ZDataParameterManager::Instance())
            manager->ParameterValueChanged.RemoveHandler(
                MakeDelegate(this, &ZFileSet::OnRunParameterChanged));
    }
}

bool ZFileSet::TakeFile(const QString& path)
{
    // Claiming first means a refusal leaves the current claim untouched. When switching paths,
    // m_filePath must still hold the old one here, so SetFileName and Load assign the new path
    // only after this returns true.
    if (!ClaimStagedFile(path, this))
        return false;
    if (path != m_filePath)
        ReleaseStagedFile(m_filePath, this);
    return true;
}

QString ZFileSet::GetName() const
{
    if (m_dataGroup == ZData::RunGroupCode)
        return ZDataSetRunParameters::GetRunName(m_dataGroupNumber);
    return m_name;
}

void ZFileSet::SetName(const QString& name)
{
    if (m_dataGroup == ZData::RunGroupCode) {
        ZDataParameterManager* manager = ZDataParameterManager::Instance();
        // m_name is left alone for a run, and nothing happens when there is no manager or it does
        // not know the run number.
        if (manager && manager->RunNumberExists(m_dataGroupNumber))
            manager->SetRunParameterValue(m_dataGroupNumber, ZData::RunParameterIds::RunName, name);
        return;
    }
    if (name == m_name)
        return;
    m_name = name;
    RaiseNameChanged(name);
}

void ZFileSet::RaiseNameChanged(const QString& name)
{
    ZData::ZDataSetNameChangedEventArgs args(name);
    NameChanged.Raise(*this, args);
}

void ZFileSet::OnRunParameterChanged(ZData::IDataParameterControl&,
                                     ZData::ZDataParameterValueChangedEventArgs& args)
{
    // The set id of the change is compared with m_id, so renames of other runs are ignored. The
    // new name is taken from the event arguments, not through GetName.
    if (args.GetGroupId() != m_dataGroup || args.GetSetId() != m_id ||
        args.GetParameterId() != ZData::RunParameterIds::RunName)
        return;
    RaiseNameChanged(args.GetNewValue().toString());
}

QDateTime ZFileSet::GetStartTime() const
{
    return ZDataSetRunParameters::GetRunTime(m_dataGroupNumber, ZData::RunParameterIds::RunStartTime);
}

QDateTime ZFileSet::GetStopTime() const
{
    return ZDataSetRunParameters::GetRunTime(m_dataGroupNumber, ZData::RunParameterIds::RunStopTime);
}

bool ZFileSet::IsRunDataSet() const
{
    return m_dataGroup == ZData::RunGroupCode;
}

ZDataToken ZFileSet::GetDataToken() const
{
    // Without an owner a default token carries the id, and IsTokenForMe then refuses even that
    // token.
    ZDataToken token = m_owner ? m_owner->GetDataToken() : ZDataToken();
    token.SetDataSetID(m_id);
    return token;
}

bool ZFileSet::IsTokenForMe(const ZDataToken& token) const
{
    return m_owner && token.GetEUID() == m_owner->GetEUID() && token.GetDataSetID() == m_id;
}

void ZFileSet::SetSymbol(const ZDataSymbol& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    ZData::ZDataSymbolChangedEventArgs args(m_symbol);
    SymbolChanged.Raise(*this, args);
}

bool ZFileSet::SetFileName(const QString& path)
{
    if (!IsInStagingSubfolder(kVideosFolder, path)) {
        qDebug() << "Error: Attempt to set ZFileSet File Name outside of Experiment Staging Area!" << path;
        return false;
    }
    const QFileInfo info(path);
    // Only the file name is taken from path and the folder is rebuilt, so different spellings of
    // the same folder still compare equal to m_filePath.
    const QString absolute = GetStagingFolder(kVideosFolder).absoluteFilePath(info.fileName());
    if (absolute == m_filePath)
        return true;
    if (!TakeFile(absolute)) {
        qDebug() << "Error: another file set already records into" << absolute;
        return false;
    }
    // The former file stays on disk; the destructor removes only the one m_filePath names at that
    // time.
    m_filePath = absolute;
    m_relativeFileName = GetStagingSubfolderPath(kVideosFolder, info.fileName());
    return true;
}

void ZFileSet::Save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("Name"), m_name);
    element.setAttribute(QStringLiteral("FileSetID"), m_id.toString());
    element.setAttribute(QStringLiteral("FileSetDataGroupNumber"), QString::number(m_dataGroupNumber));
    element.setAttribute(QStringLiteral("FileName"), m_relativeFileName);
    WriteBoolAttribute(element, QStringLiteral("FileSetReadOnly"), m_readOnly);
    // The value is only logged here and still written: 2e12 is saved, but Load turns it into 0.
    if (m_syncOffset > kSuspiciousOffset || m_syncOffset < -kSuspiciousOffset)
        qDebug() << "Suspicious Sync offset in ZFileSet::Save!!!";
    if (m_syncOffset != 0.0)
        WriteDoubleAttribute(element, QStringLiteral("FileSetSyncOffset"), m_syncOffset);
    QDomElement symbol = CreateChildElement(element, QStringLiteral("DataSymbol"));
    m_symbol.Save(symbol);
}

void ZFileSet::Load(const QDomElement& element)
{
    // Absent attributes keep the current values, except the sync offset, which falls back to 0.
    if (element.hasAttribute(QStringLiteral("Name")))
        m_name = element.attribute(QStringLiteral("Name"));
    if (element.hasAttribute(QStringLiteral("FileSetID")))
        m_id = QUuid(element.attribute(QStringLiteral("FileSetID")));
    bool ok = false;
    // A missing, negative or too large number fails toUInt, and the current number stays.
    const uint number = element.attribute(QStringLiteral("FileSetDataGroupNumber")).trimmed().toUInt(&ok);
    if (ok)
        m_dataGroupNumber = number;
    ReadBoolAttribute(element, QStringLiteral("FileSetReadOnly"), m_readOnly);

    double offset = 0.0;
    // The comparisons are negated so that NaN, for which both are false, also becomes 0; a plain
    // test for being above the limit would let it through.
    if (!ReadDoubleAttribute(element, QStringLiteral("FileSetSyncOffset"), offset) ||
        !(offset <= kSuspiciousOffset) || !(offset >= -kSuspiciousOffset))
        offset = 0.0;
    m_syncOffset = offset;

    if (element.hasAttribute(QStringLiteral("FileName"))) {
        const QString stored = element.attribute(QStringLiteral("FileName"));
        const QString path = ResolveStagingSubfolderFile(kVideosFolder, stored);
        if (path.isEmpty()) {
            qWarning() << "Ignoring a file set's file outside the staging videos folder:" << stored;
        } else if (path != m_filePath) {
            // A successful claim also releases the path held so far, so both path members must
            // change with it.
            if (TakeFile(path)) {
                m_filePath = path;
                m_relativeFileName = GetStagingSubfolderPath(kVideosFolder, QFileInfo(path).fileName());
            } else {
                qWarning() << "Ignoring a file set's file that another file set holds:" << stored;
            }
        }
    }

    const QDomElement symbol = element.firstChildElement(QStringLiteral("DataSymbol"));
    // Load raises neither SymbolChanged nor NameChanged for what it replaces.
    if (!symbol.isNull())
        m_symbol.Load(symbol);
}
