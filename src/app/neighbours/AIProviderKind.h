#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The language-model provider the user chose. Stored under "aiProvider" by its raw value,
// which equals the case name.
enum class AIProviderKind { off, local, apple, cloud };

inline constexpr std::array<AIProviderKind, 4> kAllAIProviderKinds = {
    AIProviderKind::off, AIProviderKind::local, AIProviderKind::apple, AIProviderKind::cloud};

namespace AIProviderKinds {

QString rawValue(AIProviderKind kind);
// Exact, case-sensitive; none for any other text.
std::optional<AIProviderKind> fromRawValue(QStringView raw);

}  // namespace AIProviderKinds
