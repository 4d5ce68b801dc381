#pragma once

#include <PreviewPresentation.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickImageProvider>

class AppEnvironment;
class LibraryEditorModel;

// The read-only preview the library's editor shows for an item that is not text (a link, an
// image, files, a colour): the floating panel's preview pane over the item's content, with up
// to 20,000 characters, no action chips and the 13-point font. Its pictures (the item's
// thumbnail, or its image data when it has it) come from the image provider made here, under
// the name the preview pane asks ("panelimages").
//
// Main thread only. The editor model and the environment are watched, not owned.
class LibraryEditorPreview : public QObject {
    Q_OBJECT
    Q_PROPERTY(PreviewPresentation presentation READ presentation NOTIFY changed)

public:
    static inline const QString kImageProviderName = QStringLiteral("panelimages");
    static constexpr int kCharacterLimit = 20000;
    static constexpr double kFontSize = 13;

    LibraryEditorPreview(LibraryEditorModel& editor, AppEnvironment& environment,
                         QObject* parent = nullptr);

    PreviewPresentation presentation() const { return m_presentation; }
    // "thumb/<item id>" and "clip/<item id>" of the shown item, decoded; a null image for
    // anything else.
    QImage image(const QString& id) const;
    // A provider over this object for the engine (which owns it); it draws nothing once this
    // object is gone.
    QQuickImageProvider* makeImageProvider();

signals:
    void changed();

private:
    void refresh();

    QPointer<LibraryEditorModel> m_editor;
    QPointer<AppEnvironment> m_env;
    PreviewPresentation m_presentation;
};
