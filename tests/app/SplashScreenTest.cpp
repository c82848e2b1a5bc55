#include "catalog/FontCatalogModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <gtest/gtest.h>

namespace {

QQuickWindow* loadSplash(QQmlApplicationEngine& engine)
{
    engine.load(QUrl(QStringLiteral("qrc:/SplashScreen.qml")));
    return qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
}

// Runs the event loop for `ms`, calling `sample` after every pass.
void pump(int ms, const std::function<void()>& sample = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (sample)
            sample();
    }
}

}  // namespace

TEST(SplashScreen, ProgressNeverMovesBack)
{
    FontCatalogModel model;
    model.setStartupProgress(10, QStringLiteral("Starting Kernova..."));  // as the shell does
    QQmlApplicationEngine engine;
    engine.rootContext()->setContextProperty("catalogModel", &model);
    QQuickWindow* splash = loadSplash(engine);
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->property("statusText").toString(), "Starting Kernova...");
    EXPECT_EQ(splash->size(), QSize(712, 322));

    double last = 0;
    bool wentBack = false;
    auto sample = [&] {
        const double now = splash->property("displayProgress").toDouble();
        wentBack = wentBack || now < last;
        last = now;
    };
    for (int value : {10, 5, 10, 20}) {
        model.setStartupProgress(value, QStringLiteral("Step %1").arg(value));
        pump(60, sample);
    }
    pump(300, sample);
    EXPECT_FALSE(wentBack);
    EXPECT_DOUBLE_EQ(last, 20.0);
    EXPECT_EQ(splash->property("statusText").toString(), "Step 20");
}

TEST(SplashScreen, FadeOutOnceThenClose)
{
    QQmlApplicationEngine engine;  // no model, theme or animation source
    QQuickWindow* splash = loadSplash(engine);
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->property("progress").toInt(), 0);
    splash->show();
    QMetaObject::invokeMethod(splash, "startFadeOut");
    EXPECT_DOUBLE_EQ(splash->property("displayProgress").toDouble(), 100.0);
    pump(90);
    QMetaObject::invokeMethod(splash, "startFadeOut");  // changes nothing
    pump(400);
    EXPECT_FALSE(splash->isVisible()) << "the window closes itself when the fade ends";
}
