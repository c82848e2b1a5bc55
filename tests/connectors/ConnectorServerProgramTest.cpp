// The real program serves connector plug-ins: after start-up it listens on
// loopback only, on the configured port, and answers only peers with the token.
#include "tests/support/FreePort.h"
#include "tests/app/ProgramProcess.h"
#include "tests/connectors/IpcTestPeer.h"

#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using Kernova::Test::IpcTestPeer;

namespace {

// Local addresses ("0100007F" is 127.0.0.1) of the listening IPv4 and IPv6
// sockets on `port`, from the kernel's socket tables.
std::vector<std::string> listeningAddresses(int port)
{
    std::vector<std::string> found;
    char portHex[8];
    // The kernel prints ports as four upper-case hex digits, so 8080 has to become "1F90" to
    // match.
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::istringstream lines(Kernova::Test::readTextFile(table));
        std::string line;
        // The first line of each table holds the column titles.
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const std::size_t colon = local.rfind(':');
            // State 0A is a listening socket. For "0100007F:1F90" the part after the last colon is
            // compared with the port and the part before it is kept.
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == portHex)
                found.push_back(local.substr(0, colon));
        }
    }
    return found;
}

// Opens a new connection for each request, so no case depends on the one before it.
std::string ask(int port, const std::string& request)
{
    IpcTestPeer peer(port);
    EXPECT_TRUE(peer.send(request));
    return peer.reply();
}

TEST(ConnectorServerProgram, ListensOnLoopbackAndAnswersOnlyPeersWithTheToken)
{
    const int port = Kernova::Test::freeLoopbackPort();
    // The port must be stored before the program starts. The temporary QSettings writes it out
    // when it is destroyed at the end of this statement.
    QSettings(Kernova::Test::programSettingsFile(), QSettings::IniFormat).setValue(QStringLiteral("ipcPort"), port);
    // The program would announce the Drawvane port to the session's user
    // manager; the test's program has no session bus to reach.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    Kernova::Test::Installation install;
    auto program = install.start();
    const std::string listening = "IPCServer: listening successfully on 127.0.0.1:" + std::to_string(port);
    ASSERT_TRUE(install.waitForLog(listening)) << install.log();

    // Equality with a single entry rules out a wildcard address ("00000000"), an IPv6 listener and
    // a second socket on the port.
    EXPECT_EQ(listeningAddresses(port), std::vector<std::string>{"0100007F"});
    const fs::path tokenFile = fs::path(std::getenv("XDG_CONFIG_HOME")) / "Kernova" / "connector_token";
    struct stat st {};
    ASSERT_EQ(::stat(tokenFile.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string token = Kernova::Test::readTextFile(tokenFile);
    // The token goes into the header exactly as read, so the size check also covers a stray line
    // end.
    ASSERT_EQ(token.size(), 64u);

    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::string bearer = "Authorization: Bearer " + token + "\r\n";
    struct Case {
        const char* name;
        std::string request;
        std::string start;
    };
    // The 401 cases have a correct Host and lack only the token. The 403 cases carry the valid
    // token, which shows that it does not make up for a foreign Host or Origin.
    const std::vector<Case> cases = {
        {"poll without token", "GET /poll HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 401"},
        {"data without token", "GET /?data=%7B%7D HTTP/1.1\r\n" + host + "\r\n", "HTTP/1.1 401"},
        {"foreign Host", "GET /poll HTTP/1.1\r\nHost: example.com\r\n" + bearer + "\r\n", "HTTP/1.1 403"},
        {"foreign Origin", "GET /poll HTTP/1.1\r\n" + host + "Origin: https://example.com\r\n" + bearer + "\r\n",
         "HTTP/1.1 403"},
        {"poll with token", "GET /poll HTTP/1.1\r\n" + host + bearer + "\r\n", "HTTP/1.1 200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = ask(port, c.request);
        // Twelve characters cover "HTTP/1.1 " and the three-digit status.
        EXPECT_EQ(reply.substr(0, 12), c.start) << reply;
        if (c.start == "HTTP/1.1 200") {
            // The body starts four characters after the start of the blank-line mark. It is
            // compared as text, so key order and spacing count.
            EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), R"({"messages":[],"status":"ok"})");
        }
    }

    Kernova::Test::quitAndExpectCleanExit(*program);
    // Checked after the program has quit, so that messages logged during shutdown are searched for
    // the token too.
    EXPECT_EQ(install.log().find(token), std::string::npos);
}

}  // namespace
