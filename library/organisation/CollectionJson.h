#pragma once
// The JSON of the collection store's state file: typed reads that notice a
// value of the wrong type, and the settings object both ways. Internal to
// the collection store.

#include "library/organisation/CollectionStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CollectionJson {

inline QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}
inline std::string str(const QString& s)
{
    return s.toStdString();
}
QJsonArray stringArray(const std::vector<std::string>& items);
std::string compactJson(const QJsonValue& v);

// JSON text without its insignificant white space, every number as it was
// written: 1.0 stays 1.0, -0.0 and 1e300 keep their form, an integer of any
// length keeps its digits (Qt's reader and writer turn 1.0 into 1 and long
// integers into doubles). Nothing when `text` is not JSON.
std::optional<std::string> verbatimJson(std::string_view text);

// The text of the "rules" member of each element of a document's
// collections (the document itself when it is an array, else its
// "collections" member), as verbatimJson gives it, by the element's index;
// empty for an element without one. Empty when the document is not JSON.
std::vector<std::string> verbatimCollectionRules(std::string_view document);

// A smart collection's stored "rules" as the text kept for it: an object's
// compact JSON with its numbers as written (`verbatim`, the value's text from
// verbatimCollectionRules), the object a string holds, or empty when absent
// or null. Nothing for any other value (a number, an array, a string that
// holds no object): the caller keeps empty rules and says so.
std::optional<std::string> rulesText(const QJsonValue& rules, const std::string& verbatim);

// Rules written back into a document Qt serialises: each stored text goes in
// as it is, through a slot that fill() replaces in the serialised bytes (Qt
// would rewrite its numbers). Empty rules are an empty object; a text that
// is not JSON stays a string, as it always was.
class RulesSlots {
public:
    RulesSlots();
    QJsonValue value(const std::string& rules);
    std::string fill(const QByteArray& serialised) const;

private:
    QString m_prefix;  // unique to this writing: no user text can match it
    std::vector<std::string> m_texts;
};

// Reads typed values out of a JSON object and remembers the first value of
// an unexpected type: the load then stops there.
class Reader {
public:
    explicit Reader(const QJsonObject& o) : m_o(o) {}
    bool ok() const { return m_ok; }

    std::string text(const char* key, const std::string& fallback)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            return fail(fallback);
        return str(v.toString());
    }
    bool flag(const char* key, bool fallback)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            return fail(fallback);
        return v.toBool();
    }
    int64_t number(const char* key, int64_t fallback)
    {
        const QJsonValue v = m_o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isDouble())
            return fail(fallback);
        return v.toInteger(fallback);
    }
    int32_t int32(const char* key, int32_t fallback)
    {
        const int64_t n = number(key, fallback);
        return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
    }
    // False (and the reader failed) when an item is not a string.
    bool strings(const QJsonArray& a, std::vector<std::string>& out)
    {
        for (const QJsonValue& item : a) {
            if (!item.isString())
                return fail(false);
            out.push_back(str(item.toString()));
        }
        return true;
    }

private:
    template <typename T>
    T fail(T value)
    {
        m_ok = false;
        return value;
    }
    const QJsonObject& m_o;
    bool m_ok = true;
};

void readSettings(Reader& r, ConfigSettings& s, bool allFields, const ConfigSettings& fallback);
QJsonObject settingsObject(const ConfigSettings& s, bool allFields);

}  // namespace CollectionJson
