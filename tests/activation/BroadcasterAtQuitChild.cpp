// Helper process for the broadcaster's quit test: a broadcaster on an
// application object that quits and then goes away. After each step it
// prints how many notifications have been sent.
#include "activation/FontBroadcaster.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <thread>

int main(int argc, char** argv)
{
    auto notifier = std::make_shared<Kernova::Platform::CountingFontChangeNotifier>();
    const auto step = [&](const char* what) {
        std::printf("%s: %d\n", what, notifier->count());
        std::fflush(stdout);
    };
    std::unique_ptr<Kernova::FontBroadcaster> broadcaster;
    {
        QCoreApplication app(argc, argv);
        broadcaster = std::make_unique<Kernova::FontBroadcaster>(nullptr, notifier);
        broadcaster->requestBroadcast();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        QCoreApplication::exec();
        step("pending at quit");
        broadcaster->requestBroadcast();
        step("requested after quit");
        broadcaster->hold();
        broadcaster->requestBroadcast();
        step("requested while held");
        broadcaster->release();
        step("released");
        std::thread([&] { broadcaster->requestBroadcast(); }).join();
        step("requested from a worker");
    }
    broadcaster->requestBroadcast();
    broadcaster.reset();
    step("pending when the application has gone");
    return 0;
}
