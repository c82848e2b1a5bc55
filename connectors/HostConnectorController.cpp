#include "connectors/HostConnectorController.h"

#include "platform/Logger.h"

HostConnectorController::HostConnectorController(QObject* parent) : QObject(parent) {}

void HostConnectorController::setCatalogModel(FontCatalogModel* model)
{
    m_model = model;
}

void HostConnectorController::initIPC()
{
    logInfo("HostConnectorController: design-application connectors are not part of this build yet; "
            "no IPC callbacks registered.");
}

void HostConnectorController::startHostServices()
{
    if (m_servicesStarted)
        return;
    m_servicesStarted = true;
    logInfo("HostConnectorController: no connector services to start in this build.");
}

void HostConnectorController::setMissingModalVisible(bool visible)
{
    if (visible == m_missingModalVisible)
        return;
    m_missingModalVisible = visible;
    emit missingModalVisibleChanged();
}

void HostConnectorController::setAppInTray(bool inTray)
{
    m_appInTray = inTray;
}

void HostConnectorController::openMissingModal()
{
    setMissingModalVisible(true);
}

void HostConnectorController::dismissMissingModal()
{
    setMissingModalVisible(false);
}
