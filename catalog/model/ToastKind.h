#pragma once
// What kind of message a catalogue toast carries (the third argument of
// folderSyncToast). The theme gives each kind its colour (Theme::toastColor),
// so the catalogue never names a colour itself.
#include <QString>

namespace ToastKind {
inline const QString success = QStringLiteral("success");
inline const QString failure = QStringLiteral("failure");
inline const QString warning = QStringLiteral("warning");
inline const QString info = QStringLiteral("info");
}  // namespace ToastKind
