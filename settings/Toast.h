#pragma once

#include <QString>

namespace Kernova::Settings {

// The one toast the window shows: its words, its kind and whether it is up.
// The owner keeps it up for its time.
class Toast {
public:
    // The kind a toast without one is given, from its words: a failure says
    // "failed", "cannot"...; a missing feature "not available".
    static QString kindOf(const QString& message);

    // `kind`: "success", "failure", "warning" or "info"; empty: kindOf(message).
    void show(const QString& message, const QString& kind);
    void hide() { m_shown = false; }

    QString message() const { return m_message; }
    QString kind() const { return m_kind; }
    bool shown() const { return m_shown; }

private:
    QString m_message;
    QString m_kind = QStringLiteral("success");
    bool m_shown = false;
};

}  // namespace Kernova::Settings
