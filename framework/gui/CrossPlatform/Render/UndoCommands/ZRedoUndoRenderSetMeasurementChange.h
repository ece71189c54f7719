#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Plot/ZScaleState.h"
#include "Render/Contracts/ITwoDimensionDataRendererOwner.h"
#include "Render/RenderSets/ZAvailableDataSetListItem.h"
#include "Render/RenderSets/ZHeldRendererBundles.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>
#include <memory>
#include <vector>

class IRenderSetBundle;
class ZLinearAxis;
class ZRenderSet;

// The common part of the steps that switch a render set's dependent or
// independent measurement. Built before the change, it keeps what the
// change starts from: the set's first measurement, the independent token to
// return to, the texts' names, a scale snapshot of the dependent and of the
// independent axis, and the plot owner's list of runs to show.
//
// A switch of the dependent measurement takes the set's renderers out and
// holds them (with their bundles) as their owner: the old measurement's
// after a redo, the new one's after an undo, so that the very same objects
// come back on the reverse step. A held renderer whose data set is deleted
// moves to the held deleted list (and back when undeleted); one destroyed by
// another hand is forgotten; whatever is still held when the step dies is
// deleted with it. The set is referred to weakly: a step whose set is gone
// does nothing. GUI thread only.
class ZRedoUndoRenderSetMeasurementChange : public QUndoCommand, public ITwoDimensionDataRendererOwner
{
public:
    using RendererList = QList<ZTwoDimensionDataRender*>;

    ~ZRedoUndoRenderSetMeasurementChange() override;
    ZRedoUndoRenderSetMeasurementChange(const ZRedoUndoRenderSetMeasurementChange&) = delete;
    ZRedoUndoRenderSetMeasurementChange& operator=(const ZRedoUndoRenderSetMeasurementChange&) = delete;

    const ZDataToken& GetNewToken() const { return m_newToken; }
    const ZDataToken& GetReplacedToken() const { return m_replacedToken; }
    const ZDataToken& GetPreviousIndependentToken() const { return m_previousIndependentToken; }
    // The independent measurement a redo gave a plot that had none; the null
    // token otherwise.
    const ZDataToken& GetNaturalIndependentToken() const { return m_naturalIndependentToken; }
    const RendererList& GetHeldOldRenderers() const { return m_old.renderers; }
    const RendererList& GetHeldOldDeletedRenderers() const { return m_old.deletedRenderers; }
    const RendererList& GetHeldNewRenderers() const { return m_new.renderers; }
    const RendererList& GetHeldNewDeletedRenderers() const { return m_new.deletedRenderers; }

    // ITwoDimensionDataRendererOwner: the notices of held renderers.
    void RendererCreated(ZTwoDimensionDataRender*) override {}
    bool RendererDataSetDeleted(ZTwoDimensionDataRender* renderer) override;
    void RendererDataSetUndeleted(ZTwoDimensionDataRender* renderer) override;
    void RendererNotice(ZTwoDimensionDataRender*, int) override {}
    void RendererCurveFitRequest(ZTwoDimensionDataRender*, int, int, int) override {}
    void RendererActiveChanged(ZTwoDimensionDataRender*, bool) override {}
    void RendererVisibilityChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool) override {}
    void RendererSourceTypeChanged(ZTwoDimensionDataRender*, int, const ZDataToken&, int,
                                   const ZDataToken&) override
    {
    }
    bool ReleaseRenderer(ZTwoDimensionDataRender* renderer, const ZDataToken& token) override;
    void RendererDataSetRenamed(ZTwoDimensionDataRender*, const ZDataToken&) override {}
    void RendererLockChanged(ZTwoDimensionDataRender*, const ZDataToken&, bool) override {}
    void RendererCurveFitsChanged(ZTwoDimensionDataRender*, ZCurveFitDisplayItem*, bool) override {}

protected:
    // A null previousIndependent stands for the plot's independent token now.
    ZRedoUndoRenderSetMeasurementChange(ZRenderSet* set, const ZDataToken& newToken,
                                        const ZDataToken& previousIndependent, const QString& newName);

    // The set while it lives.
    ZRenderSet* GetRenderSet() const;
    // The change's text: the "...Showing N Data Sets..." form while the set
    // shows renderers, else the short one; fromName is the axis's name.
    void BuildText(int shortText, int countText, const QString& fromName);
    const QString& GetNewName() const { return m_newName; }
    const QString& GetDependentAxisLabel() const { return m_dependentAxisLabel; }
    const QString& GetIndependentName() const { return m_independentName; }
    bool IsOwnerListValid() const { return m_ownerListValid; }
    const ZAvailableDataSetList& GetOwnerDataSets() const { return m_ownerDataSets; }
    void SetNaturalIndependentToken(const ZDataToken& token) { m_naturalIndependentToken = token; }

    // Takes every renderer of the set (present and deleted-data) with its
    // bundle, and the set's measurements, into the old or the new group.
    void TakeOldFromSet(ZRenderSet& set);
    void TakeNewFromSet(ZRenderSet& set);
    // Gives the group back to the set: measurements, present renderers,
    // deleted-data renderers, bundles.
    void GiveOldToSet(ZRenderSet& set);
    void GiveNewToSet(ZRenderSet& set);
    bool HoldsNew() const { return m_holdsNew; }

    // Scale snapshots of the two axes; a missing axis is skipped.
    void CaptureAfter();
    void RestoreBefore();
    void RestoreAfter();

private:
    struct Group
    {
        RendererList renderers;
        RendererList deletedRenderers;
        QList<ZDataToken> measurements;
    };
    void TakeFromSet(ZRenderSet& set, Group& group);
    void GiveToSet(ZRenderSet& set, Group& group);
    void DeleteGroup(Group& group);
    static void CaptureAxis(ZLinearAxis* axis, ZScaleState& state);
    static void RestoreAxis(ZLinearAxis* axis, const ZScaleState& state);

    std::weak_ptr<ZRenderSet*> m_set;
    ZDataToken m_newToken;
    QString m_newName;
    ZDataToken m_replacedToken;
    ZDataToken m_previousIndependentToken;
    ZDataToken m_naturalIndependentToken;
    QString m_dependentAxisLabel;
    QString m_independentName;
    QPointer<ZLinearAxis> m_dependentAxis;
    QPointer<ZLinearAxis> m_independentAxis;
    ZScaleState m_dependentBefore;
    ZScaleState m_independentBefore;
    ZScaleState m_dependentAfter;
    ZScaleState m_independentAfter;
    bool m_holdsNew = false;
    Group m_new;
    bool m_holdsOld = false;
    Group m_old;
    ZAvailableDataSetList m_ownerDataSets;
    bool m_ownerListValid = false;
    ZHeldRendererBundles m_bundles;
};
