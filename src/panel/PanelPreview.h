#pragma once

#include "PanelQuickActions.h"
#include "PreviewPresentation.h"

#include <ClipItem.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <optional>
#include <utility>

class AppEnvironment;
class PanelModel;

// The preview pane beside the panel's list and in quick look: what it shows (built by
// PreviewPresentation from the model's preview row) and what its buttons do.
//
// The panel's pane shows the debounced preview row, cut to PanelModel::kPreviewCharacterLimit,
// at the display font size minus 1, with the quick actions of the selected row (not the
// debounced one) as chips. Quick look shows a whole clip up to kQuickLookCharacterLimit
// characters at the display font size, without chips. The presentation is made again only
// when what it is made from changed (the preview row and its clip, the chips of the selection,
// the decoded picture, the interface language or the font size), not on every signal that may
// change it: a reload of the list with the same row selected builds nothing.
//
// Main thread only. The model and environment are not owned and must outlive the preview.
class PanelPreview : public QObject {
    Q_OBJECT
    Q_PROPERTY(PreviewPresentation presentation READ presentation NOTIFY changed)

public:
    static constexpr int kQuickLookCharacterLimit = 20000;

    PanelPreview(PanelModel& model, AppEnvironment& environment, QObject* parent = nullptr);

    PreviewPresentation presentation() const;
    // The quick actions of the selected row, as the chips were made from them.
    QList<QuickAction> quickActions() const;
    // Quick look of `clip`, the clip of row `rowID`: whole up to kQuickLookCharacterLimit
    // characters, no chips.
    PreviewPresentation quickLookPresentation(const ClipItem& clip, const QString& rowID) const;

    // Runs the quick action at `index` of the list the chips were made from; nothing for
    // another index.
    Q_INVOKABLE void runQuickAction(int index);
    // Hands an http or https link with a host to the desktop; anything else is refused (false).
    Q_INVOKABLE bool openLink(const QUrl& url);

signals:
    void changed();

private:
    void invalidate();
    // Makes the presentation when it is out of date and its inputs changed; whether it did.
    bool update() const;

    PanelModel& m_model;
    QPointer<AppEnvironment> m_env;
    mutable bool m_dirty = true;
    mutable PreviewPresentation m_presentation;
    // The row id and inputs m_presentation was made from.
    mutable std::optional<std::pair<QString, PreviewPresentation::Inputs>> m_builtFrom;
    mutable QList<QuickAction> m_actions;
};
