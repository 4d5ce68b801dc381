#include "AIDraftModel.h"

#include <TextPieceStream.h>

AIDraftModel::AIDraftModel(Inputs inputs, Services services, QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_services(std::move(services)) {}

AIDraftModel::~AIDraftModel() = default;

void AIDraftModel::setText(const QString& text) {
    Q_UNUSED(text);
}

void AIDraftModel::setRefinement(const QString& refinement) {
    Q_UNUSED(refinement);
}

void AIDraftModel::setRefinementFocused(bool focused) {
    Q_UNUSED(focused);
}

QObject* AIDraftModel::reviewObject() const {
    return nullptr;
}

QString AIDraftModel::statusText() const {
    return {};
}

QString AIDraftModel::caption() const {
    return {};
}

QString AIDraftModel::cancelLabel() const {
    return {};
}

bool AIDraftModel::canRegenerate() const {
    return false;
}

bool AIDraftModel::canCopy() const {
    return false;
}

bool AIDraftModel::canPaste() const {
    return false;
}

void AIDraftModel::begin() {}

void AIDraftModel::startStream(const QString& prompt, bool reviewed) {
    Q_UNUSED(prompt);
    Q_UNUSED(reviewed);
}

void AIDraftModel::submitRefinement() {}

void AIDraftModel::sendReviewed() {}

void AIDraftModel::regenerate() {}

void AIDraftModel::discard() {}

void AIDraftModel::copyDraft() {}

void AIDraftModel::pasteDraft() {}

void AIDraftModel::cancelStream() {}

QString AIDraftModel::hidePartialPlaceholder(const QString& answer) {
    return answer;
}

QString AIDraftModel::shownText(const QString& answer) const {
    return answer;
}

QStringList AIDraftModel::symbolNames() {
    return {};
}
