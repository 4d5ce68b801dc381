#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The language-model provider the user chose. Stored under "aiProvider" by its raw value,
// which equals the case name. `apple` stands for the operating system's own on-device model;
// Linux has none, but the case stays so that every stored choice still reads.
enum class AIProviderKind { off, local, apple, cloud };

inline constexpr std::array<AIProviderKind, 4> kAllAIProviderKinds = {
    AIProviderKind::off, AIProviderKind::local, AIProviderKind::apple, AIProviderKind::cloud};

namespace AIProviderKinds {

QString rawValue(AIProviderKind kind);
// Exact, case-sensitive; none for any other text.
std::optional<AIProviderKind> fromRawValue(QStringView raw);
// The name in the provider picker, in the interface language.
QString title(AIProviderKind kind);

}  // namespace AIProviderKinds

Q_DECLARE_METATYPE(AIProviderKind)
