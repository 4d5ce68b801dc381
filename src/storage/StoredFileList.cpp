/*
 * Decodes the held JSON bytes into paths anew on each call.
 */
#include "StoredFileList.h"

#include "FileListJson.h"

QStringList StoredFileList::paths() const {
    return FileListJson::decode(m_json);
}
