#include "render/SpecimenWarmupWorker.h"

namespace Kernova {

SpecimenWarmupWorker::SpecimenWarmupWorker(QObject* parent) : QThread(parent) {}

void SpecimenWarmupWorker::run() {}

}  // namespace Kernova
