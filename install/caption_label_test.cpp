// The label's captions for each of the reader's reports.
#include "install/caption_label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace szybki {
namespace {

// Keeps every caption the base class builds from a report, in call order, so one comparison checks
// texts, number of calls and sequence.
class RecordingCaptions final : public CaptionLabel {
 public:
  using CaptionLabel::CaptionLabel;
  std::vector<std::string> captions;

 protected:
  // Copies the text, because ShowUnpacking passes a temporary.
  void SetCaption(const std::string& text) override { captions.push_back(text); }
};

TEST(CaptionLabel, EachReportSetsItsCaption) {
  // Must outlive the label, which holds only a reference to it.
  const LabelTexts texts{"Rozpakowywanie pliku nr: ", "Rozpakowywanie ukończone.", "Hasło nie jest poprawne!"};
  RecordingCaptions label(texts);
  label.ShowUnpacking(1, 2);
  // A number above the count is not clamped: the caption ends in "12/10".
  label.ShowUnpacking(12, 10);
  label.ShowUnpacked();
  label.ShowRefused();
  EXPECT_EQ(label.captions, (std::vector<std::string>{"Rozpakowywanie pliku nr: 1/2", "Rozpakowywanie pliku nr: 12/10",
                                                      "Rozpakowywanie ukończone.", "Hasło nie jest poprawne!"}));
}

}  // namespace
}  // namespace szybki
