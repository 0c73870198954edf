// The checks a downloaded upgrade package passes before anything may start it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "KxVersion.h"

namespace kx::upgrade {

// The file name of a package: the server's version text and the extension of
// its URL, each only letters, digits, ".", "_" and "-" (1 to 64 of them, no
// ".."), so nothing the server says can name a path. False when they are not.
bool package_file_name(const std::string& version, const std::string& url, std::string& name);

// The public key upgrades must be signed with: base64 of the 32-byte Ed25519
// key in the value "UpgradePublicKey" of the edition's registry key, used
// only from a registry file nobody else can write. Empty: upgrades are off.
std::string pinned_public_key();

// How a package is fetched: KxVersion_HttpDownload or a function like it.
using download_function =
    std::function<int(const char* url, const char* file, KxHttpDownloadFunc func, void* param)>;

// Whether a package on disk is the one its version entry describes: the
// entry's size and MD5 (the server's transfer check). False, with message
// saying why, when not; the file is left as it is.
bool package_matches(const KxVersionInfo& entry, const std::string& file, std::string& message);

// Whether a package on disk may be started: it matches its entry, and
// signature (the detached signature, 64 bytes raw or base64) verifies against
// public_key. False, with message saying why, when not; the file is left as
// it is.
bool package_verifies(const KxVersionInfo& entry, const std::string& file, const std::string& signature,
                      const std::string& public_key, std::string& message);

// Downloads the entry's package into folder, then its detached signature from
// the package URL + ".sig" (64 bytes, raw or base64), and accepts it only when
// its size and MD5 are those of the entry and the signature verifies against
// public_key. On success, path is the package; on any failure nothing is left
// behind and message says why.
bool fetch_verified_package(const KxVersionInfo& entry, const std::string& folder, const std::string& public_key,
                            const download_function& download, std::string& path, std::string& message);

}  // namespace kx::upgrade
