// libFuzzer target for the font doctor: every input is read as a font image
// held in memory, judged as the diagnosis judges it (FreeType's look at the
// first face included), put through the repair's in-memory fixes whatever
// the judgement said, and read and judged again. Built by
// tests/fuzz/sfnt_doctor.cmake (fuzz_doctor with KERNOVA_FUZZ, replay_doctor
// always); run by tests/fuzz/run.sh doctor.
#include "doctor/FontDoctorImage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

Kernova::FontDiagnosis examined(const Kernova::SfntHeaderScan& scan)
{
    Kernova::FontDiagnosis diagnosis;
    diagnosis.filePath = "fuzz.ttf";
    diagnosis.status = "HEALTHY";
    Kernova::FontDoctorEngine::examineImage(scan, diagnosis);
    return diagnosis;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Kernova::FontDoctorEngine;
    Kernova::SfntHeaderScan scan;
    std::string error;
    if (!readSfntImage(Kernova::FontImageBytes(data, data + size), "fuzz.ttf", scan, error))
        return 0;
    const Kernova::FontDiagnosis before = examined(scan);
    if (before.healthScore < 0 || before.healthScore > 100)
        __builtin_trap();
    healImage(scan);
    // The fixes edit bytes in place: the image never changes its size.
    if (scan.bytes.size() != size)
        __builtin_trap();
    Kernova::SfntHeaderScan again;
    if (readSfntImage(scan.bytes, "fuzz.ttf", again, error))
        examined(again);
    return 0;
}
