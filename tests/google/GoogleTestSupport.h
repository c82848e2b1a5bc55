/*
 * Shared fixture and small builders for tests that would otherwise need the network. SetUp gives
 * each test an empty data folder and its own server, and the helpers translate a repository path
 * into the address, the request target or the cache file that belongs to it.
 */
#pragma once

#include "google/GoogleEndpoints.h"
#include "google/GoogleFontCache.h"
#include "google/GoogleFontResolver.h"
#include "google/MicroSubset.h"
#include "tests/google/LoopbackServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <memory>

namespace Kernova::Test {

// A private data folder and a loopback server standing in for every Google host.
class GoogleTest : public ::testing::Test {
protected:
    // The order matters: the home folder is moved before anything touches the cache or settings,
    // and the server must exist before the endpoints can point at it. Failure records live outside
    // the fixture, so they are cleared for each test.
    void SetUp() override
    {
        redirectHome(makeTempDir("google"));
        server = std::make_unique<LoopbackServer>();
        pointGoogleEndpointsAt(*server);
        Google::clearAllFailedDownloads();
        Google::clearMicroSubsetFailures();
    }
    // Reloading the endpoints keeps later tests from using the address of a server that is gone.
    void TearDown() override
    {
        server.reset();
        Google::GoogleEndpoints::reloadFromSettings();
    }

    // "http://127.0.0.1:<port>/cdn/gh/google/fonts@main/<path>" and the raw form.
    QString cdnUrl(const QString& path) const { return server->base() + "/cdn/gh/google/fonts@main/" + path; }
    // Targets are bare paths, the form in which the server registers routes and records requests.
    QString rawTarget(const QString& path) const { return "/raw/google/fonts/main/" + path; }
    QString cdnTarget(const QString& path) const { return "/cdn/gh/google/fonts@main/" + path; }

    QString cacheFile(const QString& name) const { return Google::cacheDirectory() + "/" + name; }
    // Sorted by name, so tests can compare with a fixed list. Leftover temporary files would show
    // up, subfolders would not.
    QStringList cacheEntries() const
    {
        return QDir(Google::cacheDirectory()).entryList(QDir::Files, QDir::Name);
    }

    // Created in SetUp and destroyed in TearDown, so routes and recorded requests never carry over
    // to another test.
    std::unique_ptr<LoopbackServer> server;
};

// Leaves the status at the default of Route.
inline Route ok(const QByteArray& body)
{
    Route r;
    r.body = body;
    return r;
}

inline Route status(int code, const QByteArray& body = "error")
{
    Route r;
    r.status = code;
    r.body = body;
    return r;
}

}  // namespace Kernova::Test
