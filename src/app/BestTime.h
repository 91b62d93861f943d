// The longest survival so far, kept across runs in the player's data folder
// as one line of text. The game never stops over the file, and never
// replaces it by less: a file that exists but cannot be read or does not
// hold a time is left as it is (this run's time is then not kept, which
// stderr and the start menu say once), and a failed save leaves the old
// file whole and says why at that moment.
#pragma once

#include <string>

class BestTime {
 public:
  // The start menu's note when the file is there but unusable.
  static constexpr const char* kNotKeptNote =
      "The best time file cannot be read: this run's is not kept";

  // folder ends with a separator; empty keeps nothing.
  explicit BestTime(const std::string& folder);

  bool Known() const { return known; }
  float Seconds() const { return seconds; }
  // False when the file is there but unusable, so nothing may replace it.
  bool Keeping() const { return keeping; }

  // A finished game; true when it beats the best (which is then saved).
  bool Record(float survived);
  // Why the last save failed; empty when it did not.
  const std::string& SaveProblem() const { return saveProblem; }

  const std::string& Path() const { return path; }

 private:
  void Load();
  void Save();

  std::string path;
  bool known = false;
  bool keeping = true;
  float seconds = 0;
  std::string saveProblem;
};

// "Best: 41.2 seconds".
std::string BestTimeText(float seconds);
// The seconds of a best-time file's text: one number, with what an editor
// leaves around it (white space, a line end of either kind, a UTF-8 BOM).
bool ParseBestTime(const std::string& text, float* seconds);
