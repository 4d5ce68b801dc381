/*
 * Sums the pinned sizes, not bytes on disk; no files give 0.
 */
#include "ModelFile.h"

qint64 ModelFileSet::totalSize() const {
    qint64 total = 0;
    for (const ModelFile& file : files) {
        total += file.size;
    }
    return total;
}
