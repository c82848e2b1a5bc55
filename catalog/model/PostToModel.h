#pragma once
// Results of work on other threads return to the model on the GUI thread:
// the one way back for every model task (the work itself starts through the
// model's ModelWork, catalog/model/ModelWork.h).
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <utility>

class FontCatalogModel;

// Hands `fn` to the GUI thread; it runs only while `model` still exists.
template <typename Model, typename Fn>
void postToModel(const QPointer<Model>& model, Fn&& fn)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [model, fn = std::forward<Fn>(fn)]() mutable {
            if (model)
                fn(model.data());
        },
        Qt::QueuedConnection);
}

// The model's background task in one piece: `work` runs through `runTask`
// (the model's ModelWork runner, which the model cancels and joins before
// the services the task uses go), or inline when there is none; the
// continuation it returns, when not empty, runs on the GUI thread while
// `model` still exists.
template <typename Model>
void runModelTask(const std::function<void(std::function<void()>)>& runTask, const QPointer<Model>& model,
                  std::function<std::function<void(Model&)>()> work)
{
    auto run = [model, work = std::move(work)] {
        std::function<void(Model&)> then = work();
        if (then)
            postToModel(model, [then = std::move(then)](Model* m) { then(*m); });
    };
    if (runTask)
        runTask(std::move(run));
    else
        run();
}
