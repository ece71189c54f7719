/*
 * Adds a constant type and a user-defined flag to the single-value source and carries both through
 * creation, saving and loading. Register must run before the factory can build this kind.
 */
#include "DataSources/SingleValues/ZExperimentalConstant.h"

#include "DataStore/Repository/ZDataSourceFactory.h"
#include "Foundation/Xml/ZXmlHelpers.h"

namespace {

const QString kConstantTypeAttribute = QStringLiteral("ConstantType");
const QString kUserDefinedAttribute = QStringLiteral("IsUserDefined");

} // namespace

ZExperimentalConstant::ZExperimentalConstant() : ZExperimentalConstant(QUuid(), false) {}

ZExperimentalConstant::ZExperimentalConstant(const QUuid& euid, bool userDefined)
    : ZDataSourceWithInterface(euid), m_isUserDefined(userDefined)
{
}

ZExperimentalConstant::~ZExperimentalConstant()
{
    // Called here because this class's overrides can no longer be reached once the destructor body
    // has ended.
    AnnounceDestruction();
}

void ZExperimentalConstant::Register()
{
    ZDataSourceFactory::Register(SourceType, [](const ZDataSourceFactory::Args& args) {
        std::unique_ptr<ZExperimentalConstant> constant;
        // A constant built for loading starts blank, and Load fills it in afterwards; a new one
        // takes its user-defined flag from the first setting.
        if (args.forLoading)
            constant = std::make_unique<ZExperimentalConstant>();
        else
            constant = std::make_unique<ZExperimentalConstant>(args.euid, args.settings.value(0).toBool());
        return std::unique_ptr<ZData::IDataSource>(std::move(constant));
    });
}

void ZExperimentalConstant::Save(QDomElement& element)
{
    ZSingleValueDataSource::Save(element);
    WriteIntAttribute(element, kConstantTypeAttribute, m_constantType);
    WriteBoolAttribute(element, kUserDefinedAttribute, m_isUserDefined);
}

void ZExperimentalConstant::Load(const QDomElement& element)
{
    ZSingleValueDataSource::Load(element);
    ReadBoolAttribute(element, kUserDefinedAttribute, m_isUserDefined);
    qint32 type = 0;
    // An unreadable type falls back to 0, the type of a user-defined constant.
    if (!ReadIntAttribute(element, kConstantTypeAttribute, type))
        type = 0;
    m_constantType = type;
}
