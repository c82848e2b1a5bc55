#pragma once
// The font files the benchmarks measure: every regular file under the given
// folders that `wanted` accepts, in path order.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

template <typename Wanted>
std::vector<std::string> listFontFiles(const std::vector<std::string>& folders, const Wanted& wanted)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && wanted(it->path()))
                files.push_back(it->path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}
