// The help file's Examples table, row by row, through the window as a user types it: what the
// result field or the message box shows must be what the table says, so the help cannot drift
// from the program.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/main_window.h"
#include "platform/conversions.h"
#include "tests/support/main_window_fixture.h"

namespace {

struct HelpExample {
  std::string lower, upper, integrand;
  std::string shows;  // the result field's text or the message's
  bool red;           // the result is drawn in red: it did not converge
};

// The text of a table cell: tags dropped, the markup's escapes for "&", "<", ">" and the
// no-break space (which keeps the viewer from collapsing an empty cell) decoded, runs of blanks
// and line ends as one blank, none at either end.
std::string CellText(const std::string& html) {
  std::string text = std::regex_replace(html, std::regex("<[^>]*>"), "");
  text = std::regex_replace(text, std::regex("&lt;"), "<");
  text = std::regex_replace(text, std::regex("&gt;"), ">");
  text = std::regex_replace(text, std::regex("&nbsp;"), " ");
  text = std::regex_replace(text, std::regex("&amp;"), "&");
  text = std::regex_replace(text, std::regex("\\s+"), " ");
  text = std::regex_replace(text, std::regex("^ | $"), "");
  return text;
}

// The rows of the first table after the Examples heading: lower limit, upper limit, integrand,
// what it shows (in red when wrapped in a red FONT), and a remark that is not checked.
std::vector<HelpExample> ReadExamples(const std::string& help) {
  std::vector<HelpExample> examples;
  const std::size_t heading = help.find("<A NAME=\"examples\">");
  if (heading == std::string::npos) return examples;
  const std::size_t table = help.find("<TABLE", heading);
  const std::string rows = help.substr(table, help.find("</TABLE>", table) - table);
  const std::regex row("<TR>([\\s\\S]*?)</TR>");
  const std::regex cell("<TD[^>]*>([\\s\\S]*?)</TD>");
  for (std::sregex_iterator r(rows.begin(), rows.end(), row), end; r != end; ++r) {
    const std::string cells = (*r)[1];
    std::vector<std::string> html;
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c)
      html.push_back((*c)[1]);
    if (html.empty()) continue;  // the heading row
    html.resize(4);
    examples.push_back({CellText(html[0]), CellText(html[1]), CellText(html[2]),
                        CellText(html[3]),
                        html[3].find("<FONT COLOR=\"#FF0000\">") != std::string::npos});
  }
  return examples;
}

class HelpExamples : public MainWindowFixture {};

TEST_F(HelpExamples, EveryExampleShowsWhatTheHelpSays) {
  std::ifstream file(LocateHelpFile("quorv.hlp"));
  ASSERT_TRUE(file) << "quorv.hlp not found";
  std::stringstream help;
  help << file.rdbuf();
  const std::vector<HelpExample> examples = ReadExamples(help.str());
  ASSERT_FALSE(examples.empty()) << "no Examples table";

  DecimalSeparator = ".";  // the examples are written with the point
  for (const HelpExample& example : examples) {
    SCOPED_TRACE("lower '" + example.lower + "', upper '" + example.upper + "', integrand '" +
                 example.integrand + "'");
    recorder.boxes.clear();
    Form1->Edit2->value("unchanged");
    Evaluate(example.lower, example.upper, example.integrand);
    if (recorder.boxes.empty()) {
      EXPECT_EQ(Form1->Edit2->value(), example.shows);
      EXPECT_EQ(Form1->Edit2->textcolor(), example.red ? FL_RED : FL_FOREGROUND_COLOR);
    } else {
      ASSERT_EQ(recorder.boxes.size(), 1u);
      EXPECT_EQ(recorder.boxes[0].text, example.shows);
      EXPECT_EQ(Form1->Edit2->value(), std::string("unchanged"));
    }
  }
  DecimalSeparator = UserDecimalSeparator();
}

}  // namespace
