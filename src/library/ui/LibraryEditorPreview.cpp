/*
 * Derives a presentation from the editor's shown item and serves that item's picture bytes to the
 * QML engine. A content or language change runs refresh(), which rebuilds the presentation and
 * emits changed(). Pictures take a separate path: the engine calls requestImage() on the provider,
 * which forwards the id to image(). Both paths read the shown item afresh, so an id of an item
 * that is no longer shown gives no picture.
 */
#include "LibraryEditorPreview.h"

#include <AppEnvironment.h>
#include <LibraryEditorModel.h>
#include <PreviewImageDecoder.h>

namespace {

class EditorImageProvider : public QQuickImageProvider {
public:
    explicit EditorImageProvider(LibraryEditorPreview* preview)
        : QQuickImageProvider(QQuickImageProvider::Image), m_preview(preview) {}

    QImage requestImage(const QString& id, QSize* size, const QSize&) override {
        QImage image = m_preview ? m_preview->image(id) : QImage();
        // An empty image would make the engine warn; views treat 1 x 1 as no picture.
        if (image.isNull()) {
            image = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        if (size != nullptr) *size = image.size();
        return image;
    }

private:
    QPointer<LibraryEditorPreview> m_preview;
};

}  // namespace

LibraryEditorPreview::LibraryEditorPreview(LibraryEditorModel& editor, AppEnvironment& environment,
                                           QObject* parent)
    : QObject(parent), m_editor(&editor), m_env(&environment) {
    connect(&editor, &LibraryEditorModel::contentChanged, this, &LibraryEditorPreview::refresh);
    connect(&environment, &AppEnvironment::appLanguageChanged, this,
            &LibraryEditorPreview::refresh);
    refresh();
}

void LibraryEditorPreview::refresh() {
    PreviewPresentation::Inputs inputs;
    const std::optional<BoardItem> item = m_editor ? m_editor->shownItem() : std::nullopt;
    // A text item leaves the input empty, just as no item does, so no image row is set below
    // either.
    if (item && !m_editor->isTextItem()) inputs.item = item->content;
    inputs.characterLimit = kCharacterLimit;
    inputs.fontSize = kFontSize;
    inputs.language = m_env ? m_env->appLanguage() : AppLanguage::german;
    inputs.locale = AppLanguages::locale(inputs.language);
    m_presentation = PreviewPresentation::make(inputs);
    // The row is the item's id in decimal, the same form image() compares against; an item without
    // an id gets none.
    if (inputs.item && item->id) m_presentation.setImageRow(QString::number(*item->id));
    emit changed();
}

QImage LibraryEditorPreview::image(const QString& id) const {
    const std::optional<BoardItem> item = m_editor ? m_editor->shownItem() : std::nullopt;
    if (!item || !item->id) return {};
    const QString number = QString::number(*item->id);
    const ClipItem& clip = item->content;
    // Points at the clip's optional, so choosing a source copies no bytes; null means that the id
    // matched neither form. With item 42 shown, "thumb/42" picks the thumbnail, "clip/42" the
    // image data and "thumb/41" nothing.
    const std::optional<QByteArray>* bytes = nullptr;
    if (id == QStringLiteral("thumb/") + number) {
        bytes = &clip.thumbnailData;
    } else if (id == QStringLiteral("clip/") + number) {
        bytes = &clip.imageData;
    }
    // An unmatched id, absent data and empty data all end here; bytes that do not decode give a
    // null image below as well.
    if (bytes == nullptr || !*bytes || (*bytes)->isEmpty()) return {};
    return PreviewImageDecoder::decode(**bytes).value_or(QImage());
}

QQuickImageProvider* LibraryEditorPreview::makeImageProvider() {
    return new EditorImageProvider(this);
}
