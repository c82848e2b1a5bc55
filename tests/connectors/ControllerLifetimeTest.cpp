// The connector controller goes while a plug-in is still sending. Built
// with AddressSanitizer, so a call into the destroyed controller fails here.
#include "connectors/ConnectorToken.h"
#include "connectors/HostConnectorController.h"
#include "connectors/IPCServer.h"
#include "tests/connectors/ConnectorTestServices.h"
#include "tests/connectors/IpcTestPeer.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>
#include <thread>

using Kernova::Test::IpcTestPeer;
using Kernova::Test::waitFor;

namespace {

// The controller goes while a plug-in is still sending: the server is
// detached and stopped first, so no queued call or callback reaches it after.
TEST(ControllerLifetime, DestroyedMidTrafficGetsNoCallAfterwards)
{
    IPCServer server;
    auto controller = std::make_unique<HostConnectorController>(Kernova::Test::processHostServices(), server);
    controller->initIPC();
    ASSERT_TRUE(server.start(0));
    const std::string token = Kernova::Connectors::ensureConnectorToken(Kernova::Connectors::connectorTokenPath());
    const int port = server.listeningPort();

    std::atomic<bool> done{false};
    std::atomic<int> sent{0};
    std::thread traffic([&] {
        IpcTestPeer plugin(port);
        plugin.send(R"({"client":"Adobe Illustrator","token":")" + token + "\"}\n");
        while (!done.load() && plugin.send("{\"action\":\"heartbeat\"}\n"))
            ++sent;
    });
    ASSERT_TRUE(waitFor([&] { return sent.load() > 1000; }, 5000));
    controller.reset();
    EXPECT_FALSE(server.isRunning());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    done = true;
    traffic.join();
}

}  // namespace
