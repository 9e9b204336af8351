/*
 * Turns a build's counters into console text: a bar redrawn in place on standard error while
 * packing, then one summary line on standard output. Update stores the latest counters in every
 * mode, even when it draws nothing, because Finish builds the summary from them. Finish goes
 * through Abandon first, so a drawn bar is erased before the summary appears.
 */
#include "cli/progress.h"

#include <algorithm>
#include <cmath>

#include "platform/console.h"
#include "platform/interrupt.h"

namespace szybki::cli {

namespace {

constexpr int BarWidth = 24;
constexpr double RedrawSeconds = 0.1;

std::string Printf(const char* format, double a, double b = 0) {
  char text[64];
  // Both numbers are passed even when the format uses one; printf functions ignore surplus
  // arguments. Text past 63 characters is cut.
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

std::string Mib(int64_t bytes) { return Printf("%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0)); }

std::string Ratio(const BuildCounters& c) {
  if (c.bytesDoneIn == 0) return "-";
  if (c.bytesOut > c.bytesDoneIn) return ">100%";  // tiny files: the block's tables outweigh them
  return Printf("%.1f%%", 100.0 * static_cast<double>(c.bytesOut) / static_cast<double>(c.bytesDoneIn));
}

std::string Files(int n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }

std::string Clock(double seconds) {
  // Rounded before the split into minutes and seconds, so 59.6 gives 1:00 and not 0:60.
  const long s = std::lround(std::max(seconds, 0.0));
  const long minutes = s / 60, rest = s % 60;  // whole minutes on purpose
  return Printf("%.0f:", static_cast<double>(minutes)) + Printf("%02.0f", static_cast<double>(rest));
}

std::string Bar(const BuildCounters& c) {
  // With nothing to read the bar counts as full, which also avoids dividing by zero.
  double done = c.bytesTotal > 0 ? static_cast<double>(c.bytesIn) / static_cast<double>(c.bytesTotal) : 1.0;
  int filled = std::clamp(static_cast<int>(done * BarWidth), 0, BarWidth);
  return "[" + std::string(filled, '#') + std::string(BarWidth - filled, '.') + "] ";
}

}  // namespace

ProgressMode ChooseProgressMode(bool quiet) {
  if (quiet) return ProgressMode::Quiet;
  return IsTerminal(ConsoleStream::Err) ? ProgressMode::Bar : ProgressMode::Summary;
}

std::string FormatProgress(const BuildCounters& c, double seconds) {
  double speed = seconds > 0 ? static_cast<double>(c.bytesIn) / seconds : 0;
  // Time left assumes the average speed since the start: 4 of 16 MiB read in 2 s is 2 MiB/s, so 12
  // MiB more show as 0:06.
  std::string left = speed > 0 ? Clock(static_cast<double>(c.bytesTotal - c.bytesIn) / speed) : "-:--";
  return std::to_string(c.filesDone) + "/" + Files(c.filesTotal) + "  " + Mib(c.bytesIn) + "/" + Mib(c.bytesTotal) +
         " MiB  ratio " + Ratio(c) + "  " + Mib(static_cast<int64_t>(speed)) + " MiB/s  " + left + " left";
}

std::string OutputShown(const std::string& outPath, bool replaced) {
  return replaced ? outPath + " (replaced)" : outPath;
}

std::string FormatSummary(const std::string& outPath, const BuildCounters& c, double seconds,
                          const SummaryNotes& notes) {
  std::string line = OutputShown(outPath, notes.replaced) + ": " + Files(c.filesDone) + ", " + Mib(c.bytesIn) +
                     " MiB in, " + Mib(c.bytesOut) + " MiB out (" + Ratio(c) + "), " + Printf("%.1f s", seconds);
  if (notes.excludedFiles > 0) line += "; " + Files(notes.excludedFiles) + " left out by exclude";
  return line;
}

double PackProgress::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void PackProgress::Update(const BuildCounters& counters) {
  last_ = counters;
  if (mode_ != ProgressMode::Bar) return;
  double now = Seconds();
  // Skips redraws less than 0.1 s apart, except the first and those with every file done, so the
  // finished state is not held back.
  if (drawn_ && now - lastDraw_ < RedrawSeconds && counters.filesDone < counters.filesTotal) return;
  lastDraw_ = now;
  drawn_ = true;
  NoteProgressLine(true);
  // The carriage return goes back over the old line; the closing escape erases what a longer
  // earlier text left behind.
  WriteConsoleText(ConsoleStream::Err, "\r" + Bar(counters) + FormatProgress(counters, now) + "\033[K");
}

void PackProgress::Abandon() {
  // Only Bar mode sets drawn_, so no escape codes reach a redirected standard error.
  if (drawn_) WriteConsoleText(ConsoleStream::Err, "\r\033[K");
  drawn_ = false;
  NoteProgressLine(false);
}

void PackProgress::Finish(const std::string& outPath, const SummaryNotes& notes) {
  Abandon();
  if (mode_ != ProgressMode::Quiet)
    WriteConsoleText(ConsoleStream::Out, FormatSummary(outPath, last_, Seconds(), notes) + "\n");
}

}  // namespace szybki::cli
