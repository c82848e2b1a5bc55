#pragma once

// The records the doctor's lists hold (and its state file keeps): one map
// per damaged font, per duplicate cluster and per report file.

#include "doctor/DeepScan.h"
#include "doctor/DoctorReports.h"
#include "doctor/DuplicateClusters.h"

#include <QVariantMap>

namespace Kernova {

QVariantMap corruptionRecord(const CorruptionEntry& entry, int index);
QVariantMap duplicateClusterRecord(const DuplicateCluster& cluster, int groupIndex);
QVariantMap reportRecord(const ReportFile& file, int index);

}  // namespace Kernova
