#pragma once

#include <QObject>
#include <QString>

class FontCatalogModel;

// The compare studio's controller, exposed to QML as "compareCtrl".
//
// Stand-in until comparison lands: it holds no fonts and adds none.
class FontCompareController : public QObject {
    Q_OBJECT
    Q_PROPERTY(int fontCount READ fontCount NOTIFY fontsChanged)
    Q_PROPERTY(QString layoutMode READ layoutMode WRITE setLayoutMode NOTIFY layoutModeChanged)
public:
    explicit FontCompareController(QObject* parent = nullptr);

    void setCatalogModel(FontCatalogModel* model);
    int fontCount() const { return 0; }
    QString layoutMode() const { return m_layoutMode; }
    void setLayoutMode(const QString& mode);
    Q_INVOKABLE bool addFont(const QString& filePath, const QString& family, const QString& subfamily);

signals:
    void fontsChanged();
    void layoutModeChanged();
    void actionFeedback(const QString& message, bool success);

private:
    FontCatalogModel* m_model = nullptr;
    QString m_layoutMode = QStringLiteral("columns");
};
