#pragma once

#include <QtGlobal>
#include <QString>
#include <optional>
#include <string>

// Qt and QML diagnostics enter the application log through one handler.

struct RoutedMessage {
    std::string level;  // "DEBUG", "INFO", "WARN" or "ERROR"
    std::string text;   // prefixed, in the local 8-bit encoding
};

// The log line for one Qt message, or nothing when the message is one of the
// routine ones the views produce and the log leaves out.
std::optional<RoutedMessage> routeQtMessage(QtMsgType type, const char* category, const char* file,
                                            int line, const QString& text);

// Registered with qInstallMessageHandler; never calls the previous handler.
void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);
