#pragma once

#include <QString>
#include <QUrl>

#include <string>
#include <string_view>

namespace Kernova::Google {

// Where every Google Fonts address of the program points: five base URLs
// kept in the settings under "Google/...", https by default. Tests and
// mirrors point them elsewhere (a loopback server, say); nothing else in
// the program spells a Google host.
struct GoogleEndpoints {
    QString metadataBase = QStringLiteral("https://fonts.google.com");
    QString rawBase = QStringLiteral("https://raw.githubusercontent.com");
    QString cdnBase = QStringLiteral("https://cdn.jsdelivr.net");
    QString cssBase = QStringLiteral("https://fonts.googleapis.com");
    QString staticBase = QStringLiteral("https://fonts.gstatic.com");

    bool operator==(const GoogleEndpoints&) const = default;

    // The built-in values.
    static GoogleEndpoints defaults();
    // The values in effect: the settings over the defaults, unless
    // setCurrent() replaced them. Safe from any thread.
    static GoogleEndpoints current();
    // Replaces the values in effect for the rest of the run (tests, and the
    // settings view after a change). Each base loses a trailing slash.
    static void setCurrent(const GoogleEndpoints& endpoints);
    // Reads the settings again (drops what setCurrent() set).
    static void reloadFromSettings();

    // The repository's file tree on the raw-file host and on the CDN mirror,
    // without the scheme: replacing one by the other turns the address of a
    // file on one host into the same file on the other.
    QString rawPrefix() const;
    QString cdnPrefix() const;
    // The Material icons repository on the raw-file host.
    QString iconsBase() const;
    QString metadataUrl() const;   // the metadata endpoint
    QString cssUrl() const;        // the CSS API, up to and including "/css2"

    // True when `url` is on one of the five bases: same scheme, host and
    // port, and its path inside the base's path. Remote data (catalogue
    // values, CSS answers, redirects) is used only when this holds.
    bool isAllowed(const QUrl& url) const;
    bool isAllowed(const QString& url) const { return isAllowed(QUrl(url, QUrl::StrictMode)); }
    // True when `url` lies on the static-file host.
    bool isStaticFile(const QUrl& url) const;

    // An address written for the built-in hosts, moved onto the bases in
    // effect (the same path below the matching base). Other text unchanged.
    QString rebase(const QString& url) const;
};

// The five bases parsed once, for callers that test many addresses (the
// catalogue load).
class AllowedAddresses {
public:
    explicit AllowedAddresses(const GoogleEndpoints& endpoints);
    bool allows(const QUrl& url) const;
    // The same test of an address's UTF-8 text, read tolerantly. Text that
    // begins with a base as it is written out ("https://host/path/") needs
    // no parsing: its scheme, host, port and path prefix are those of the
    // base.
    bool allows(std::string_view url) const;
    bool allowsStatic(const QUrl& url) const;

private:
    QUrl m_bases[5];              // metadata, raw, CDN, CSS, static
    std::string m_baseTexts[5];   // each base written out with a final "/", empty when it has no plain form
};

}  // namespace Kernova::Google
