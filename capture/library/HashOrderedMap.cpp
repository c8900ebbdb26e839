/*
 * Keeps name and value pairs in hash buckets whose order, together with the order of adding, fixes
 * the order in which inOrder lists them.
 */
#include "HashOrderedMap.h"

namespace capture {

std::uint32_t HashOrderedMap::hashOf(const std::string &name)
{
    std::uint32_t hash = 2166136261u;
    // Names of up to 9 bytes are hashed whole; 25 bytes give a step of 3, so 9 bytes are read, at
    // 0, 3 and so on to 24.
    const std::size_t stride = name.size() / 10 + 1;
    for (std::size_t i = 0; i < name.size(); i += stride)
        hash = (hash * 16777619u) ^ std::uint32_t(std::int32_t(static_cast<signed char>(name[i])));
    return hash;
}

void HashOrderedMap::set(const std::string &name, const std::string &value)
{
    std::vector<Entry> &bucket = m_buckets[bucketOf(name)];
    for (Entry &entry : bucket) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    bucket.insert(bucket.begin(), Entry(name, value));
}

std::vector<HashOrderedMap::Entry> HashOrderedMap::inOrder() const
{
    std::vector<Entry> entries;
    for (const std::vector<Entry> &bucket : m_buckets)
        entries.insert(entries.end(), bucket.begin(), bucket.end());
    return entries;
}

bool HashOrderedMap::empty() const
{
    for (const std::vector<Entry> &bucket : m_buckets)
        if (!bucket.empty())
            return false;
    return true;
}

} // namespace capture
