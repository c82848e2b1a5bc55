// Services are built by the composition root (app/) and passed in: no code
// outside app/ reaches one through a process-wide `instance()` or
// `getInstance()`.
//
// Excepted:
// - the logger: every component writes to it, from worker threads, signal
//   handlers and static teardown alike; it is the process's one sink, set up
//   before anything else and torn down last, and passing it through every
//   function would say nothing a reader needs;
// - Qt's own (QCoreApplication::instance() and the like): the application
//   object belongs to Qt, not to a service of ours.

#include "tests/app/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using Kernova::Test::codeOnly;
using Kernova::Test::productSources;

struct Call {
    std::string file;
    std::string service;
    int line;
};

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The calls of one file's code (comments and strings already blanked).
std::vector<Call> instanceCalls(const std::string& file, const std::string& code)
{
    static const std::regex call(R"(\b(getInstance|instance)\s*\(\s*\))");
    std::vector<Call> calls;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), call); it != std::sregex_iterator(); ++it) {
        const size_t at = size_t(it->position(0));
        size_t next = code.find_first_not_of(" \t\r\n", at + size_t(it->length(0)));
        // A definition: X& X::instance() { ... } (or const/noexcept first).
        for (std::string_view word : {"const", "noexcept"})
            if (next != std::string::npos && code.compare(next, word.size(), word) == 0)
                next = code.find_first_not_of(" \t\r\n", next + word.size());
        if (next != std::string::npos && code[next] == '{')
            continue;
        size_t back = at;
        while (back > 0 && std::isspace(static_cast<unsigned char>(code[back - 1])))
            --back;
        std::string service;
        if (back >= 2 && code.compare(back - 2, 2, "::") == 0) {
            size_t end = back - 2;
            while (end > 0 && std::isspace(static_cast<unsigned char>(code[end - 1])))
                --end;
            size_t begin = end;
            while (begin > 0 && isIdentifierChar(code[begin - 1]))
                --begin;
            service = code.substr(begin, end - begin);
        } else if ((back >= 1 && code[back - 1] == '.') || (back >= 2 && code.compare(back - 2, 2, "->") == 0)) {
            continue;  // a member called instance() on an object the code holds
        } else {
            const size_t lineStart = code.rfind('\n', at) == std::string::npos ? 0 : code.rfind('\n', at) + 1;
            static const std::regex declaration(R"(\bstatic\b)");
            if (std::regex_search(code.substr(lineStart, at - lineStart), declaration))
                continue;  // a declaration in its class
        }
        if (service == "Logger" ||
            (service.size() > 1 && service[0] == 'Q' && std::isupper(static_cast<unsigned char>(service[1]))))
            continue;
        const int line = 1 + int(std::count(code.begin(), code.begin() + std::ptrdiff_t(at), '\n'));
        calls.push_back({file, service, line});
    }
    return calls;
}

TEST(ServiceInstances, NoCodeOutsideTheCompositionRootReachesAServiceByItsInstance)
{
    std::map<std::pair<std::string, std::string>, std::vector<int>> found;
    int files = 0;
    for (const auto& source : productSources()) {
        ++files;
        if (source.path.rfind("app/", 0) == 0)
            continue;
        for (const Call& c : instanceCalls(source.path, codeOnly(source.text)))
            found[{c.file, c.service}].push_back(c.line);
    }
    ASSERT_GT(files, 500) << "the scan read the program's sources";

    std::ostringstream outside;
    for (const auto& [key, lines] : found) {
        outside << "  " << key.first << ":";
        for (int line : lines)
            outside << " " << line;
        outside << ": " << (key.second.empty() ? std::string("its own class") : key.second) << "\n";
    }
    EXPECT_EQ(outside.str(), "") << "calls that reach a service by its instance; build it in app/ and pass it in:\n"
                                 << outside.str();
}

TEST(ServiceInstances, TheScanTellsCallsFromDefinitionsAndExceptions)
{
    struct Case {
        const char* name;
        const char* code;
        std::vector<std::string> services;  // one per call found
    };
    const Case cases[] = {
        {"a qualified call", "auto& db = Kernova::FontDatabase::getInstance();\n", {"FontDatabase"}},
        {"a call through a pointer", "BackgroundJobQueue::instance()->pause();\n", {"BackgroundJobQueue"}},
        {"the class's own call", "void f() { instance().save(); }\n", {""}},
        {"a definition", "FontDatabase& FontDatabase::getInstance()\n{\n    static FontDatabase db;\n}\n", {}},
        {"a const definition", "Theme* Theme::instance() const { return t; }\n", {}},
        {"a declaration", "class X {\n    static X& instance();\n};\n", {}},
        {"the logger", "Logger::getInstance().flush();\n", {}},
        {"Qt's application", "QCoreApplication::instance()->thread();\n", {}},
        {"a member of an object held", "m_queue->instance();\nfactory.instance();\n", {}},
        {"a comment or a message", "// IPCServer::instance()\nlog(\"IPCServer::instance()\");\n", {}},
        {"a raw string", "auto s = R\"(x \" IPCServer::instance())\";\n", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> services;
        for (const Call& call : instanceCalls("x.cpp", codeOnly(c.code)))
            services.push_back(call.service);
        EXPECT_EQ(services, c.services) << c.name;
    }
}

}  // namespace
