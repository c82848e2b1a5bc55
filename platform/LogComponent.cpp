#include "platform/LogComponent.h"

#include <QLoggingCategory>

#include <array>

namespace Kernova::Platform {

namespace {

struct Component {
    std::string_view folder;
    const char* category;  // kept for the life of the process, as Qt requires
};

// Info, warnings and errors are on by default and debug lines off, so that
// without rules the log's own minimum level decides as before.
constexpr std::array kComponents{
    Component{"app", "kernova.app"},           Component{"activation", "kernova.activation"},
    Component{"analysis", "kernova.analysis"}, Component{"backup", "kernova.backup"},
    Component{"catalog", "kernova.catalog"},   Component{"connectors", "kernova.connectors"},
    Component{"db", "kernova.db"},             Component{"doctor", "kernova.doctor"},
    Component{"fontfile", "kernova.fontfile"}, Component{"google", "kernova.google"},
    Component{"library", "kernova.library"},   Component{"matcher", "kernova.matcher"},
    Component{"platform", "kernova.platform"}, Component{"print", "kernova.print"},
    Component{"QML", "kernova.qml"},           Component{"render", "kernova.render"},
    Component{"settings", "kernova.settings"}, Component{"updater", "kernova.updater"},
};

std::size_t indexOf(std::string_view folder)
{
    for (std::size_t i = 0; i < kComponents.size(); ++i)
        if (kComponents[i].folder == folder)
            return i;
    return kComponents.size();
}

}  // namespace

std::string_view logComponentOfSource(std::string_view sourceFile)
{
    // Folders from the file outwards; the file's own name is not one.
    std::size_t end = sourceFile.find_last_of("/\\");
    while (end != std::string_view::npos && end > 0) {
        const std::size_t slash = sourceFile.find_last_of("/\\", end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string_view folder = sourceFile.substr(start, end - start);
        if (const std::size_t i = indexOf(folder); i < kComponents.size())
            return kComponents[i].folder;
        if (slash == std::string_view::npos)
            break;
        end = slash;
    }
    return kComponents.front().folder;
}

const QLoggingCategory& logCategory(std::string_view component)
{
    static const auto categories = [] {
        std::array<const QLoggingCategory*, kComponents.size()> made{};
        for (std::size_t i = 0; i < kComponents.size(); ++i)
            made[i] = new QLoggingCategory(kComponents[i].category, QtInfoMsg);  // lives as long as the process
        return made;
    }();
    const std::size_t i = indexOf(component);
    return *categories[i < kComponents.size() ? i : 0];
}

}  // namespace Kernova::Platform
