#pragma once

#include <QString>

// The program's bundle identifier. It names the secret-store service, the settings and data
// folders and the clipboard marker type. Fixed at build time and checked against
// [A-Za-z0-9._-]+ by CMake, so it is safe inside paths and MIME type names.
namespace BundleInfo {

// The release identifier; any other identifier gets a data folder of its own.
inline constexpr const char* kReleaseBundleIdentifier = "app.tavrin.Tavrin";

QString bundleIdentifier();
bool isValidBundleIdentifier(const QString& identifier);

}  // namespace BundleInfo
