#pragma once

#include "render/SpecimenCatalog.h"
#include "render/SpecimenRenderCall.h"
#include "tests/render/RenderTestSupport.h"

#include <QFile>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Kernova::Test {

// Runs `fn` on a thread of its own (the main thread never renders or reads
// specimens.db) and waits for it.
template <typename F>
auto onWorker(F fn)
{
    decltype(fn()) result{};
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
}

// A renderer that counts its calls, records their texts and draws a filled
// box of the requested height; it can be held at a gate.
class FakeRenderer {
public:
    SpecimenRenderFunction function()
    {
        return [this](const SpecimenRenderArgs& a) { return render(a); };
    }

    QImage render(const SpecimenRenderArgs& a)
    {
        {
            std::unique_lock lock(m_mutex);
            ++m_calls;
            m_texts.append(a.text);
            m_paths.append(a.fontPath);
            m_cv.notify_all();
            m_cv.wait(lock, [this] { return m_open; });
        }
        if (blank)
            return {};
        QImage image(std::max(1, int(a.text.size()) * 4), a.height, QImage::Format_ARGB32_Premultiplied);
        image.fill(inkless ? QColor(Qt::transparent) : a.colour.isValid() ? a.colour : QColor(Qt::black));
        return image;
    }

    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    int calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    QStringList paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }
    QStringList texts() const
    {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

    bool blank = false;    // a null picture
    bool inkless = false;  // a transparent one, as for a font lacking the text

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = true;
    int m_calls = 0;
    QStringList m_texts;
    QStringList m_paths;
};

// A catalogue of a few rows held in memory.
class FakeCatalog : public SpecimenCatalog {
public:
    bool specimenRowSnapshot(int row, SpecimenFontRow& out) const override
    {
        if (!rows.contains(row))
            return false;
        out = rows.value(row);
        return true;
    }
    QVariantList specimenGlyphs(int, const QString& category, const QString&) override
    {
        ++glyphRequests;
        return glyphs.value(category);
    }
    bool googleFontsEnabled() const override { return googleEnabled; }

    // Download notices, as "started <family>", "finished <family> 1",
    // "file <family> <row> <path>", "failed <row> <family>".
    void specimenDownloadStarted(const QString& family) override { note("started " + family); }
    void specimenDownloadFinished(const QString& family, bool success) override
    {
        note("finished " + family + (success ? " 1" : " 0"));
    }
    void specimenFileDownloaded(const QString& family, int row, const QString& localPath, const QString&) override
    {
        note("file " + family + " " + QString::number(row) + " " + localPath);
    }
    void specimenDownloadFailed(int row, const QString& family) override
    {
        note("failed " + QString::number(row) + " " + family);
    }
    QStringList notices() const
    {
        QMutexLocker lock(&noticesMutex);
        return noticeList;
    }

    QMap<int, SpecimenFontRow> rows;
    QMap<QString, QVariantList> glyphs;
    bool googleEnabled = true;
    std::atomic<int> glyphRequests{0};

private:
    void note(const QString& text)
    {
        QMutexLocker lock(&noticesMutex);
        noticeList.append(text);
    }
    mutable QMutex noticesMutex;
    QStringList noticeList;
};

inline QString dejaVu()
{
    return fixture("fonts/DejaVuSans.ttf");
}

// A copy of `source` at `target`.
inline bool copyFile(const QString& source, const QString& target)
{
    QFile::remove(target);
    return QFile::copy(source, target);
}

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

}  // namespace Kernova::Test
