#include "analysis/FontFingerprintWorker.h"

namespace Kernova {

FontFingerprintWorker::FontFingerprintWorker(QObject* parent) : QThread(parent) {}

void FontFingerprintWorker::run() {}

}  // namespace Kernova
