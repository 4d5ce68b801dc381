#pragma once

// A test graph of the composition root (tests/support/FakeEnvironmentTest.h) that keeps the
// environment's diagnostics, in a program with a Qt application.

#include <FakeEnvironmentTest.h>
#include <ImageFixtures.h>
#include <QtApplicationEnvironment.h>

#include <ClipStore.h>
#include <SettingsStore.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The watcher's poll timer needs a Qt application on the test thread. A test program that needs
// a widget or GUI application registers its own before including this header.
// Not inline: one per translation unit, whose initialisation follows the order of definition,
// so a program's own environment defined above the include is registered first. An inline
// variable's initialisation is not ordered with it (clang runs it first).
const ::testing::Environment* const kQtApplicationEnvironment =
    ::testing::AddGlobalTestEnvironment(
        new QtApplicationEnvironment<QCoreApplication>("tavrin-app-test"));

class AppEnvironmentTest : public FakeEnvironmentTest {
protected:
    // The environment goes before the diagnostics it may still write to.
    ~AppEnvironmentTest() override { env.reset(); }

    QStringList diagnostics;

    // Parts over the fakes; a test changes what it needs before build().
    AppEnvironmentParts parts() {
        AppEnvironmentParts p = fakeParts();
        p.writeDiagnostic = [this](const QString& line) { diagnostics.append(line); };
        return p;
    }

    AppEnvironment& build() { return build(parts()); }
    AppEnvironment& build(AppEnvironmentParts p) {
        env = std::make_unique<AppEnvironment>(std::move(p));
        return *env;
    }

    // A stored clip, straight through the store.
    ClipItem storeText(const QString& text, std::optional<QDateTime> createdAt = std::nullopt) {
        return env->store().insert(textClip(text, createdAt.value_or(now())));
    }

    qint64 rowCount(const QString& table = QStringLiteral("clipItem")) const {
        return env->database().dbQueue().read([&](DatabaseConnection& db) {
            return db.queryValue(QStringLiteral("SELECT count(*) FROM ") + table).toInt64();
        });
    }
};
