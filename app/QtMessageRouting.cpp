/*
 * Turns a Qt message into a log level and a line of text, or drops it. The handler asks
 * routeQtMessage, which picks the prefix by type and filters warnings through droppedWarning; a
 * message reaches the logger only when a result comes back.
 */
#include "app/QtMessageRouting.h"

#include "platform/Logger.h"

#include <cstring>

namespace {

std::string locationSuffix(const char* file, int line)
{
    // Qt leaves the file null when a message carries no source position; the line then gets no
    // suffix.
    if (!file || !*file)
        return {};
    const char* name = file;
    for (const char* p = file; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return " (" + std::string(name) + ":" + std::to_string(line) + ")";
}

bool droppedWarning(const char* category, const QString& text)
{
    static const char* const kDroppedTexts[] = {
        "Could not resolve property:",
        "is undefined!",
        "Retrying to obtain clipboard",
        "ToolTip attached property must be attached to an object deriving from Item",
        "Shortcut: Only binding to one of multiple key bindings",
    };
    // A match anywhere in the text is enough, but case and punctuation count: "x is undefined"
    // without the exclamation mark is still logged.
    for (const char* t : kDroppedTexts) {
        if (text.contains(QLatin1String(t)))
            return true;
    }
    // The whole category must match, so a longer one that merely starts with "qt.svg" passes. The
    // null check comes first because strcmp cannot take null.
    if (category && std::strcmp(category, "qt.svg") == 0)
        return true;
    if (text.contains(QLatin1String("Failed to get image from provider")))
        return true;
    // Both words are needed: a binding loop reported for "width" is logged unless the text also
    // contains "height".
    return text.contains(QLatin1String("Binding loop detected")) && text.contains(QLatin1String("height"));
}

}  // namespace

std::optional<RoutedMessage> routeQtMessage(QtMsgType type, const char* category, const char* file,
                                            int line, const QString& text)
{
    const std::string local = text.toLocal8Bit().toStdString();
    switch (type) {
    case QtDebugMsg:
        return RoutedMessage{"DEBUG", "[QML DEBUG] " + local};
    case QtInfoMsg:
        if (text.contains(QLatin1String("OpenType support missing for")))
            return std::nullopt;
        return RoutedMessage{"INFO", "[QML INFO] " + local};
    case QtWarningMsg:
        if (droppedWarning(category, text))
            return std::nullopt;
        return RoutedMessage{"WARN", "[KN-UI-0201] [QML WARN] " + local + locationSuffix(file, line)};
    case QtCriticalMsg:
        return RoutedMessage{"ERROR", "[KN-UI-0201] [QML CRITICAL] " + local + locationSuffix(file, line)};
    case QtFatalMsg:
        // Qt aborts the program after the handler returns from a fatal message.
        return RoutedMessage{"ERROR", "[KN-UI-0201] [QML FATAL] " + local};
    }
    // Reached only by a type value outside the cases above; such a message is dropped.
    return std::nullopt;
}

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (auto routed = routeQtMessage(type, context.category, context.file, context.line, text))
        Logger::getInstance().log(routed->level, routed->text);
}
