#pragma once

#include <atomic>

namespace Kernova::Platform {

// Tells the session that its set of fonts has changed, so applications pick
// up fonts that were added or removed.
class FontChangeNotifier {
public:
    virtual ~FontChangeNotifier() = default;
    virtual void notifyFontsChanged() = 0;
};

// Counts notifications; for tests.
class CountingFontChangeNotifier final : public FontChangeNotifier {
public:
    void notifyFontsChanged() override { ++m_count; }
    int count() const { return m_count.load(); }

private:
    std::atomic<int> m_count{0};
};

}  // namespace Kernova::Platform
