// The settings file's lines: read in place (offsets into the kept text) and
// edited by replacing a value's bytes or inserting one line.
#include "app/IniText.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"

namespace {

// Parses settings text into lines that carry byte offsets into that same text, so an edit touches
// only a value's bytes or adds a line and leaves the rest as it was. Parse rebuilds the whole line
// list, and lookups scan that list from the back. Set changes the text, parses it again because
// the old offsets no longer fit, and keeps the result only if the value reads back equal.
// EditIniFile applies a batch of edits to a copy in memory and writes the file once, at the end.
constexpr const char* kSpace = " \t\r\v\f";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// strchr also matches the terminating NUL of kSpace, so without the first test a NUL byte would
// count as white space.
bool IsSpace(char c) { return c != '\0' && std::strchr(kSpace, c) != nullptr; }

// [begin, end) without the white space at either side.
void Trim(const std::string& text, size_t* begin, size_t* end) {
  while (*begin < *end && IsSpace(text[*begin])) ++*begin;
  while (*end > *begin && IsSpace(text[*end - 1])) --*end;
}

// Where a setting's value stops: at a ';' after white space, else at end.
size_t ValueStop(const std::string& text, size_t begin, size_t end) {
  // The i > begin test keeps a ';' directly after the delimiter in the value: "k=;x" has the value
  // ";x", while "k= ;x" has an empty one and a comment.
  for (size_t i = begin; i < end; ++i)
    if (text[i] == ';' && i > begin && IsSpace(text[i - 1])) return i;
  return end;
}

}  // namespace

// The parameter is moved from here; Parse works on the member of the same name.
IniText::IniText(std::string text) : text(std::move(text)) { Parse(); }

void IniText::Parse() {
  lines.clear();
  std::string section;
  size_t begin = 0;
  for (int number = 1; begin < text.size(); ++number) {
    const size_t newline = text.find('\n', begin);
    Line line;
    line.number = number;
    line.begin = begin;
    line.end = newline == std::string::npos ? text.size() : newline + 1;
    // The range leaves out '\n' but still holds the '\r' of a "\r\n" ending, which Trim later
    // drops as white space.
    size_t from = begin, to = newline == std::string::npos ? text.size() : newline;
    if (from == 0 && text.compare(0, 3, kBom) == 0) from = 3;
    // Counts a BOM and a '\r' but not the '\n'; a line of exactly 65536 bytes is still read.
    if (to - begin > kMaxIniLineBytes) {
      line.kind = Kind::Refused;
      line.problem = "longer than 64 KiB";
    } else if (std::memchr(text.data() + from, '\0', to - from) != nullptr) {
      line.kind = Kind::Refused;
      line.problem = "holds a NUL byte";
    } else {
      Trim(text, &from, &to);
      if (from == to) {
        line.kind = Kind::Blank;
      } else if (text[from] == ';' || text[from] == '#') {
        line.kind = Kind::Comment;
      } else if (text[from] == '[') {
        const size_t close = text.find(']', from);
        // The search runs on past this line, so a ']' found further down, or npos, fails this
        // test. Text after the ']' is ignored, and a refused heading leaves the previous section
        // in force.
        if (close < to) {
          size_t nameFrom = from + 1, nameTo = close;
          Trim(text, &nameFrom, &nameTo);
          section = text.substr(nameFrom, nameTo - nameFrom);
          line.kind = Kind::Section;
        } else {
          line.kind = Kind::Refused;
          line.problem = "not a setting";
        }
      } else {
        size_t delimiter = from;
        while (delimiter < to && text[delimiter] != '=' && text[delimiter] != ':') ++delimiter;
        size_t keyTo = delimiter;
        Trim(text, &from, &keyTo);
        // The first '=' or ':' splits the line, so "a:b=c" is key "a" with value "b=c". A line
        // without a delimiter or with nothing before it is refused.
        if (delimiter == to || from == keyTo) {
          line.kind = Kind::Refused;
          line.problem = "not a setting";
        } else {
          size_t valueFrom = delimiter + 1, valueTo = ValueStop(text, delimiter + 1, to);
          Trim(text, &valueFrom, &valueTo);
          if (valueFrom == valueTo) {
            // An empty value is written right after the white space that follows the '='.
            valueFrom = delimiter + 1;
            while (valueFrom < to && (text[valueFrom] == ' ' || text[valueFrom] == '\t'))
              ++valueFrom;
            // Both offsets meet where Set will insert: in "key = ; note" that is 6, the position
            // of the ';'.
            valueTo = valueFrom = std::min(valueFrom, ValueStop(text, delimiter + 1, to));
          }
          line.kind = Kind::Setting;
          line.key = text.substr(from, keyTo - from);
          line.value = text.substr(valueFrom, valueTo - valueFrom);
          line.valueBegin = valueFrom;
          line.valueEnd = valueTo;
        }
      }
    }
    // Set after the heading was handled, so a Section line carries its own name.
    line.section = section;
    lines.push_back(std::move(line));
    begin = lines.back().end;
  }
}

const IniText::Line* IniText::Last(const std::string& section, const std::string& key) const {
  // Walks backwards so that the last duplicate wins. The pointer returned goes stale at the next
  // Parse.
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    if (line->kind == Kind::Setting && line->section == section && line->key == key) return &*line;
  return nullptr;
}

const std::string* IniText::Find(const std::string& section, const std::string& key) const {
  const Line* line = Last(section, key);
  return line ? &line->value : nullptr;
}

size_t IniText::EndOfSection(const std::string& section) const {
  size_t end = std::string::npos;
  bool inside = section.empty();  // the keys above every heading
  for (const Line& line : lines) {
    if (line.kind == Kind::Section) {
      inside = line.section == section;
      if (inside) end = line.end;
    } else if (inside && line.kind == Kind::Setting) {
      // Only headings and settings move the end, so a new key lands before trailing blank lines
      // and comments: in "[a]\nx = 1\n\n[b]" the result is 10, right after the setting. If a
      // heading is repeated, its last occurrence decides.
      end = line.end;
    }
  }
  if (section.empty() && end == std::string::npos) {
    // No key above the headings yet: the new one goes before the first.
    // NOTE: not in front of a BOM, which opens the text only.
    for (const Line& line : lines)
      if (line.kind == Kind::Section)
        return line.begin == 0 && text.compare(0, 3, kBom) == 0 ? 3 : line.begin;
    return text.size();
  }
  return end;
}

std::string IniText::LineEnd() const {
  const size_t newline = text.find('\n');
  // The first line's ending stands for the whole text; a text without any gets "\n".
  return newline != std::string::npos && newline > 0 && text[newline - 1] == '\r' ? "\r\n" : "\n";
}

bool IniText::Set(const std::string& section, const std::string& key, const std::string& value) {
  if (const Line* line = Last(section, key)) {
    if (line->value == value) return true;
  }
  // Kept for the rollback below, since a value is only checked once it is in the text.
  const std::string before = text;
  const std::string eol = LineEnd();
  if (const Line* line = Last(section, key)) {
    // "key =" gets a space before its first value, "key = ; note" one after
    // it, so that the comment stays one.
    const bool bare = line->value.empty() && line->valueBegin > 0 &&
                      (text[line->valueBegin - 1] == '=' || text[line->valueBegin - 1] == ':');
    // valueEnd may equal text.size(), where operator[] yields a NUL and the test is simply false.
    const bool commentNext = line->value.empty() && text[line->valueEnd] == ';';
    text.replace(line->valueBegin, line->valueEnd - line->valueBegin,
                 (bare ? " " : "") + value + (commentNext ? " " : ""));
  } else {
    const std::string entry = key + " = " + value + eol;
    size_t at = EndOfSection(section);
    if (at == std::string::npos) {
      if (!text.empty() && text.back() != '\n') text += eol;
      text += "[" + section + "]" + eol + entry;
    } else {
      // The section's last line may be the text's last, without its line end.
      if (at == text.size() && !text.empty() && text.back() != '\n') {
        text += eol;
        // The added line end moved the end of the text, so the entry must go after it: "[d]"
        // becomes "[d]\n" and the insert position goes from 3 to 4.
        at = text.size();
      }
      text.insert(at, entry);
    }
  }
  Parse();
  const std::string* now = Find(section, key);
  // Reading back is the validation: "a ; b" would return as "a", so the old text is restored and
  // parsed again to bring the offsets back in step.
  if (now && *now == value) return true;
  text = before;
  Parse();
  return false;
}

bool EditIniFile(const std::string& path, const std::vector<IniEdit>& edits, std::string* reason,
                 const std::string& fresh) {
  std::string text;
  const bool missing = !ReadUserFile(path, &text, reason);
  // A failed read with an empty reason is taken as a missing file; any text in it means the file
  // could not be read.
  if (missing && !reason->empty()) {
    *reason += "; it is left as it is";
    return false;
  }
  if (missing) text = fresh;
  IniText ini(text);
  for (const IniEdit& edit : edits) {
    if (!ini.Set(edit.section, edit.key, edit.value)) {
      *reason = "cannot write " + edit.section + "." + edit.key + " = '" + edit.value + "'";
      // Earlier edits exist only in ini, so leaving here writes none of them.
      return false;
    }
  }
  // A missing file is written even if no edit changed anything, so that the fresh text reaches the
  // disk.
  if (ini.Text() == text && !missing) return true;
  return WriteFileAtomically(path, ini.Text(), reason);
}
