#pragma once

#include <QObject>
#include <QString>

class FontCatalogModel;

// The design-application connectors' controller, exposed to QML as
// "hostConnectorCtrl".
//
// Stand-in until the connectors land: it starts no IPC server and watches no
// design application, so it never reports a connection.
class HostConnectorController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showToast READ showToast NOTIFY toastChanged)
    Q_PROPERTY(QString toastMessage READ toastMessage NOTIFY toastChanged)
    Q_PROPERTY(bool illustratorConnected READ illustratorConnected NOTIFY connectionStatusChanged)
    Q_PROPERTY(QString connectedHostName READ connectedHostName NOTIFY connectionStatusChanged)
    Q_PROPERTY(bool missingModalVisible READ missingModalVisible WRITE setMissingModalVisible NOTIFY missingModalVisibleChanged)
public:
    explicit HostConnectorController(QObject* parent = nullptr);

    void setCatalogModel(FontCatalogModel* model);
    void initIPC();
    // Acts once.
    void startHostServices();

    bool showToast() const { return false; }
    QString toastMessage() const { return {}; }
    bool illustratorConnected() const { return false; }
    QString connectedHostName() const { return {}; }
    bool missingModalVisible() const { return m_missingModalVisible; }
    void setMissingModalVisible(bool visible);
    bool isAppInTray() const { return m_appInTray; }

    Q_INVOKABLE void setAppInTray(bool inTray);
    Q_INVOKABLE void openMissingModal();
    Q_INVOKABLE void dismissMissingModal();

signals:
    void fontAutoActivated(const QString& filePath, const QString& familyName, const QString& styleName);
    void connectionStatusChanged();
    void trayNotificationRequested(const QString& title, const QString& message, bool isError);
    void toastChanged();
    void missingModalVisibleChanged();

private:
    FontCatalogModel* m_model = nullptr;
    bool m_missingModalVisible = false;
    bool m_appInTray = false;
    bool m_servicesStarted = false;
};
