#include "backup/BackupJson.h"

#include <vector>


namespace Kernova::Backup {

namespace {

// "1,000,000".
std::string counted(std::size_t n)
{
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

// The document's limits, counted over its text: a stack of the open
// containers, each with the key it was opened under, and the elements of
// the lists that are capped.
struct Limits {
    struct Frame {
        bool array = false;
        enum class Counted { None, Collections, Tags, Fonts } counted = Counted::None;
    };
    std::vector<Frame> stack;
    std::size_t values = 1, collections = 0, tags = 0, references = 0;
    std::string lastString;  // the last string read, a key when ':' follows
    std::string key;         // the key of the value about to start
    bool awaitingElement = false;  // in an array, at its start or after a comma

    // A value starts at the current position.
    void element()
    {
        if (!awaitingElement || stack.empty() || !stack.back().array)
            return;
        awaitingElement = false;
        switch (stack.back().counted) {
        case Frame::Counted::Collections: ++collections; break;
        case Frame::Counted::Tags: ++tags; break;
        case Frame::Counted::Fonts: ++references; break;
        case Frame::Counted::None: break;
        }
    }
};

}  // namespace

bool parseBackupJson(std::string_view text, nlohmann::json& out, std::string& error, bool limitsChecked)
{
    out = nullptr;
    if (!limitsChecked && !checkBackupJsonLimits(text, error))
        return false;
    try {
        out = nlohmann::json::parse(text.begin(), text.end(), nullptr, true, false);
        return true;
    } catch (const std::exception& e) {
        out = nullptr;
        error = e.what();
        return false;
    }
}

bool checkBackupJsonLimits(std::string_view text, std::string& error)
{
    // One pass over the bytes before the parser sees them: the nesting depth,
    // an upper bound of the number of values (every value but the first
    // follows a comma or an opening bracket) and the capped lists.
    Limits limits;
    bool inString = false;
    std::size_t stringStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
                // Keys that matter are short; longer strings are never one of them.
                const std::size_t length = i - stringStart;
                limits.lastString = length <= 16 ? std::string(text.substr(stringStart, length)) : std::string();
            }
            continue;
        }
        switch (c) {
        case '"':
            limits.element();
            inString = true;
            stringStart = i + 1;
            break;
        case ':':
            limits.key = limits.lastString;
            break;
        case '[':
        case '{': {
            limits.element();
            if (limits.stack.size() + 1 > std::size_t(kMaxJsonDepth)) {
                error = "the document nests deeper than 64 levels";
                return false;
            }
            ++limits.values;
            Limits::Frame frame;
            frame.array = c == '[';
            if (frame.array && limits.stack.size() == 1 && !limits.stack[0].array) {
                if (limits.key == "collections")
                    frame.counted = Limits::Frame::Counted::Collections;
                else if (limits.key == "tags")
                    frame.counted = Limits::Frame::Counted::Tags;
            }
            if (frame.array && !limits.stack.empty() && limits.key == "fonts")
                frame.counted = Limits::Frame::Counted::Fonts;
            limits.stack.push_back(frame);
            limits.key.clear();
            limits.awaitingElement = frame.array;
            break;
        }
        case ']':
        case '}':
            if (!limits.stack.empty())
                limits.stack.pop_back();
            limits.awaitingElement = false;
            limits.key.clear();
            break;
        case ',':
            ++limits.values;
            limits.awaitingElement = !limits.stack.empty() && limits.stack.back().array;
            limits.key.clear();
            break;
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            break;
        default:
            limits.element();  // a number, true, false or null
            break;
        }
    }
    if (limits.values > kMaxJsonValues) {
        error = "the document holds too many values";
        return false;
    }
    if (limits.collections > kMaxBackupCollections || limits.tags > kMaxBackupTags
        || limits.references > kMaxBackupFontReferences) {
        if (limits.collections > kMaxBackupCollections)
            error = "the backup lists " + counted(limits.collections) + " collections; at most "
                  + counted(kMaxBackupCollections) + " can be restored";
        else if (limits.tags > kMaxBackupTags)
            error = "the backup lists " + counted(limits.tags) + " tags; at most " + counted(kMaxBackupTags)
                  + " can be restored";
        else
            error = "the backup lists " + counted(limits.references) + " font references; at most "
                  + counted(kMaxBackupFontReferences) + " can be restored";
        return false;
    }
    return true;
}

std::string writeBackupJson(const nlohmann::json& document, bool pretty)
{
    return document.dump(pretty ? 2 : -1, ' ', false, nlohmann::json::error_handler_t::strict);
}

}  // namespace Kernova::Backup
