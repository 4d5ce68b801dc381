#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class ClipStore;

// The texts recipient detection reads, in order: the clipboard's plain text when it is not
// empty (taken as it is, even when it equals the newest clip), then the first three non-empty
// plain texts among the five newest clips that differ from the template being filled. The
// template card's prefill and the panel's automatic fill both read them here.
struct RecipientSources {
    static constexpr int kRecentClipsRead = 5;
    static constexpr int kRecentTextsKept = 3;

    // For the detector, in the order above.
    QStringList texts;
    // For a language model: `texts` without secret material, which never leaves the machine —
    // clips that carry an expiry (one-time codes, passwords, tokens, IBANs, card numbers the
    // capture let expire), a clipboard text equal to such a clip, and any text the secret tests
    // recognise even where capture kept it.
    QStringList modelTexts;

    // A store that fails to read gives no clips; the clipboard text stays.
    static RecipientSources collect(const std::optional<QString>& clipboardText, ClipStore& store,
                                    const QString& templateText);

    bool operator==(const RecipientSources&) const = default;
};
