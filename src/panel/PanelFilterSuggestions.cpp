/*
 * Builds filter chips by running the typed term past one source after another: contexts, boards,
 * scopes, kinds, dates and applications. The sources append to one list that is cut at the end, so
 * their order in build is also their priority. Each chip carries a closure that changes the model
 * when it is taken; building the list itself sets no token.
 */
#include "PanelFilterSuggestions.h"

#include "PanelFilterSymbols.h"
#include "PanelModel.h"

#include <AppEnvironment.h>

#include <AppLanguage.h>
#include <ClipItemKind.h>
#include <DateFilter.h>
#include <TextHelpers.h>

#include <QPointer>

#include <array>
#include <utility>

namespace {


// The order here is the order of the chips. The keywords are matched as typed German words and are
// not localized; the chip's visible label comes from ClipItemKinds.
const std::array<std::pair<const char*, ClipItemKind>, 6> kKindKeywords = {{
    {"bild", ClipItemKind::image},
    {"link", ClipItemKind::url},
    {"datei", ClipItemKind::file},
    {"text", ClipItemKind::text},
    {"farbe", ClipItemKind::color},
    {"code", ClipItemKind::richText},
}};

const std::array<std::pair<const char*, DateFilter>, 4> kDateKeywords = {{
    {"heute", DateFilter::today},
    {"gestern", DateFilter::yesterday},
    {"woche", DateFilter::week},
    {"monat", DateFilter::month},
}};

}  // namespace

// Only the keyword is lowercased here, so the caller must pass a lowercased term. "bi" matches
// "Bild", while "ild" does not, as only the beginning counts. An empty term matches in command
// mode alone.
bool PanelFilterSuggestions::keywordMatches(const QString& keyword, bool commandMode,
                                            const QString& term) {
    if (commandMode && term.isEmpty()) {
        return true;
    }
    return !term.isEmpty() && keyword.toLower().startsWith(term);
}

QList<PanelActionChip> PanelFilterSuggestions::build(PanelModel& model) {
    const QString t = TextHelpers::trimmingSpacesAndTabs(model.query()).toLower();
    const bool commandMode = t.startsWith(QLatin1Char('/'));
    QString term;
    if (commandMode) {
        // Command mode skips the length check below: "/b" gives the term "b" and can match "bild",
        // while a plain "b" proposes nothing.
        term = t.mid(1);
    } else if (TextHelpers::characterCount(t) < 2) {
        return {};
    } else {
        term = t;
    }
    const auto m = [&](const QString& keyword) {
        return keywordMatches(keyword, commandMode, term);
    };
    // True as soon as one of the synonyms matches, so several matching words still give a single
    // chip. The literals are decoded as UTF-8 because "überall" is not plain ASCII.
    const auto any = [&](std::initializer_list<const char*> keywords) {
        for (const char* keyword : keywords) {
            if (m(QString::fromUtf8(keyword))) {
                return true;
            }
        }
        return false;
    };

    // The chips act on the model only while it lives.
    const QPointer<PanelModel> target(&model);
    // Wraps an effect so that it does nothing once the model is gone. The token is set first and
    // the query emptied afterwards, which holds for every chip built here.
    const auto applying = [target](std::function<void(PanelModel&)> effect) {
        return [target, effect = std::move(effect)] {
            if (target) {
                effect(*target);
                target->setQuery(QString());
            }
        };
    };

    QList<PanelActionChip> chips;
    const std::optional<qint64> activeGroup = model.m_env.activeContextGroupID();
    const PanelSearchState& state = model.searchState();

    for (const BoardGroup& group : model.groups()) {
        if ((any({"kontext", "context"}) || m(group.name)) && group.id != activeGroup) {
            chips.append({localized(QStringLiteral("Kontext: %@"))
                              .replace(QStringLiteral("%@"), group.name),
                          QStringLiteral("folder"),
                          applying([group](PanelModel& p) { p.toggleWorkContext(group.id); })});
        }
    }
    // "al" matches here and in the everywhere block below, so with an active context both chips
    // are proposed.
    if (activeGroup && any({"kontext", "context", "alle", "all"})) {
        chips.append({localized(QStringLiteral("Kontext aus")), QStringLiteral("folder.badge.minus"),
                      applying([](PanelModel& p) { p.toggleWorkContext(std::nullopt); })});
    }
    for (const Board& board : model.visibleBoards()) {
        if (m(board.name) && board.id != state.scopeBoardID) {
            chips.append({QStringLiteral("in: ") + board.name,
                          board.symbolName.value_or(QStringLiteral("square.grid.2x2")),
                          applying([id = board.id](PanelModel& p) {
                              // The scopes exclude one another, so taking one also resets the
                              // others; leaving out a reset would let an earlier scope linger
                              // beside the new one.
                              p.setScopeBoardID(id);
                              p.setScopeHistoryOnly(false);
                              p.setBoardScopeRemoved(false);
                          })});
        }
    }
    if (any({"verlauf", "history"}) && !state.scopeHistoryOnly) {
        chips.append({localized(QStringLiteral("nur Verlauf")),
                      QStringLiteral("clock.arrow.circlepath"), applying([](PanelModel& p) {
                          p.setScopeHistoryOnly(true);
                          p.setScopeBoardID(std::nullopt);
                      })});
    }
    if (any({"überall", "alles", "everywhere", "all"})) {
        chips.append({localized(QStringLiteral("überall")), QStringLiteral("magnifyingglass"),
                      applying([](PanelModel& p) {
                          p.setScopeHistoryOnly(false);
                          p.setScopeBoardID(std::nullopt);
                          p.setBoardScopeRemoved(true);
                      })});
    }
    // The lambdas copy the bindings through init-captures: clang before 16 cannot capture a
    // structured binding by name.
    if (!state.filters.kind) {
        // Kinds, dates and applications are each offered only while their own filter is unset; a
        // set kind does not hold back the dates.
        for (const auto& [keyword, kind] : kKindKeywords) {
            if (m(QString::fromUtf8(keyword))) {
                chips.append({ClipItemKinds::label(kind), PanelFilterSymbols::forKind(kind),
                              applying([kind = kind](PanelModel& p) { p.setKindFilter(kind); })});
            }
        }
    }
    if (!state.filters.date) {
        for (const auto& [keyword, date] : kDateKeywords) {
            if (m(QString::fromUtf8(keyword))) {
                chips.append({DateFilters::label(date), PanelFilterSymbols::forDate(date),
                              applying([date = date](PanelModel& p) { p.setDateFilter(date); })});
            }
        }
    }
    if (!state.filters.appName) {
        for (const QString& app : model.knownApps()) {
            if (m(app)) {
                chips.append({app, QStringLiteral("app"),
                              applying([app](PanelModel& p) { p.setAppFilter(app); })});
            }
        }
    }
    // For "/" with no groups, boards, active context or filters set, the history and everywhere
    // chips come first, followed by image, link and file; the remaining kinds and all dates are
    // cut off.
    if (chips.size() > kLimit) {
        chips.resize(kLimit);
    }
    return chips;
}
