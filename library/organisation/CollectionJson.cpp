/*
 * Moves the state document between Qt's JSON values and plain C++ types, carrying smart rules as
 * text so their numbers keep the form they were written in. For reading, a second parser builds a
 * small tree of nodes from its events, and write() turns any part of that tree back into compact
 * text. For writing, RulesSlots::value() leaves a marker string in the Qt document and keeps the
 * text, and fill() swaps markers for texts in the serialised bytes. So value() has to run before
 * Qt serialises and fill() after it, on the same object.
 */
#include "library/organisation/CollectionJson.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <exception>

namespace CollectionJson {

QJsonArray stringArray(const std::vector<std::string>& items)
{
    QJsonArray a;
    for (const std::string& s : items)
        a.append(qs(s));
    return a;
}

std::string compactJson(const QJsonValue& v)
{
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    if (v.isBool())
        return v.toBool() ? "true" : "false";
    if (v.isDouble()) {
        const double d = v.toDouble();
        const auto i = v.toInteger();
        // A whole number is printed without a fraction, so 3.0 gives 3. For 2.5 toInteger()
        // returns its default 0, the comparison fails, and 17 significant digits are printed,
        // enough to read the same double back.
        return static_cast<double>(i) == d ? std::to_string(i) : QString::number(d, 'g', 17).toStdString();
    }
    return "null";
}

namespace {

// A JSON value as the parser read it: a scalar keeps its own text (numbers
// exactly as written), a container its members or items in order.
struct Member;

// Only the field that fits the kind is filled: text for a scalar, members for an object, items for
// an array.
struct Node {
    enum class Kind { Scalar, Object, Array } kind = Kind::Scalar;
    std::string text;
    std::vector<Member> members;
    std::vector<Node> items;

    // The last member named `key` (as Qt's reader keeps it), or none.
    const Node* member(const std::string& key) const;
};

struct Member {
    std::string first;  // the key
    Node second;
};

// Defined after Member because the search needs the complete type. The result points into this
// node and lives no longer than it.
const Node* Node::member(const std::string& key) const
{
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        if (it->first == key)
            return &it->second;
    return nullptr;
}

std::string jsonQuoted(const std::string& text)
{
    // One line, with non-ASCII characters left as UTF-8. The replace handler puts U+FFFD in place
    // of malformed UTF-8, where the default handler would throw.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Compact text, object keys in ascending byte order (the order every object
// of config.json is written in), a repeated key once with its last value.
void write(const Node& node, std::string& out)
{
    switch (node.kind) {
    case Node::Kind::Scalar:
        // Already valid JSON: TreeBuilder quoted strings when it read them.
        out += node.text;
        return;
    case Node::Kind::Array:
        out += '[';
        for (std::size_t i = 0; i < node.items.size(); ++i) {
            if (i > 0)
                out += ',';
            write(node.items[i], out);
        }
        out += ']';
        return;
    case Node::Kind::Object: {
        std::vector<const Member*> members;
        // A member passes only when it is the very one member() finds for its name, so earlier
        // repeats fall out: {"b":1,"a":2,"b":3} is written as {"a":2,"b":3}.
        for (const auto& m : node.members)
            if (node.member(m.first) == &m.second)
                members.push_back(&m);
        std::stable_sort(members.begin(), members.end(),
                         [](const auto* a, const auto* b) { return a->first < b->first; });
        out += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i > 0)
                out += ',';
            out += jsonQuoted(members[i]->first);
            out += ':';
            write(members[i]->second, out);
        }
        out += '}';
        return;
    }
    }
}

// Builds the tree from the parser's events, numbers from their own text.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    Node root;

    bool null() override { return scalar("null"); }
    bool boolean(bool value) override { return scalar(value ? "true" : "false"); }
    bool number_integer(number_integer_t value) override { return scalar(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(std::to_string(value)); }
    // An integer too long for 64 bits is reported here as well, so using the token's text and not
    // the double keeps all its digits.
    bool number_float(number_float_t, const string_t& text) override { return scalar(text); }
    bool string(string_t& value) override { return scalar(jsonQuoted(value)); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(Node::Kind::Object); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Node::Kind::Array); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override
    {
        // Held until place() moves it into the member; the value that belongs to a key is the next
        // event, so one pending key is enough.
        m_key = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // Qt's reader refuses deeper documents too.
    static constexpr std::size_t kMaxDepth = 1024;

    // Stores a finished scalar or a just opened container where it belongs and returns the stored
    // node: the root when nothing is open, else the next item or member of the innermost
    // container.
    Node& place(Node node)
    {
        if (m_open.empty()) {
            root = std::move(node);
            return root;
        }
        Node& parent = *m_open.back();
        if (parent.kind == Node::Kind::Array) {
            parent.items.push_back(std::move(node));
            return parent.items.back();
        }
        parent.members.push_back({std::move(m_key), std::move(node)});
        return parent.members.back().second;
    }
    bool scalar(std::string text)
    {
        Node node;
        node.text = std::move(text);
        place(std::move(node));
        return true;
    }
    bool open(Node::Kind kind)
    {
        // Returning false makes the parser stop, so a document with a 1025th nested level is
        // refused as a whole.
        if (m_open.size() >= kMaxDepth)
            return false;
        Node node;
        node.kind = kind;
        // The address has to be that of the stored node, not of the local one, as later events
        // fill the container through it.
        m_open.push_back(&place(std::move(node)));
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    // The containers being read, outermost first. A container's own
    // members or items only grow while it is the innermost open one, so
    // the pointers to the open ones stay valid.
    std::vector<Node*> m_open;
    std::string m_key;
};

std::optional<Node> parseTree(std::string_view text)
{
    TreeBuilder builder;
    try {
        // False covers both a syntax error and a handler above that refused to go on. Text after
        // the first complete value is an error too.
        if (!nlohmann::json::sax_parse(text, &builder))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return std::move(builder.root);
}

}  // namespace

// Besides dropping white space this sorts the keys: { "b": 1.0, "a": 2 } becomes {"a":2,"b":1.0}.
std::optional<std::string> verbatimJson(std::string_view text)
{
    const std::optional<Node> tree = parseTree(text);
    if (!tree)
        return std::nullopt;
    std::string out;
    write(*tree, out);
    return out;
}

std::vector<std::string> verbatimCollectionRules(std::string_view document)
{
    const std::optional<Node> tree = parseTree(document);
    if (!tree)
        return {};
    const Node* list = tree->kind == Node::Kind::Object ? tree->member("collections") : &*tree;
    if (!list || list->kind != Node::Kind::Array)
        return {};
    // Sized up front so that an element without rules, or one that is not an object, leaves an
    // empty text and the indexes stay in step with Qt's array.
    std::vector<std::string> texts(list->items.size());
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        const Node& element = list->items[i];
        if (const Node* rules = element.kind == Node::Kind::Object ? element.member("rules") : nullptr)
            write(*rules, texts[i]);
    }
    return texts;
}

std::optional<std::string> rulesText(const QJsonValue& rules, const std::string& verbatim)
{
    // An empty text means there are no rules, which is a valid answer; nullopt is kept for a value
    // that cannot be used.
    if (rules.isUndefined() || rules.isNull())
        return std::string();
    // The verbatim text is empty when the second parser gave nothing for this element; Qt's value
    // then serves, with numbers in Qt's form.
    if (rules.isObject())
        return verbatim.starts_with('{') ? verbatim : compactJson(rules);
    if (rules.isString()) {
        // The string's content is parsed again as JSON, so numbers inside it also keep their form.
        // A string holding [1] parses but is no object and ends in nullopt.
        const std::optional<std::string> held = verbatimJson(rules.toString().toStdString());
        if (held && held->starts_with('{'))
            return held;
    }
    return std::nullopt;
}

// The 64 random bits are drawn once per object and padded to 16 hex digits, so a marker is known
// only to the RulesSlots that made it.
RulesSlots::RulesSlots()
    : m_prefix(QStringLiteral("kernova-rules-%1-").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')))
{
}

QJsonValue RulesSlots::value(const std::string& rules)
{
    if (rules.empty())
        return QJsonObject();
    std::optional<std::string> text = verbatimJson(rules);
    if (!text)
        return qs(rules);
    // The index in the marker is the text's position in m_texts: the first stored text gives a
    // marker ending in -0, the second one ending in -1.
    m_texts.push_back(std::move(*text));
    return m_prefix + QString::number(m_texts.size() - 1);
}

std::string RulesSlots::fill(const QByteArray& serialised) const
{
    const std::string bytes = serialised.toStdString();
    // The opening quote is part of the search, so a match can only begin where a JSON string could
    // begin.
    const std::string open = '"' + m_prefix.toStdString();
    std::string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (true) {
        const std::size_t slot = bytes.find(open, at);
        if (slot == std::string::npos)
            break;
        const std::size_t digits = slot + open.size();
        const std::size_t end = bytes.find('"', digits);
        std::size_t index = SIZE_MAX;
        // Only digits may stand between the prefix and the closing quote. At most 18 of them fit
        // in 64 bits, so stoull cannot overflow. Anything else leaves SIZE_MAX, which the next
        // test turns away.
        if (end != std::string::npos && end > digits && end - digits < 19
            && bytes.find_first_not_of("0123456789", digits) == end)
            index = std::stoull(bytes.substr(digits, end - digits));
        // Not one of our markers: the bytes are copied up to the end of the prefix and the search
        // goes on from there, so the loop always advances.
        if (index >= m_texts.size()) {
            out.append(bytes, at, digits - at);
            at = digits;
            continue;
        }
        // The copy stops before the opening quote and resumes after the closing one, so a string
        // value becomes a bare JSON value. The search continues in the original bytes, so an
        // inserted text is never scanned.
        out.append(bytes, at, slot - at);
        out += m_texts[index];
        at = end + 1;
    }
    out.append(bytes, at, std::string::npos);
    return out;
}

// A missing key takes the fallback. A value of the wrong type does too, but also marks the reader
// as failed while the remaining fields are still read, so the caller must check r.ok() before
// using s.
void readSettings(Reader& r, ConfigSettings& s, bool allFields, const ConfigSettings& fallback)
{
    s.customManagedDir = r.text("customManagedDir", fallback.customManagedDir);
    s.customQuarantineDir = r.text("customQuarantineDir", fallback.customQuarantineDir);
    s.customDuplicatesDir = r.text("customDuplicatesDir", fallback.customDuplicatesDir);
    s.customReportsDir = r.text("customReportsDir", fallback.customReportsDir);
    s.customAdobeDir = r.text("customAdobeDir", fallback.customAdobeDir);
    s.formatAlternativeHandling = r.text("formatAlternativeHandling", fallback.formatAlternativeHandling);
    s.autoFlagExactDuplicates = r.flag("autoFlagExactDuplicates", fallback.autoFlagExactDuplicates);
    s.alwaysTreatVersionsDistinct = r.flag("alwaysTreatVersionsDistinct", fallback.alwaysTreatVersionsDistinct);
    s.autoBackupBeforeRepair = r.flag("autoBackupBeforeRepair", fallback.autoBackupBeforeRepair);
    s.autoQuarantineFatal = r.flag("autoQuarantineFatal", fallback.autoQuarantineFatal);
    s.scanSubfolders = r.flag("scanSubfolders", fallback.scanSubfolders);
    s.autoSyncAdobe = r.flag("autoSyncAdobe", fallback.autoSyncAdobe);
    s.defaultPreviewText = r.text("defaultPreviewText", fallback.defaultPreviewText);
    s.defaultPreviewSize = r.int32("defaultPreviewSize", fallback.defaultPreviewSize);
    // The five fields below then keep whatever s already held; they are not set from the fallback.
    if (!allFields)
        return;
    s.fontPreviewRenderMode = r.text("fontPreviewRenderMode", fallback.fontPreviewRenderMode);
    s.enablePreviewGradient = r.flag("enablePreviewGradient", fallback.enablePreviewGradient);
    s.enableCardVirtualization = r.flag("enableCardVirtualization", fallback.enableCardVirtualization);
    s.appTheme = r.text("appTheme", fallback.appTheme);
    s.lastLoggedInUserEmail = r.text("lastLoggedInUserEmail", fallback.lastLoggedInUserEmail);
}

// The keys must match those in readSettings(): a key spelt differently would read as missing and
// quietly give the fallback. QJsonObject sorts its keys, so the order of these lines does not
// affect the output.
QJsonObject settingsObject(const ConfigSettings& s, bool allFields)
{
    QJsonObject o;
    o["customManagedDir"] = qs(s.customManagedDir);
    o["customQuarantineDir"] = qs(s.customQuarantineDir);
    o["customDuplicatesDir"] = qs(s.customDuplicatesDir);
    o["customReportsDir"] = qs(s.customReportsDir);
    o["customAdobeDir"] = qs(s.customAdobeDir);
    o["formatAlternativeHandling"] = qs(s.formatAlternativeHandling);
    o["autoFlagExactDuplicates"] = s.autoFlagExactDuplicates;
    o["alwaysTreatVersionsDistinct"] = s.alwaysTreatVersionsDistinct;
    o["autoBackupBeforeRepair"] = s.autoBackupBeforeRepair;
    o["autoQuarantineFatal"] = s.autoQuarantineFatal;
    o["scanSubfolders"] = s.scanSubfolders;
    o["autoSyncAdobe"] = s.autoSyncAdobe;
    o["defaultPreviewText"] = qs(s.defaultPreviewText);
    o["defaultPreviewSize"] = s.defaultPreviewSize;
    if (allFields) {
        o["fontPreviewRenderMode"] = qs(s.fontPreviewRenderMode);
        o["enablePreviewGradient"] = s.enablePreviewGradient;
        o["enableCardVirtualization"] = s.enableCardVirtualization;
        o["appTheme"] = qs(s.appTheme);
        o["lastLoggedInUserEmail"] = qs(s.lastLoggedInUserEmail);
    }
    return o;
}

}  // namespace CollectionJson
