// Without a reachable session bus the secret store must fail at once, never answer "no item".
#include "linux/LibsecretSecretStore.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(LibsecretNoBusTest, EveryOperationFailsAsNotAvailable) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavrin-test-bus", 1);
    ::unsetenv("DISPLAY");
    LibsecretSecretStore store(QStringLiteral("app.tavrin.Test"));

    const SecretReadResult read = store.read("app.tavrin.Test", "vvqnlzl-hcf");
    EXPECT_EQ(read.status.code, SecretStatus::kNotAvailable);
    EXPECT_FALSE(read.value.has_value());
    EXPECT_EQ(store.add("app.tavrin.Test", "vvqnlzl-hcf", "k").code, SecretStatus::kNotAvailable);
    EXPECT_EQ(store.remove("app.tavrin.Test", "vvqnlzl-hcf").code, SecretStatus::kNotAvailable);
    EXPECT_EQ(store.removeAll("app.tavrin.Test").code, SecretStatus::kNotAvailable);
}
