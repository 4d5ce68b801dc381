/*
 * Checks by a table of cases when software rendering is preferred: only if neither backend setting
 * names a choice and the device list holds no renderD node.
 */
#include <SceneRenderer.h>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    QString quickBackend;
    QString rhiBackend;
    QStringList driNodes;
    bool software;
};

TEST(SceneRendererTest, SoftwareOnlyWithoutRenderNodeAndWithoutTheUsersChoice) {
    // A choice by the user wins even when no node is listed. Two spaces are no choice, so with
    // card0 alone the answer is still software.
    const Case cases[] = {
        {"no /dev/dri at all", {}, {}, {}, true},
        {"only a display card node", {}, {}, {"card0"}, true},
        {"a render node", {}, {}, {"card0", "renderD128"}, false},
        {"render node alone", {}, {}, {"renderD129"}, false},
        {"the user chose a Quick backend", "software", {}, {}, false},
        {"the user chose OpenGL for the hardware interface", {}, "opengl", {}, false},
        {"a blank choice counts as none", "  ", {}, {"card0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SceneRenderer::prefersSoftware(c.quickBackend, c.rhiBackend, c.driNodes),
                  c.software);
    }
}

}  // namespace
