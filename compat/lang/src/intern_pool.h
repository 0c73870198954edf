// Copies of texts the catalogue lacks, kept for the life of the process so
// that a pass-through answer stays valid like a catalogue text.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

namespace kx::lang {

class intern_pool {
public:
    static intern_pool& instance();
    const char* intern(std::string_view text);

private:
    std::mutex lock_;
    std::unordered_set<std::string> texts_;  // node-based: element addresses never move
};

}  // namespace kx::lang
