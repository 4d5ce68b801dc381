#include "RecipientSources.h"

#include <ClipStore.h>
#include <SensitiveContentDetectors.h>

#include <exception>

namespace {

// The secret kinds capture can let expire, recognised whatever the capture settings were when
// the text was copied: a language model is never handed one.
bool looksSecret(const QString& text) {
    return isOneTimeCode(text) || isPasswordLike(text) || isSecretToken(text) || isIBAN(text) ||
           isCardNumber(text);
}

}  // namespace

RecipientSources RecipientSources::collect(const std::optional<QString>& clipboardText,
                                           ClipStore& store, const QString& templateText) {
    QList<ClipItem> clips;
    try {
        clips = store.recent(kRecentClipsRead);
    } catch (const std::exception&) {
        // Detection is a convenience: without the history the clipboard text alone is read.
    }

    QStringList expiringTexts;
    for (const ClipItem& clip : clips) {
        if (clip.expiresAt && clip.plainText) {
            expiringTexts.append(*clip.plainText);
        }
    }

    RecipientSources sources;
    if (clipboardText && !clipboardText->isEmpty()) {
        sources.texts.append(*clipboardText);
        if (!expiringTexts.contains(*clipboardText) && !looksSecret(*clipboardText)) {
            sources.modelTexts.append(*clipboardText);
        }
    }
    int kept = 0;
    for (const ClipItem& clip : clips) {
        if (kept == kRecentTextsKept) {
            break;
        }
        if (!clip.plainText || clip.plainText->isEmpty() || *clip.plainText == templateText) {
            continue;
        }
        ++kept;
        sources.texts.append(*clip.plainText);
        if (!clip.expiresAt && !looksSecret(*clip.plainText)) {
            sources.modelTexts.append(*clip.plainText);
        }
    }
    return sources;
}
