/*
 * Turns a chosen menu row into calls on the environment or into one of the callbacks. The row
 * carries the command and its payload, and the state the menu was built from supplies what the
 * payload refers to, such as the clip behind an id. A paste fills in the contents the menu did not
 * need, then leaves the follow-up to a callback that runs with the outcome.
 */
#include "MenuActions.h"

#include "AppEnvironment.h"

#include <ClipStore.h>
#include "neighbours/LibraryController.h"
#include "neighbours/OnboardingController.h"
#include "neighbours/PanelController.h"
#include <PasteService.h>
#include <PasteStackController.h>
#include <SettingsStore.h>
#include <WindowSystem.h>

namespace {

void run(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

}  // namespace

MenuActions::MenuActions(AppEnvironment& environment, WindowSystem& windowSystem,
                         Callbacks callbacks)
    : m_environment(&environment), m_windowSystem(windowSystem),
      m_callbacks(std::move(callbacks)) {}

void MenuActions::perform(const MenuRow& row, const MenuState& state) {
    if (!m_environment) {
        return;
    }
    AppEnvironment& env = *m_environment;
    switch (row.command) {
    case MenuCommand::none:
        return;
    case MenuCommand::showHistorySaveFailure:
        if (m_callbacks.showWarning && state.historySaveFailure) {
            m_callbacks.showWarning(
                MenuModel::historySaveFailureMessage(*state.historySaveFailure, state.language));
        }
        return;
    case MenuCommand::finishSetup:
    case MenuCommand::openSetup:
        env.onboardingController().show();
        return;
    case MenuCommand::cancelStack:
        env.pasteStack().cancel();
        return;
    case MenuCommand::togglePanel: {
        PanelController& panel = env.panelController();
        if (panel.isPanelVisible()) {
            panel.hidePanel();
        } else {
            panel.showPanel();
        }
        return;
    }
    case MenuCommand::setUpVoicePaste:
    case MenuCommand::openSettings:
        run(m_callbacks.openSettings);
        return;
    case MenuCommand::pasteClip: {
        // A clip without an id gives its row an invalid payload, which toLongLong would turn into
        // 0, so it stops here.
        if (!row.payload.isValid()) {
            return;
        }
        const qint64 id = row.payload.toLongLong();
        // The lookup uses the snapshot and not the store, so an id that is not among the listed
        // clips pastes nothing.
        for (const ClipItem& clip : state.recentClips) {
            if (clip.id == id) {
                pasteClip(clip);
                return;
            }
        }
        return;
    }
    case MenuCommand::setCaptureMode:
        // An unknown raw value yields no mode and leaves the current one in place.
        if (const auto mode = CaptureModes::fromRawValue(row.payload.toString())) {
            env.setCaptureMode(*mode);
        }
        return;
    case MenuCommand::setContext:
        // Passed on unconverted, because an empty payload is a choice of its own: no context
        // group.
        env.setActiveContextGroupIDValue(row.payload);
        return;
    case MenuCommand::setForgetInterval:
        // Applies to clips captured from now on; the menu shows the new choice when it is
        // next built.
        env.settings().setForgetInterval(row.payload.toDouble());
        return;
    case MenuCommand::openLibrary:
        env.libraryController().show();
        return;
    case MenuCommand::checkForUpdates:
        run(m_callbacks.checkForUpdates);
        return;
    case MenuCommand::quit:
        run(m_callbacks.quit);
        return;
    }
}

void MenuActions::pasteClip(const ClipItem& clip) {
    if (!m_environment) {
        return;
    }
    ClipItem copy = clip;
    // The menu reads its clips in listed form, which can hold only part of a long file list, so
    // the whole list is fetched before pasting.
    if (copy.wholeFileCount && copy.id) {
        try {
            copy.wholeFileList = m_environment->store().wholeFileList(*copy.id);
        } catch (const std::exception&) {
        }
    }
    if (copy.kind == ClipItemKind::image && !copy.imageData && copy.id) {
        try {
            copy.imageData = m_environment->store().fullImageData(*copy.id);
        } catch (const std::exception&) {
            copy.imageData.reset();
        }
    }
    // The callback holds a QPointer and its own copy of the clip, so it depends neither on this
    // object nor on the caller's clip still being there.
    QPointer<AppEnvironment> environment = m_environment;
    m_environment->pasteService().paste(
        copy, false, m_windowSystem.frontmostWindow(), [environment, copy](PasteOutcome outcome) {
            // With another outcome the clip must stay, since deletion is meant to follow a paste
            // that went through.
            if (outcome != PasteOutcome::pasted || !environment) {
                return;
            }
            environment->markPasteTried();
            environment->deleteAfterPasteIfEnabled(copy);
        });
}
