#include "backup/BackupJson.h"


namespace Kernova::Backup {

bool parseBackupJson(std::string_view text, nlohmann::json& out, std::string& error)
{
    // One pass over the bytes before the parser sees them: the nesting depth
    // and an upper bound of the number of values (every value but the first
    // follows a comma or an opening bracket).
    int depth = 0;
    std::size_t values = 1;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > kMaxJsonDepth) {
                out = nullptr;
                error = "the document nests deeper than 64 levels";
                return false;
            }
            ++values;
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            ++values;
            break;
        default:
            break;
        }
    }
    if (values > kMaxJsonValues) {
        out = nullptr;
        error = "the document holds too many values";
        return false;
    }
    try {
        out = nlohmann::json::parse(text.begin(), text.end(), nullptr, true, false);
        return true;
    } catch (const std::exception& e) {
        out = nullptr;
        error = e.what();
        return false;
    }
}

std::string writeBackupJson(const nlohmann::json& document, bool pretty)
{
    return document.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::strict);
}

}  // namespace Kernova::Backup
