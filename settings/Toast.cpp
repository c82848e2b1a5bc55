/*
 * Sorts a message into a toast kind by its wording and holds the toast's text, kind and
 * visibility, which show() sets together and hide() partly undoes.
 */
#include "settings/Toast.h"

#include <QRegularExpression>

namespace Kernova::Settings {

QString Toast::kindOf(const QString& message)
{
    static const QRegularExpression missing(QStringLiteral("not available|unavailable|not supported"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression failed(QStringLiteral("fail|error|unable|cannot|could not|can't|refused"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Tested before the failure words, so "Cannot sync: service unavailable", which matches both
    // patterns, gives "info" and not "warning".
    if (missing.match(message).hasMatch())
        return QStringLiteral("info");
    if (failed.match(message).hasMatch())
        return QStringLiteral("warning");
    return QStringLiteral("success");
}

void Toast::show(const QString& message, const QString& kind)
{
    m_kind = kind.isEmpty() ? kindOf(message) : kind;
    m_message = message;
    m_shown = true;
}

}  // namespace Kernova::Settings
