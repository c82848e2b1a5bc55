/*
 * Captures drawing calls as data. QPainter gets the engine from the device and reports transform
 * changes through updateState, and the image, text and path calls then append records mapped by
 * the current transform to page coordinates. The lists live in the engine, which the device owns,
 * and a test reads them after painting. Nothing here clears them, so a second painter on the same
 * device adds to the first one's records.
 */
#pragma once

// A paint device that records what a page painter draws: every text item
// with its font and position, every image with its target rectangle, and
// every path, so layouts can be checked without reading pixels.

#include <QFont>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

namespace Kernova::Test {

struct RecordedText {
    QString text;
    QFont font;
    QPointF origin;  // baseline start, in page points
};

struct RecordedImage {
    QRectF target;
    QSize size;
};

class RecordingPaintEngine : public QPaintEngine {
public:
    // Claiming all features lets QPainter hand over work without emulating it, so the transform
    // has to be tracked in updateState.
    RecordingPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF&) override
    {
        // Under rotation mapRect gives the bounding rectangle. The size is that of the whole
        // source, whatever part of it is drawn.
        images.push_back({m_transform.mapRect(r), pm.size()});
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override
    {
        images.push_back({m_transform.mapRect(r), image.size()});
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts.push_back({item.text(), item.font(), m_transform.map(p)});
    }
    void drawPath(const QPainterPath& path) override { paths.push_back(m_transform.map(path)); }
    // Polygons are accepted but leave no entry in paths.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    std::vector<RecordedText> texts;
    std::vector<RecordedImage> images;
    std::vector<QPainterPath> paths;

    QStringList strings() const
    {
        QStringList out;
        for (const auto& t : texts)
            out << t.text;
        return out;
    }
    // First exact match in drawing order, or null. The pointer leads into texts, so drawing more
    // text can invalidate it.
    const RecordedText* find(const QString& text) const
    {
        for (const auto& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }

private:
    QTransform m_transform;
};

// A page of the given size in points, one device unit per point.
class RecordingPaintDevice : public QPaintDevice {
public:
    explicit RecordingPaintDevice(QSizeF pagePt = {595.28, 841.89}) : m_size(pagePt) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const but must return a non-const pointer.
    mutable RecordingPaintEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            // Truncated: the default 595.28 by 841.89 page reports 595 by 841.
            return int(m_size.width());
        case PdmHeight:
            return int(m_size.height());
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmWidthMM:
            // The default width gives 595.28 * 25.4 / 72 = 210.0016, reported as 210.
            return int(m_size.width() * 25.4 / 72);
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / 72);
        }
        return 0;
    }

private:
    QSizeF m_size;
};

}  // namespace Kernova::Test
