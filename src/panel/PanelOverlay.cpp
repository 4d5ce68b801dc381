/*
 * Derives the string by which a change of overlay is noticed. key() visits the variant with KeyOf:
 * cases with a fixed string compare equal whatever they carry, while the others add a row id, a
 * title or a text hash so that different payloads give different keys.
 */
#include "PanelOverlay.h"

#include <QHashFunctions>

namespace {

// The signed cast prints a hash with its top bit set as a negative number, so a draft key can read
// "draft--5".
QString textHash(const QString& text) {
    // qHash with a fixed seed: the same text gives the same key for the life of the process.
    return QString::number(static_cast<qint64>(qHash(text, size_t(0))));
}

// There is no catch-all overload, so a case added to the variant without one here fails to compile
// in std::visit.
struct KeyOf {
    QString operator()(const PanelOverlay::BoardPicker&) const { return QStringLiteral("picker"); }
    QString operator()(const PanelOverlay::BoardEditor&) const {
        return QStringLiteral("boardEditor");
    }
    QString operator()(const PanelOverlay::SnippetEditor&) const {
        return QStringLiteral("snippet");
    }
    QString operator()(const PanelOverlay::EditBeforePaste& c) const {
        return QStringLiteral("edit-") + c.row.id;
    }
    QString operator()(const PanelOverlay::Draft& c) const {
        return QStringLiteral("draft-") + textHash(c.text);
    }
    QString operator()(const PanelOverlay::JoinPaste&) const { return QStringLiteral("join"); }
    QString operator()(const PanelOverlay::RenameClip&) const { return QStringLiteral("rename"); }
    QString operator()(const PanelOverlay::TemplateFill&) const {
        return QStringLiteral("template");
    }
    // The title goes in as it is and the source only as its hash: title "Kurz" over a text hashing
    // to 42 gives "aiTask-Kurz-42".
    QString operator()(const PanelOverlay::AITask& c) const {
        return QStringLiteral("aiTask-") + c.title + QLatin1Char('-') + textHash(c.sourceText);
    }
    QString operator()(const PanelOverlay::ReplyComposer& c) const {
        return QStringLiteral("reply-") + textHash(c.sourceText);
    }
    QString operator()(const PanelOverlay::CommandPalette&) const {
        return QStringLiteral("palette");
    }
};

}  // namespace

QString PanelOverlay::key() const {
    return std::visit(KeyOf{}, value);
}

bool PanelOverlay::isDetached() const {
    return std::holds_alternative<EditBeforePaste>(value) || std::holds_alternative<Draft>(value) ||
           std::holds_alternative<AITask>(value) || std::holds_alternative<ReplyComposer>(value);
}

// An absent overlay differs from every card's key, so opening and closing both show up as a
// change.
std::optional<QString> overlayKey(const std::optional<PanelOverlay>& overlay) {
    if (!overlay) {
        return std::nullopt;
    }
    return overlay->key();
}
