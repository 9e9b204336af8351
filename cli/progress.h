// What `szybki pack` shows while it works: a progress bar on a terminal (files, bytes, ratio,
// speed, time left), one summary line when the output goes elsewhere, nothing with --quiet.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "pack/installer_builder.h"

namespace szybki::cli {

enum class ProgressMode { Quiet, Summary, Bar };

// Bar when standard error is a terminal, else Summary; Quiet when asked.
ProgressMode ChooseProgressMode(bool quiet);

// "12/40 files  3.4/16.0 MiB  ratio 41.2%  5.1 MiB/s  0:03 left" (bar excluded).
std::string FormatProgress(const BuildCounters& counters, double seconds);
// What the summary line adds about the run: an output that was there before is replaced (said, so
// that no earlier installer goes without a word), files the packager left out are counted.
struct SummaryNotes {
  bool replaced = false;
  int excludedFiles = 0;
};

// "setup.exe: 40 files, 16.0 MiB in, 6.6 MiB out (41.2%), 3.2 s", with the notes:
// "setup.exe (replaced): 40 files, ..., 3.2 s; 12 files left out by exclude"
std::string FormatSummary(const std::string& outPath, const BuildCounters& counters, double seconds,
                          const SummaryNotes& notes = {});
// "setup.exe" or "setup.exe (replaced)"
std::string OutputShown(const std::string& outPath, bool replaced);

class PackProgress {
 public:
  explicit PackProgress(ProgressMode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}
  void Update(const BuildCounters& counters);
  void Finish(const std::string& outPath, const SummaryNotes& notes = {});
  // Clears the bar's line before an error is printed.
  void Abandon();

 private:
  double Seconds() const;
  ProgressMode mode_;
  std::chrono::steady_clock::time_point start_;
  double lastDraw_ = -1;
  bool drawn_ = false;
  BuildCounters last_;
};

}  // namespace szybki::cli
