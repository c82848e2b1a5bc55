#include "platform/FreedMemory.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <malloc.h>

namespace Kernova::Platform {

namespace {

// Blocks from this size on are mapped on their own. A fixed threshold also
// stops the C library from raising it after such a block is freed, which
// would put every later picture into the heap again.
constexpr int kOwnMappingFromBytes = 64 * 1024;

}  // namespace

void returnLargeBlocksWhenFreed()
{
    (void)mallopt(M_MMAP_THRESHOLD, kOwnMappingFromBytes);
}

FreedMemoryTrim& FreedMemoryTrim::instance()
{
    // Lives as long as the process, on the application's thread whichever
    // thread asks first.
    static FreedMemoryTrim* trim = [] {
        auto* made = new FreedMemoryTrim;
        if (const QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *trim;
}

FreedMemoryTrim::FreedMemoryTrim(std::function<void()> trim, int quietMs, QObject* parent)
    : QObject(parent), m_trim(trim ? std::move(trim) : [] { (void)malloc_trim(0); }), m_quiet(this)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] {
        m_trim();
        ++m_trims;
    });
}

void FreedMemoryTrim::requestSoon()
{
    // Without an application no event loop would ever end the quiet period.
    if (QCoreApplication::instance() == nullptr)
        return;
    QMetaObject::invokeMethod(this, [this] { restartQuietPeriod(); }, Qt::AutoConnection);
}

void FreedMemoryTrim::restartQuietPeriod()
{
    m_quiet.start();
}

}  // namespace Kernova::Platform
