#pragma once

#include <cstdint>
#include <string>

// One timed activation of a font file.
struct TimedActivation {
    std::string filePath;    // the font path as the caller gave it
    std::string familyName;  // the family name the caller gave
    std::string mode;        // the TimedActivationMode word, stored as given
    int64_t activatedAt = 0; // Unix seconds when it was recorded
    int64_t expiresAt = 0;   // Unix seconds when it ends; 0 = never by time (session)
};

// The mode words: "session", "today", "15m", "30m", "1h", "2h", "4h", "8h",
// "24h", "1w"; any other word counts only with a number of seconds.
using TimedActivationMode = std::string;
