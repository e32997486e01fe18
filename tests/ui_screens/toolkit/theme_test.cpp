/*
 * Checks the theme's money and timer texts and its font choice, the latter against made-up font
 * lists and against the fonts installed where the test runs.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QStringList>
#include <cmath>
#include <limits>

#include "ui_screens/toolkit/theme.hpp"

namespace tavelune::theme {
namespace {

TEST(Theme, RupiahFormatsWholeRupiah) {
  // Numbers are cut towards zero, so 12999.9 gives 12.999 and -0.5 gives 0 without a sign. Text
  // counts when it is a whole number, blanks around it allowed; "25.000" is refused rather than
  // read as 25.
  const std::pair<Record, const char*> cases[] = {
      {25000, "Rp 25.000"},     {1234567, "Rp 1.234.567"}, {999, "Rp 999"},
      {0, "Rp 0"},              {-1500, "Rp -1.500"},      {12999.9, "Rp 12.999"},
      {-0.5, "Rp 0"},           {"25000", "Rp 25.000"},    {"  25000 ", "Rp 25.000"},
      {"25.000", "Rp 0"},       {"12.5", "Rp 0"},          {"abc", "Rp 0"},
      {"", "Rp 0"},             {"-42", "Rp -42"},         {nullptr, "Rp 0"},
      {Record::array(), "Rp 0"}, {1000000000000LL, "Rp 1.000.000.000.000"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(rupiah(in), want) << in.dump();
  // The smallest 64-bit value has no positive counterpart, so negating it before grouping the
  // digits would overflow.
  EXPECT_EQ(rupiah(std::numeric_limits<long long>::min()), "Rp -9.223.372.036.854.775.808");
  EXPECT_EQ(rupiah(std::nan("")), "Rp 0");
}

TEST(Theme, FmtTimerShowsMinutesAndSeconds) {
  // Minutes run past 59 instead of turning into hours, fractions are cut and negative times show
  // as zero.
  const std::pair<double, const char*> cases[] = {
      {75, "\u23F1 01:15"}, {0, "\u23F1 00:00"},    {6000, "\u23F1 100:00"},
      {-5, "\u23F1 00:00"}, {59.9, "\u23F1 00:59"}, {3599, "\u23F1 59:59"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(fmt_timer(in), want) << in;
}

TEST(Theme, FamilyIsTheFirstInstalledCandidate) {
  // The order of the candidates decides, not that of the installed fonts. When no candidate is
  // installed the answer is still Helvetica.
  EXPECT_EQ(pilih_family(BODY_CANDIDATES, {"DejaVu Sans", "Segoe UI", "Arial"}), "Segoe UI");
  EXPECT_EQ(pilih_family(BODY_CANDIDATES, {"DejaVu Sans"}), "Helvetica");
  EXPECT_EQ(pilih_family(BODY_CANDIDATES, {}), "Helvetica");
  EXPECT_EQ(pilih_family(MONO_CANDIDATES, {"Courier New"}), "Courier New");
  // The real lookup: the first candidate among the fonts installed here.
  std::vector<std::string> installed;
  for (const QString& f : QFontDatabase::families()) installed.push_back(f.toStdString());
  EXPECT_EQ(family(), pilih_family(BODY_CANDIDATES, installed));
  EXPECT_EQ(mono_family(), pilih_family(MONO_CANDIDATES, installed));
}

TEST(Theme, FontDescriptorsUseTheShortFormForNormalWeight) {
  EXPECT_EQ(F(14).elements(), 2u);
  EXPECT_EQ(F(14, "bold").elements(), 3u);
  EXPECT_EQ(F(14), F(14, "normal"));
  EXPECT_EQ(F(14).family, family());
  EXPECT_EQ(MONO(10, "bold").family, mono_family());
  EXPECT_TRUE(MONO(10, "bold").bold());
}

}  // namespace
}  // namespace tavelune::theme
