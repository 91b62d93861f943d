// Any bytes as a settings file: the reader's lines must cover the text
// exactly, and an edit must change that one value and no other line.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/IniText.h"
#include "app/Settings.h"

namespace {

using Entry = std::tuple<std::string, std::string, std::string>;

std::vector<Entry> Entries(const IniText& ini) {
  std::vector<Entry> entries;
  for (const IniText::Line& line : ini.Lines())
    if (line.kind == IniText::Kind::Setting)
      entries.emplace_back(line.section, line.key, line.value);
  return entries;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::ostringstream warnings;
  ParseSettings(text, "fuzz.ini", warnings);

  const IniText ini(text);
  size_t at = 0;
  int number = 0;
  for (const IniText::Line& line : ini.Lines()) {
    Check(line.begin == at && line.end > line.begin && line.number == ++number);
    if (line.kind == IniText::Kind::Setting)
      Check(text.compare(line.valueBegin, line.valueEnd - line.valueBegin, line.value) == 0);
    at = line.end;
  }
  Check(at == text.size());
  const std::vector<Entry> before = Entries(ini);
  if (before.empty()) return 0;

  // The last setting's value replaced in place: the same lines, one value new
  // (unless that would take its line past the longest one read).
  const IniText::Line* last = nullptr;
  for (const IniText::Line& line : ini.Lines())
    if (line.kind == IniText::Kind::Setting) last = &line;
  const auto& [section, key, value] = before.back();
  IniText edited = ini;
  if (last->end - last->begin + 2 < kMaxIniLineBytes) {
    Check(edited.Set(section, key, "7"));
    std::vector<Entry> expected = before;
    std::get<2>(expected.back()) = "7";
    Check(Entries(edited) == expected && edited.Lines().size() == ini.Lines().size());
  }

  // A new key in that section: every earlier setting reads as before.
  if (ini.Find(section, "fuzz_new_key")) return 0;
  IniText added = ini;
  Check(added.Set(section, "fuzz_new_key", "1"));
  std::vector<Entry> kept = Entries(added);
  const auto newEntry = std::find(kept.begin(), kept.end(), Entry(section, "fuzz_new_key", "1"));
  Check(newEntry != kept.end());
  kept.erase(newEntry);
  Check(kept == before);
  Check(*added.Find(section, "fuzz_new_key") == "1");
  return 0;
}
