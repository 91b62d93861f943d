// The GPU vertex numbering: a walk over the index list that keeps, for each
// table entry, when its current vertex is needed next, and gives each newly
// reached vertex a free number on the entry needed latest.
#include "assets/GpuVertexOrder.h"

#include <algorithm>
#include <array>

namespace {

constexpr uint32_t kNever = UINT32_MAX;

// For each position of the index list, the next position that names the same vertex.
std::vector<uint32_t> NextUses(const std::vector<uint32_t>& indices, size_t vertexCount) {
  std::vector<uint32_t> next(indices.size()), seen(vertexCount, kNever);
  for (size_t t = indices.size(); t-- > 0;) {
    next[t] = seen[indices[t]];
    seen[indices[t]] = uint32_t(t);
  }
  return next;
}

// The table entry with the largest key, the lowest on ties: a tournament
// tree over the entries. Keys change at every index but are read only when a
// vertex gets its number, so changes wait in a list until then.
class LatestEntry {
 public:
  // Empty entries and those whose vertex is never needed again rank first;
  // entries without free numbers never rank.
  static constexpr uint32_t kEmpty = UINT32_MAX, kFull = 0;

  LatestEntry() {
    for (uint32_t e = 0; e < kVertexTableEntries; ++e) Set(e, kEmpty);
    Best();
  }

  void Set(uint32_t entry, uint32_t key) {
    uint32_t& leaf = keys[entry + kVertexTableEntries];
    if (!changed[entry]) {
      changed[entry] = true;
      changes[changeCount++] = entry;
    }
    leaf = key;
  }

  uint32_t Best() {
    for (uint32_t i = 0; i < changeCount; ++i) Propagate(changes[i]);
    changeCount = 0;
    return winners[1];
  }

 private:
  void Propagate(uint32_t entry) {
    changed[entry] = false;
    uint32_t node = entry + kVertexTableEntries;
    winners[node] = entry;
    for (node /= 2; node > 0; node /= 2) {
      const uint32_t left = 2 * node, right = left + 1;
      const uint32_t from = keys[right] > keys[left] ? right : left;
      if (keys[node] == keys[from] && winners[node] == winners[from]) return;  // above: as it was
      keys[node] = keys[from];
      winners[node] = winners[from];
    }
  }

  std::array<uint32_t, 2 * kVertexTableEntries> keys{};
  std::array<uint32_t, 2 * kVertexTableEntries> winners{};
  std::array<bool, kVertexTableEntries> changed{};
  std::array<uint32_t, kVertexTableEntries> changes{};
  uint32_t changeCount = 0;
};

}  // namespace

std::vector<uint32_t> GpuVertexOrder(const std::vector<uint32_t>& indices, size_t vertexCount) {
  // Positions and numbers are 32-bit, with kNever to spare.
  if (vertexCount <= kVertexTableEntries || vertexCount >= kNever || indices.size() >= kNever)
    return {};
  if (std::any_of(indices.begin(), indices.end(),
                  [vertexCount](uint32_t index) { return index >= vertexCount; }))
    return {};
  const std::vector<uint32_t> nextUses = NextUses(indices, vertexCount);
  std::vector<uint32_t> numbers(vertexCount, kNever);
  // The next free number on each entry: entry, entry + 256, ...
  std::array<uint64_t, kVertexTableEntries> freeNumber{};
  for (uint32_t e = 0; e < kVertexTableEntries; ++e) freeNumber[e] = e;
  LatestEntry latest;
  for (size_t t = 0; t < indices.size(); ++t) {
    uint32_t& number = numbers[indices[t]];
    if (number == kNever) {
      const uint32_t entry = latest.Best();
      number = uint32_t(freeNumber[entry]);
      freeNumber[entry] += kVertexTableEntries;
    }
    const uint32_t entry = number % kVertexTableEntries;
    // A next use at position u ranks as u + 1, above a full entry.
    const uint32_t key = freeNumber[entry] >= vertexCount ? LatestEntry::kFull
                         : nextUses[t] == kNever          ? LatestEntry::kEmpty
                                                          : nextUses[t] + 1;
    latest.Set(entry, key);
  }
  // The numbers left over, smallest first, for the vertices no triangle uses.
  std::vector<uint32_t> leftOver;
  for (uint32_t e = 0; e < kVertexTableEntries; ++e)
    for (uint64_t n = freeNumber[e]; n < vertexCount; n += kVertexTableEntries)
      leftOver.push_back(uint32_t(n));
  std::sort(leftOver.begin(), leftOver.end());
  size_t next = 0;
  for (uint32_t& number : numbers)
    if (number == kNever) number = leftOver[next++];
  return numbers;
}
