#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// One row of the command palette: what it shows (title, symbol), what the filter matches
// (keywords), whether it opens a submenu (children) and what performing it gives. A plain value
// identified by `id`; rows are built afresh for every opening and never stored.
struct PaletteAction {
    // What the host does after a row was performed. No result at all is the fourth outcome:
    // the palette stays open unless the action itself replaced or closed the host's overlay.
    struct Result {
        enum class Kind {
            pasteText,  // close the palette and paste `text` as plain text (the panel closes)
            draft,      // replace the palette by the draft overlay holding `text`
            done,       // close the palette, show `toast` when there is one, reload the list
        };

        Kind kind = Kind::done;
        QString text;                  // pasteText and draft
        std::optional<QString> toast;  // done
        // done: the action failed and `toast` says why; shown as a failure toast, not a success.
        bool failed = false;

        static Result pasteText(const QString& text) {
            return {Kind::pasteText, text, {}, false};
        }
        static Result draft(const QString& text) { return {Kind::draft, text, {}, false}; }
        static Result done(std::optional<QString> toast = std::nullopt) {
            return {Kind::done, QString(), std::move(toast), false};
        }
        // Done, but what was asked failed: closes the palette like done and shows `reason` as a
        // failure toast.
        static Result failure(const QString& reason) {
            return {Kind::done, QString(), reason, true};
        }

        bool operator==(const Result& other) const = default;
    };

    using Perform = std::function<std::optional<Result>()>;

    QString id;        // unique within one list; also the row's identity on screen
    QString title;     // looked up and formatted for the interface language
    QString symbol;    // icon name ("a.b.c"; the icon table maps it to a-b-c.svg)
    QString keywords;  // space-separated search words, lower case, never translated
    // Present: the row opens a submenu with these rows and is never performed.
    std::optional<std::vector<PaletteAction>> children;
    // The key under which uses are counted and the switch applies; none means `id`.
    std::optional<QString> usageID;
    // Empty for submenu parents; a row without a callback answers none.
    Perform perform;

    // The key of uses and switches: `usageID` when present, else `id`.
    QString key() const { return usageID.value_or(id); }
    bool hasChildren() const { return children.has_value(); }
    // Calls `perform`; none when there is no callback.
    std::optional<Result> run() const { return perform ? perform() : std::nullopt; }
};
