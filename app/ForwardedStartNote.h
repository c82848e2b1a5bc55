#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

// A start that only hands its request to the running instance leaves one line
// in the log that instance writes, without opening a session of its own: the
// line is appended to the first existing, writable log of `candidates` (never
// creating one) when the log takes INFO lines, and always echoed to standard
// error. Returns the file written, or an empty path when none was.
std::filesystem::path noteForwardedStart(std::string_view message,
                                         const std::vector<std::filesystem::path>& candidates);

// Same, with the logs the application log uses: the per-user state folder, else
// the per-user data folder.
std::filesystem::path noteForwardedStart(std::string_view message);
