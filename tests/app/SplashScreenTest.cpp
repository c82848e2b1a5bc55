/*
 * Loads the real splash document into a QML engine and checks its progress, fade, transparency and
 * theme from outside, through property names, object names and invoked functions. Each test builds
 * the model and the theme before the engine, so that the engine and the window it owns are
 * destroyed first. Animations and image loading advance only while events are processed, so a test
 * either pumps the event loop for a set time or polls a property with a time limit. A check made
 * without pumping shows what happened inside the call itself.
 */
#include "app/AppServices.h"
#include "app/ProgramCatalogServices.h"
#include "app/Theme.h"
#include "catalog/FontCatalogModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <gtest/gtest.h>

namespace {

// Loads the splash with what the shell gives it: the catalogue, the palette
// and the animation's address.
QQuickWindow* loadSplash(QQmlApplicationEngine& engine, FontCatalogModel& model, Theme& theme,
                         const QVariantMap& initial = {})
{
    // Initial properties apply only to documents loaded afterwards, so this has to come before
    // load().
    engine.setInitialProperties(initial);
    AppServices::Members members;
    members.catalogModel = &model;
    members.theme = &theme;
    members.splashGifSource = QStringLiteral("qrc:/Assets/splash-screen.gif");
    // The services are installed ahead of load() so that the document finds them when its bindings
    // are first evaluated.
    AppServices::install(engine, members);
    engine.load(QUrl(QStringLiteral("qrc:/Kernova/Views/SplashScreen.qml")));
    // If the document fails to load there is no root object: value(0) gives null, the cast keeps
    // it null, and the callers stop at their ASSERT_TRUE. The engine owns the window, so callers
    // do not delete it.
    return qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
}

// Runs the event loop for `ms`, calling `sample` after every pass.
void pump(int ms, const std::function<void()>& sample = {})
{
    // Time is measured by the clock and not by counting passes, since a pass may return early or
    // handle an event that runs past its 5 ms.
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
    // The progress is set before the splash is loaded, so the text checked first shows that the
    // splash picks up the model's present state and not only later changes.
    FontCatalogModel model(programCatalogServices());
    model.setStartupProgress(10, QStringLiteral("Starting Kernova..."));  // as the shell does
    Theme theme;
    QQmlApplicationEngine engine;
    QQuickWindow* splash = loadSplash(engine, model, theme);
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->property("statusText").toString(), "Starting Kernova...");
    EXPECT_EQ(splash->size(), QSize(712, 322));

    // The flag stays set once any sample is lower than the one before, so a brief dip in
    // mid-animation fails the test even if the final value is right.
    double last = 0;
    bool wentBack = false;
    auto sample = [&] {
        const double now = splash->property("displayProgress").toDouble();
        wentBack = wentBack || now < last;
        last = now;
    };
    // The 5 after the 10 is the step back that must not show. Each value gets 60 ms of sampling,
    // so the values in between are seen too.
    for (int value : {10, 5, 10, 20}) {
        model.setStartupProgress(value, QStringLiteral("Step %1").arg(value));
        pump(60, sample);
    }
    // The extra time lets the displayed progress catch up with 20 before the exact comparison.
    pump(300, sample);
    EXPECT_FALSE(wentBack);
    EXPECT_DOUBLE_EQ(last, 20.0);
    EXPECT_EQ(splash->property("statusText").toString(), "Step 20");
}

TEST(SplashScreen, FadeOutOnceThenClose)
{
    FontCatalogModel model(programCatalogServices());
    Theme theme;
    QQmlApplicationEngine engine;
    QQuickWindow* splash = loadSplash(engine, model, theme);
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->property("progress").toInt(), model.property("startupProgress").toInt());
    splash->show();
    auto* animation = splash->findChild<QObject*>(QStringLiteral("splashAnimation"));
    ASSERT_TRUE(animation);
    QElapsedTimer shown;
    shown.start();
    // The animation starts only after events have been handled, so the test waits for it, but for
    // no longer than three seconds.
    while (!animation->property("playing").toBool() && shown.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(animation->property("playing").toBool())
        << "status " << animation->property("status").toInt() << " frames " << animation->property("frameCount").toInt();
    QMetaObject::invokeMethod(splash, "startFadeOut");
    // No events run between the call and this check, so the bar has to jump to 100 at once and not
    // glide there.
    EXPECT_DOUBLE_EQ(splash->property("displayProgress").toDouble(), 100.0);
    // After 90 ms the fade is still under way, so the second call arrives in the middle of it.
    pump(90);
    QMetaObject::invokeMethod(splash, "startFadeOut");  // changes nothing
    pump(400);
    EXPECT_FALSE(splash->isVisible()) << "the window closes itself when the fade ends";
    EXPECT_FALSE(animation->property("playing").toBool()) << "a closed splash stops its animation";
}

// Without a compositing manager the see-through parts would show black: the
// splash is an opaque card and closes at once, without its fade.
TEST(SplashScreen, WithoutACompositorItIsOpaqueAndClosesAtOnce)
{
    FontCatalogModel model(programCatalogServices());
    Theme theme;
    struct Case { const char* name; bool translucent; int alpha; double margin; bool closedAtOnce; };
    // With a compositor the window is fully transparent (alpha 0) and the card keeps a margin of
    // 6. Without one the window is opaque and the card fills it.
    const Case cases[] = {{"composited", true, 0, 6, false}, {"not composited", false, 255, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQmlApplicationEngine engine;
        QQuickWindow* splash = loadSplash(engine, model, theme, {{QStringLiteral("translucent"), c.translucent}});
        ASSERT_TRUE(splash);
        splash->show();
        EXPECT_EQ(splash->color().alpha(), c.alpha);
        QObject* card = splash->findChild<QObject*>(QStringLiteral("splashCard"));
        ASSERT_TRUE(card);
        // The anchors are a grouped property: the group is read as an object first, and the margin
        // from that object.
        EXPECT_DOUBLE_EQ(card->property("anchors").value<QObject*>()->property("margins").toDouble(), c.margin);
        QMetaObject::invokeMethod(splash, "startFadeOut");
        // Read straight after the call, so "at once" means before any event is handled. The
        // composited window is still fading here and is closed by hand below.
        EXPECT_EQ(!splash->isVisible(), c.closedAtOnce);
        splash->close();
    }
}

// The splash shows the program's palette: a dark theme gets the
// artwork in its own colours instead of the animation drawn on white, and
// whichever is shown stops moving once the splash has closed.
TEST(SplashScreen, FollowsTheHandedThemeAndStopsWhenClosed)
{
    FontCatalogModel model(programCatalogServices());
    Theme theme;
    struct Case { const char* name; const char* preset; bool dark; };
    const Case cases[] = {{"light", "light", false}, {"dark", "dark", true}};
    for (const auto& c : cases) {
        // The preset is set before the document is loaded, so each case tests the choice made at
        // start, with an engine of its own.
        theme.setPreset(QString::fromLatin1(c.preset));
        QQmlApplicationEngine engine;
        QQuickWindow* splash = loadSplash(engine, model, theme);
        ASSERT_TRUE(splash) << c.name;
        splash->show();
        EXPECT_EQ(splash->property("darkArtwork").toBool(), c.dark) << c.name;
        auto* animation = splash->findChild<QObject*>(QStringLiteral("splashAnimation"));
        auto* artwork = splash->findChild<QObject*>(QStringLiteral("splashDarkArtwork"));
        ASSERT_TRUE(animation && artwork) << c.name;
        EXPECT_EQ(artwork->property("active").toBool(), c.dark) << c.name;
        // The artwork's item exists only while it is active, so a light theme gives null and the
        // phase is read in the dark case alone.
        QObject* drawn = artwork->property("item").value<QObject*>();
        EXPECT_EQ(drawn != nullptr, c.dark) << c.name;
        EXPECT_EQ(animation->property("visible").toBool(), !c.dark) << c.name;

        if (c.dark) {
            const double before = drawn->property("phase").toDouble();
            QElapsedTimer t;
            t.start();
            // Polling until the phase changes, for at most five seconds, avoids relying on the
            // speed of the machine.
            while (drawn->property("phase").toDouble() == before && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_NE(drawn->property("phase").toDouble(), before) << c.name << ": the artwork moves while shown";
        }
        splash->close();
        pump(20);
        EXPECT_FALSE(animation->property("playing").toBool()) << c.name;
        if (c.dark) {
            // The reference is taken after the window has closed and 20 ms of events have run. The
            // value must then stay exactly the same for 100 ms.
            const double closed = drawn->property("phase").toDouble();
            pump(100);
            EXPECT_EQ(drawn->property("phase").toDouble(), closed) << c.name << ": nothing moves once closed";
        }
    }
}
