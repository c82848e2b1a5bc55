#pragma once

// Writes the compact text of a backup document as it goes, without building
// the document first: the same bytes nlohmann's compact dump gives for the
// same values (strings escaped alike, non-ASCII written as it is, invalid
// UTF-8 raising nlohmann::json::type_error). Commas are the writer's; the
// order of members is the caller's, and must be ascending byte order.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Kernova::Backup {

class JsonTextWriter {
public:
    explicit JsonTextWriter(std::string& out) : m_out(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member's name; its value follows.
    void key(std::string_view name);
    void string(std::string_view text);
    void integer(int64_t number);
    void boolean(bool value);
    // A value given as a document, written as nlohmann writes it.
    void value(const nlohmann::json& document);

private:
    // The comma before a value or a member of a list or object.
    void separate();

    std::string& m_out;
    std::vector<bool> m_first;  // per open list or object: nothing written in it yet
    bool m_afterKey = false;
};

// Writes `members` (an object) with `extra` members merged in byte order of
// their names: what the document holds next to values written as they go.
struct WrittenMember {
    std::string_view name;
    std::function<void(JsonTextWriter&)> write;
};
void writeObjectWith(JsonTextWriter& writer, const nlohmann::json& members, std::vector<WrittenMember> extra);

}  // namespace Kernova::Backup
