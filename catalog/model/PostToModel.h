#pragma once
// Results of work on other threads return to the model on the GUI thread:
// the one way back for every model task (the work itself starts through the
// model's ModelWork, catalog/model/ModelWork.h).
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <utility>

class FontCatalogModel;

// Hands `fn` to the GUI thread; it runs only while `model` still exists.
template <typename Fn>
void postToModel(const QPointer<FontCatalogModel>& model, Fn&& fn)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, fn = std::forward<Fn>(fn)]() mutable {
            if (model)
                fn(model.data());
        },
        Qt::QueuedConnection);
}
