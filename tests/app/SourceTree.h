#pragma once

// The program's own source files, read as text by the tests that hold the
// shape of the tree (which folder includes which, who builds a service).

#include "tests/support/TestEnvironment.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace Kernova::Test {

// The folders the program and the updater are built from.
inline const std::vector<std::string>& productFolders()
{
    static const std::vector<std::string> folders = {
        "platform", "fontfile", "db",         "library", "google",   "render", "activation", "matcher", "analysis",
        "doctor",   "connectors", "backup",   "print",   "catalog",  "settings", "app",      "updater"};
    return folders;
}

// The repository's root: the fixtures folder is tests/fixtures.
inline std::filesystem::path sourceRoot()
{
    return std::filesystem::weakly_canonical(fixturePath("..") / "..");
}

struct SourceFile {
    std::string path;  // relative to the root, with '/'
    std::string text;
};

// Every .h, .cpp and .inc file below the product folders, in path order.
inline std::vector<SourceFile> productSources()
{
    namespace fs = std::filesystem;
    const fs::path root = sourceRoot();
    std::vector<SourceFile> files;
    for (const std::string& folder : productFolders()) {
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".inc"))
                continue;
            files.push_back({fs::relative(entry.path(), root).generic_string(), readTextFile(entry.path())});
        }
    }
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

// The text with comments and string and character literals blanked (line
// breaks kept), so a word in a comment or a message is not taken for code.
inline std::string codeOnly(const std::string& text)
{
    std::string out = text;
    enum { Code, Line, Block, String, Char } state = Code;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && next == '/') {
                state = Line;
                out[i] = ' ';
            } else if (c == '/' && next == '*') {
                state = Block;
                out[i] = ' ';
            } else if (c == '"' && i > 0 && text[i - 1] == 'R') {
                // A raw string runs to its own )delimiter".
                const size_t open = text.find('(', i);
                const std::string end = open == std::string::npos ? std::string() : ")" + text.substr(i + 1, open - i - 1) + "\"";
                const size_t close = end.empty() ? std::string::npos : text.find(end, open);
                const size_t stop = close == std::string::npos ? text.size() : close + end.size() - 1;
                for (size_t k = i + 1; k < stop; ++k)
                    if (out[k] != '\n')
                        out[k] = ' ';
                i = stop;
            } else if (c == '"') {
                state = String;
            } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])))) {
                state = Char;  // not a digit separator (1'000)
            }
            break;
        case Line:
            if (c == '\n')
                state = Code;
            else
                out[i] = ' ';
            break;
        case Block:
            if (c == '*' && next == '/') {
                out[i] = out[i + 1] = ' ';
                ++i;
                state = Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        case String:
        case Char:
            if (c == '\\') {
                out[i] = ' ';
                if (i + 1 < out.size() && text[i + 1] != '\n')
                    out[++i] = ' ';
            } else if ((state == String && c == '"') || (state == Char && c == '\'')) {
                state = Code;
            } else if (c != '\n') {
                out[i] = ' ';
            }
            break;
        }
    }
    return out;
}

}  // namespace Kernova::Test
