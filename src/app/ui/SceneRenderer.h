#pragma once

#include <QStringList>

// Chooses how the program's Qt Quick windows are drawn. Without a GPU device node the only
// OpenGL there is renders in software (llvmpipe) and costs a hundred megabytes and more of
// memory for its context and shader caches; Qt Quick's own software renderer draws the same
// windows with a fraction of that. A backend the user chose through Qt's own variables is left
// alone.
//
// Call use() before the application object is made.
class SceneRenderer {
public:
    // Whether the software renderer is the better choice: no backend chosen through
    // QT_QUICK_BACKEND or QSG_RHI_BACKEND (their values, empty when unset) and no render node
    // among `driNodes` (the entries of /dev/dri).
    static bool prefersSoftware(const QString& quickBackend, const QString& rhiBackend,
                                const QStringList& driNodes);

    // Reads the environment and /dev/dri and selects the software renderer when it is the
    // better choice. True when it did.
    static bool use();
};
