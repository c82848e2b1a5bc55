#pragma once

#include <cstdint>
#include <string>

namespace Kernova {

// One user tag. Tags form a tree through parentId; a smart tag carries a rule
// text that the library organisation evaluates.
struct TagRecord {
    std::string id;
    std::string name;
    std::string parentId;  // empty: a top-level tag
    std::string color = "#ea580c";
    std::string icon = "tag";
    bool isSmart = false;
    std::string rulesJson;
    int64_t createdAt = 0;  // Unix seconds
};

}  // namespace Kernova
