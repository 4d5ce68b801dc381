#pragma once

#include <string_view>

// The usage of `tavrin`, in German, whose wording is the key of its translations: the program's
// CommandLineClient gives it in the interface language, the standard-library client prints it
// as it stands (it never has the settings that choose a language). Standard library alone.
namespace CommandLineUsage {

struct Form {
    std::string_view synopsis;
    bool synopsisTranslated = false;  // the synopsis holds words of the language
    std::string_view lines[2];        // its description, one entry a line; empty = none
};

inline constexpr std::string_view kHeading = "Aufruf:";
// "%1" is the argument as given.
inline constexpr std::string_view kUnknownArgument = "Unbekanntes Argument: %1";

inline constexpr Form kForms[] = {
    {"tavrin", false, {"Tavrin starten; läuft es schon, sein Panel zeigen", {}}},
    {"tavrin --status", false, {"Verlauf öffnen, seinen Ort ausgeben, enden", {}}},
    {"tavrin latest", false, {"den neuesten Text ausgeben", {}}},
    {"tavrin search SUCHBEGRIFF [--limit N] [-0|--null]", true,
     {"bis zu N Treffer ausgeben (Standard 5, höchstens 50),",
      "getrennt durch eine Zeile „--“; mit -0 endet jeder mit NUL"}},
    {"tavrin save-to-board BOARD [TEXT]", false,
     {"TEXT (oder die Standardeingabe) auf dem Board speichern", {}}},
    {"tavrin --help | -h", false, {"diese Hilfe ausgeben", {}}},
    {"tavrin --version", false, {"die Version ausgeben", {}}},
};

// The usage as printed, without a final line feed: the heading, each synopsis indented by two
// spaces and each line of its description by six. `translate` gives a German text in the
// language wanted, `verbatim` the same string type for text that is never translated.
template <typename Text, typename Translate, typename Verbatim>
Text compose(const Translate& translate, const Verbatim& verbatim) {
    Text text = translate(kHeading);
    for (const Form& form : kForms) {
        text += verbatim("\n  ");
        text += form.synopsisTranslated ? translate(form.synopsis) : verbatim(form.synopsis);
        for (const std::string_view line : form.lines) {
            if (line.empty()) continue;
            text += verbatim("\n      ");
            text += translate(line);
        }
    }
    return text;
}

}  // namespace CommandLineUsage
