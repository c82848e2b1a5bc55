#pragma once

#include <filesystem>
#include <string>

// The per-install secret that connector plug-ins present to the connector
// port: 32 random bytes written as 64 lower-case hexadecimal digits in a file
// only this user can read. The token itself is never logged.
namespace Kernova::Connectors {

// $XDG_CONFIG_HOME/Kernova/connector_token.
std::filesystem::path connectorTokenPath();

// The token stored at `path`. A new one is made (written to a temporary
// file and renamed into place, never through a link) when the file is
// missing, is not a regular file of ours, does not hold exactly 64 lower-case
// hexadecimal digits, or is readable by anyone else; its folder is made
// private (0700). Empty, with the cause logged, when no token can be had.
std::string ensureConnectorToken(const std::filesystem::path& path);

}  // namespace Kernova::Connectors
