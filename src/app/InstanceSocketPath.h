#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>

// Where the instance channel's socket lives, in the standard library alone: shared by the
// program (InstanceChannel::socketPath) and the command-line client, which links no Qt.
//
// The folder is $XDG_RUNTIME_DIR/<bundle id>/ when that variable names an absolute folder
// owned by the user, else <temporary folder>/<bundle id>-<uid>/. It is made (0700) when
// missing; one that belongs to someone else, is a symbolic link or no folder is refused.
namespace InstanceSocketPath {

inline constexpr const char* kSocketFileName = "tavrin.sock";

struct Location {
    std::optional<std::string> runtimeDirectory;  // $XDG_RUNTIME_DIR; none when unset
    std::string temporaryDirectory = "/tmp";
    uid_t uid = 0;
    std::string bundleIdentifier;  // checked by the caller
};

// No folder only this user can reach; what() is the folder (and the system's reason).
class NoSafeFolder : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The socket path; makes the folder when it is missing. Throws NoSafeFolder.
std::string socketPath(const Location& location);

// `path` with repeated and trailing slashes, "." and resolvable ".." taken out.
std::string cleanPath(const std::string& path);

}  // namespace InstanceSocketPath
