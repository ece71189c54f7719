// Drags arbitrary data over a data selector's label and drops it there, as
// another program (or a damaged drag) could. The first byte says whether the
// label filters by generic type, whether the drag also carries text, and
// whether the token is built from the input (source type, unit and data-set
// id from its bytes, the EUID of a column the repository holds) or the
// input's remaining bytes are the dragged token's bytes as they are. Checks:
// no crash and no read beyond the bytes (the sanitizers watch); entering,
// moving over and dropping agree; a drop is taken exactly when the bytes
// read as a whole token of a source that is no video and that the filter
// lets through, and then the label asks for exactly that token once;
// otherwise it asks for nothing.
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataToken.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "fakes/FakeRunMeasurement.h"
#include "support/ByteScript.h"
#include "support/OffscreenApplication.h"

#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

using FuzzSupport::Check;

constexpr int kGenericType = 7;

bool MakeApplication()
{
    FuzzSupport::EnsureOffscreenApplication("DataTokenDropFuzz");
    return true;
}

struct Scene
{
    Scene()
    {
        ZDataRepository::CreateInstance();
        auto owned = std::make_unique<FakeRunMeasurement>(1001, QStringLiteral("Position"));
        owned->m_genericType = kGenericType;
        column = owned.get();
        ZDataRepository::Instance()->AddDataSource(std::move(owned));
        label = new ZDataSelectorGraphicsItem(nullptr, 0, false);
        scene.addItem(label);
        label->resize(200, 24);
        QObject::connect(label, &ZDataSelectorGraphicsItem::UserRequestMeasurementChange,
                         [this](IDataSelector*, ZDataToken& token) { requests.append(token); });
    }

    // Sends one drag event of the kind with the data; whether it was taken.
    bool Send(QEvent::Type type, QMimeData* mime)
    {
        QGraphicsSceneDragDropEvent event(type);
        event.setMimeData(mime);
        event.setPos(label->LabelRect().center());
        event.ignore();
        scene.sendEvent(label, &event);
        return event.isAccepted();
    }

    // The application comes before the scene.
    bool application = MakeApplication();
    QGraphicsScene scene;
    FakeRunMeasurement* column = nullptr;
    ZDataSelectorGraphicsItem* label = nullptr;
    QList<ZDataToken> requests;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scene* scene = new Scene;
    FuzzSupport::ByteScript script{data, size};
    const int flags = std::max(0, script.Byte());
    const bool filtered = flags & 1;
    const bool withText = flags & 2;
    const bool built = flags & 4;

    QByteArray bytes;
    if (built) {
        const qint32 sourceType = qint32(quint32(script.Word()) | (quint32(script.Word()) << 16));
        const qint32 unit = qint32(quint32(script.Word()) | (quint32(script.Word()) << 16));
        const QByteArray id = script.Take(16);
        const QUuid dataSet = id.size() == 16 ? QUuid::fromRfc4122(id) : QUuid();
        bytes = ZDataToken(scene->column->GetEUID(), dataSet, sourceType, unit).ToMimeBytes();
    } else {
        bytes = script.Take(int(size));
    }
    QMimeData mime;
    mime.setData(ZDataToken::MimeFormat(), bytes);
    if (withText)
        mime.setText(QStringLiteral("Position"));

    scene->label->SetGenericTypeFilter(filtered ? kGenericType : -1);
    scene->requests.clear();

    ZDataToken expected;
    const bool decoded = expected.ReadFromMimeData(&mime);
    if (built)
        Check(decoded);
    ZData::IDataSource* source =
        decoded ? ZDataRepository::Instance()->FindDataSource(expected.GetEUID()) : nullptr;
    const int sourceType = decoded ? expected.GetSourceType() : 0;
    const bool video = sourceType >= 200 && sourceType <= 202;
    const bool passes = !filtered || (source && source->GetGenericType() == kGenericType);
    const bool taken = decoded && !video && passes;

    const bool entered = scene->Send(QEvent::GraphicsSceneDragEnter, &mime);
    const bool moved = scene->Send(QEvent::GraphicsSceneDragMove, &mime);
    const bool dropped = scene->Send(QEvent::GraphicsSceneDrop, &mime);
    Check(entered == taken && moved == taken && dropped == taken);
    if (taken) {
        Check(scene->requests.size() == 1);
        const ZDataToken& asked = scene->requests.front();
        Check(asked == expected && asked.GetSourceType() == expected.GetSourceType());
        // What the label asked for drags again as the same token.
        QMimeData again;
        asked.WriteToMimeData(again);
        ZDataToken reread;
        Check(reread.ReadFromMimeData(&again) && reread == asked &&
              reread.GetSourceType() == asked.GetSourceType());
    } else {
        Check(scene->requests.isEmpty());
    }
    scene->Send(QEvent::GraphicsSceneDragLeave, &mime);
    Check(scene->label->GetZone() == 0);
    return 0;
}
