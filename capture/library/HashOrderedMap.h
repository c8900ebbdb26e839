#pragma once
// A string map that iterates as the Windows class library's string map of 17
// buckets does: buckets in rising order, the most recently added name first
// within a bucket. The multipart upload writes its parts in this order, so
// the bytes on the wire do not depend on the map's implementation.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace capture {

class HashOrderedMap {
public:
    static constexpr unsigned kBuckets = 17;
    using Entry = std::pair<std::string, std::string>;

    // Adds name, or replaces its value in place when it is there already.
    void set(const std::string &name, const std::string &value);
    std::vector<Entry> inOrder() const;
    bool empty() const;

    // 32-bit FNV-1 over every (length / 10 + 1)-th byte, each taken as a
    // signed 8-bit value.
    static std::uint32_t hashOf(const std::string &name);
    static unsigned bucketOf(const std::string &name) { return hashOf(name) % kBuckets; }

private:
    std::vector<Entry> m_buckets[kBuckets]; // each newest first
};

} // namespace capture
