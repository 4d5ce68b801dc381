/*
 * Chooses the socket's folder, makes or checks it and appends the socket's file name. The runtime
 * directory is used only if it is absolute and owned by the user; otherwise the temporary
 * directory serves. That choice is final: if the chosen folder then proves unsuitable,
 * NoSafeFolder is thrown and the other place is not tried.
 */
#include "InstanceSocketPath.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace InstanceSocketPath {

namespace {

// Makes `path` a folder that only `uid` can enter, or finds it so.
void ensurePrivateFolder(const std::string& path, uid_t uid) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT || ::mkdir(path.c_str(), 0700) != 0) {
            throw NoSafeFolder(path + ": " + std::strerror(errno));
        }
        // Looked at again after mkdir(), so a new folder passes the same type and owner checks as
        // one found in place.
        if (::lstat(path.c_str(), &info) != 0) throw NoSafeFolder(path);
    }
    // lstat() does not follow a link in the last part of the path, so a symbolic link fails the
    // folder test even when it points to a folder of the user.
    if (!S_ISDIR(info.st_mode) || info.st_uid != uid) throw NoSafeFolder(path);
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) {
        throw NoSafeFolder(path + ": " + std::strerror(errno));
    }
}

bool isOwnedFolder(const std::string& path, uid_t uid) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid;
}

}  // namespace

std::string cleanPath(const std::string& path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> parts;
    size_t begin = 0;
    // Works on the text alone and resolves no links. "/run//user/./1000/" becomes
    // "/run/user/1000", "/../a" becomes "/a", "../a/../b" becomes "../b", and an empty path
    // becomes ".".
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(begin, end - begin);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string clean = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) clean += '/';
        clean += parts[i];
    }
    return clean.empty() ? "." : clean;
}

std::string socketPath(const Location& location) {
    std::string folder;
    if (location.runtimeDirectory && !location.runtimeDirectory->empty() &&
        location.runtimeDirectory->front() == '/' &&
        isOwnedFolder(*location.runtimeDirectory, location.uid)) {
        folder = cleanPath(*location.runtimeDirectory);
        if (folder != "/") folder += '/';
        folder += location.bundleIdentifier;
    } else {
        folder = cleanPath(location.temporaryDirectory);
        if (folder != "/") folder += '/';
        // The temporary directory can be shared between users, so the user id keeps their folders
        // apart: identifier "a.b" and uid 1000 give "/tmp/a.b-1000".
        folder += location.bundleIdentifier + '-' + std::to_string(location.uid);
    }
    ensurePrivateFolder(folder, location.uid);
    return folder + '/' + kSocketFileName;
}

}  // namespace InstanceSocketPath
