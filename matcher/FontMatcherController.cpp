#include "matcher/FontMatcherController.h"

FontMatcherController::FontMatcherController(QObject* parent) : QObject(parent) {}

void FontMatcherController::setCatalogModel(FontCatalogModel* model)
{
    m_model = model;
}

void FontMatcherController::refreshIndexedCount()
{
    emit indexedFontCountChanged();
}

void FontMatcherController::setCurrentStep(int step)
{
    if (step == m_currentStep)
        return;
    m_currentStep = step;
    emit currentStepChanged();
}

void FontMatcherController::reportUnavailable()
{
    emit actionFeedback(QStringLiteral("The font matcher is not available in this build."), false);
}

bool FontMatcherController::loadDroppedImage(const QString&)
{
    reportUnavailable();
    return false;
}

void FontMatcherController::performSegmentation()
{
    reportUnavailable();
}

void FontMatcherController::distributeWord(const QString&)
{
    reportUnavailable();
}

void FontMatcherController::startMatching()
{
    reportUnavailable();
}
