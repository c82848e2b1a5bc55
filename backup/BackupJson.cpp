#include "backup/BackupJson.h"

#include <stdexcept>

namespace Kernova::Backup {

namespace {

struct LimitReached : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

bool parseBackupJson(std::string_view text, nlohmann::json& out, std::string& error)
{
    std::size_t values = 0;
    const nlohmann::json::parser_callback_t limits = [&values](int depth, nlohmann::json::parse_event_t event,
                                                               nlohmann::json&) {
        if (depth > kMaxJsonDepth)
            throw LimitReached("the document nests deeper than 64 levels");
        if (event == nlohmann::json::parse_event_t::value || event == nlohmann::json::parse_event_t::object_start ||
            event == nlohmann::json::parse_event_t::array_start) {
            if (++values > kMaxJsonValues)
                throw LimitReached("the document holds too many values");
        }
        return true;
    };
    try {
        out = nlohmann::json::parse(text.begin(), text.end(), limits, true, false);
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
