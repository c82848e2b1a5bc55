// The cloud service's base address, its times, and the device id.
#include "backup/CloudService.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace Kernova::Backup;

TEST(CloudService, BaseAddress)
{
    // A special port such as 8443 stays in the address, while 0, 80 and 443 are left out, even
    // where 80 comes with https or 443 with http. The host is trimmed, and an IPv6 address such as
    // ::1 gets brackets so that its colons are not taken for a port.
    const struct {
        CloudServiceAddress address;
        const char* expected;
    } cases[] = {
        {{"h", 8443, true}, "https://h:8443"},
        {{"h", 80, true}, "https://h"},
        {{"h", 443, true}, "https://h"},
        {{"h", 0, true}, "https://h"},
        {{" h ", 8443, true}, "https://h:8443"},
        {{"h", 443, false}, ""},  // plain http only to loopback
        {{"127.0.0.1", 8080, false}, "http://127.0.0.1:8080"},
        {{"localhost", 443, false}, "http://localhost"},
        {{"::1", 9000, false}, "http://[::1]:9000"},
        {{"", 443, true}, ""},  // no built-in host
    };
    for (const auto& c : cases) {
        QString refusal;
        EXPECT_EQ(cloudApiBaseUrl(c.address, &refusal), QString::fromLatin1(c.expected))
            << c.address.host.toStdString() << " " << c.address.port;
        // An empty address has to come with a reason, so a caller can tell the user why there is
        // no service.
        if (QString::fromLatin1(c.expected).isEmpty()) {
            EXPECT_FALSE(refusal.isEmpty());
        }
    }
}

TEST(CloudService, TimesInLocalTime)
{
    const QString shown = formatCloudTimestamp(QStringLiteral(" 2026-03-05T14:07:00Z "), QStringLiteral("fb"));
    const QDateTime utc(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);
    // The expected text is worked out through the same shift to local time, so the test holds in
    // any time zone. 14:07 UTC on 5 March stays in March everywhere, which makes the check of the
    // month below valid too.
    EXPECT_EQ(shown, QLocale::c().toString(utc.toLocalTime(), QStringLiteral("MMM d, yyyy h:mm AP")));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Mar "))) << shown.toStdString();
    // Text that is no time gives the fallback unchanged. A blank time counts as missing, and with
    // no fallback either the result is empty.
    EXPECT_EQ(formatCloudTimestamp(QStringLiteral("yesterday"), QStringLiteral("a while ago")),
              QStringLiteral("a while ago"));
    EXPECT_EQ(formatCloudTimestamp(QString(), QString()), QString());
    EXPECT_EQ(formatCloudTimestamp(QStringLiteral("   "), QStringLiteral("fb")), QStringLiteral("fb"));
}

TEST(CloudService, DeviceIdNeverTheRawMachineId)
{
    const auto dir = Kernova::Test::makeTempDir("device");
    Kernova::Test::writeTextFile(dir / "machine-id", "0123456789abcdef0123456789abcdef\n");
    const QString id = cloudDeviceId(dir / "machine-id", dir / "data/device_id");
    EXPECT_EQ(id.size(), 64);
    EXPECT_FALSE(id.contains(QStringLiteral("0123456789abcdef")));
    EXPECT_EQ(id, cloudDeviceId(dir / "machine-id", dir / "data/device_id"));
    // With a machine id the device id is worked out afresh on each call and comes out the same, so
    // nothing needs to be stored.
    EXPECT_FALSE(std::filesystem::exists(dir / "data/device_id"));

    // Without a machine id: a random id, kept private and reused.
    const QString kept = cloudDeviceId(dir / "missing", dir / "data/device_id");
    EXPECT_FALSE(kept.isEmpty());
    // The id is random, so the second call can only return the same one by reading the file that
    // the first call wrote.
    EXPECT_EQ(kept, cloudDeviceId(dir / "missing", dir / "data/device_id"));
    struct stat st {};
    ASSERT_EQ(::stat((dir / "data/device_id").c_str(), &st), 0);
    // The mask keeps only the permission bits. 0600 lets the owner read and write the file and
    // gives group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
