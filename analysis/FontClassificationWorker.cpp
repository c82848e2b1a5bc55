#include "analysis/FontClassificationWorker.h"

namespace Kernova {

FontClassificationWorker::FontClassificationWorker(QObject* parent) : QThread(parent) {}

void FontClassificationWorker::run() {}

}  // namespace Kernova
