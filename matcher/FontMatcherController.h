#pragma once

#include <QObject>
#include <QString>

class FontCatalogModel;

// The font matcher's controller, exposed to QML as "matcherCtrl".
//
// Stand-in until the font matcher lands: it loads no image and matches
// nothing; every request reports that the matcher is not available.
class FontMatcherController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY hasImageChanged)
    Q_PROPERTY(int currentStep READ currentStep WRITE setCurrentStep NOTIFY currentStepChanged)
    Q_PROPERTY(int indexedFontCount READ indexedFontCount NOTIFY indexedFontCountChanged)
public:
    explicit FontMatcherController(QObject* parent = nullptr);

    void setCatalogModel(FontCatalogModel* model);
    Q_INVOKABLE void refreshIndexedCount();

    bool hasImage() const { return false; }
    int currentStep() const { return m_currentStep; }
    void setCurrentStep(int step);
    int indexedFontCount() const { return 0; }

    Q_INVOKABLE bool loadDroppedImage(const QString& path);
    Q_INVOKABLE void performSegmentation();
    Q_INVOKABLE void distributeWord(const QString& word);
    Q_INVOKABLE void startMatching();

signals:
    void hasImageChanged();
    void currentStepChanged();
    void indexedFontCountChanged();
    void actionFeedback(const QString& message, bool success);

private:
    void reportUnavailable();

    FontCatalogModel* m_model = nullptr;
    int m_currentStep = 1;
};
