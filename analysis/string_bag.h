#pragma once
// Name-to-id tables of the log-linear trainer: ids are handed out 0, 1, 2, ... in order of first insertion.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// A chained hash table whose iteration order (buckets ascending, then insertion order within a bucket) decides
// the order of a saved model's lines. It starts with 1 bucket and doubles whenever it holds more than twice as
// many names as buckets.
class string_hash_bag {
public:
    string_hash_bag() : m_buckets(1) {}

    // The id of `name`, inserting it with id Size() when absent.
    int Put(std::string_view name);
    // The id of `name`, or -1 when absent.
    int Id(std::string_view name) const;
    int Size() const { return m_count; }
    std::size_t bucket_count() const { return m_buckets.size(); }
    // Back to an empty table of 1 bucket.
    void clear();

    // h = 5; for each byte c (sign-extended) h ^= (h << 5) + (h >> 2) + c, in 32-bit arithmetic.
    static std::uint32_t hash(std::string_view name);

    // Calls f(name, id) for every name in iteration order.
    template <class F>
    void for_each(F&& f) const {
        for (const auto& bucket : m_buckets)
            for (const auto& e : bucket) f(std::string_view(e.name), e.id);
    }

private:
    struct entry {
        std::string name;
        int id;
    };
    void rebuild(std::size_t buckets);

    int m_count = 0;
    std::vector<std::vector<entry>> m_buckets;
};

// An ordered map from name to id plus the names by id.
class string_bag {
public:
    // The id of `name`, appending it with id Size() when absent.
    int Put(const std::string& name);
    // The id of `name`, or -1 when absent.
    int Id(const std::string& name) const;
    // The name of `id` (0 <= id < Size()).
    const std::string& Str(int id) const { return m_names[static_cast<std::size_t>(id)]; }
    int Size() const { return static_cast<int>(m_names.size()); }
    void clear();

private:
    std::map<std::string, int> m_ids;
    std::vector<std::string> m_names;
};
