#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kernova");
    QApplication::setOrganizationName("Kernova");
    QApplication::setApplicationVersion("1.0.0");
    QQuickStyle::setStyle("Basic");

    QQmlApplicationEngine engine;
    QObject::connect(&engine, &QQmlApplicationEngine::quit, &app, &QCoreApplication::quit);
    engine.load(QUrl("qrc:/AppWindow.qml"));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
