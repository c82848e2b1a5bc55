#pragma once

#include <QObject>

class QDBusVariant;

// Reports changes of the desktop's light/dark preference: the desktop
// portal's colour-scheme setting and the application palette the desktop
// sets (never the one the program sets for its own theme).
class SystemColorSchemeWatcher : public QObject {
    Q_OBJECT
public:
    explicit SystemColorSchemeWatcher(QObject* parent = nullptr);

signals:
    void colorSchemeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onPortalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};
