// The windows' captions in the font that stands in for Helvetica. The program runs itself once
// for each font the package accepts, with a fontconfig setup that holds only that font
// (QUORVANE_EXPECTED_FONT names its family): fontconfig reads its setup once per process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/about.h"
#include "app/main_window.h"
#include "app/start_program.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

namespace {

struct AcceptedFont {
  const char* family;
  const char* directory;
};

const AcceptedFont AcceptedFonts[] = {
    {"Liberation Sans", "/usr/share/fonts/truetype/liberation2"},
    {"Nimbus Sans",     "/usr/share/fonts/opentype/urw-base35"},
};

struct Rect {
  int x, y, w, h;
};

bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

Rect Bounds(Fl_Widget* widget) {
  if (widget->as_window()) return {0, 0, widget->w(), widget->h()};
  return {widget->x(), widget->y(), widget->w(), widget->h()};
}

// Where FLTK draws a widget's caption inside it (Fl_Widget::draw_label and fl_draw's alignment).
Rect Caption(const Fl_Widget* widget) {
  int x = widget->x() + Fl::box_dx(widget->box()), y = widget->y() + Fl::box_dy(widget->box());
  int w = widget->w() - Fl::box_dw(widget->box()), h = widget->h() - Fl::box_dh(widget->box());
  const Fl_Align align = widget->align();
  if (w > 11 && (align & (FL_ALIGN_LEFT | FL_ALIGN_RIGHT))) {
    x += 3;
    w -= 6;
  }
  fl_font(widget->labelfont(), widget->labelsize());
  int text_w = (align & FL_ALIGN_WRAP) ? w : 0, text_h = 0;
  fl_measure(widget->label(), text_w, text_h, 0);
  const int left = (align & FL_ALIGN_LEFT) ? x : x + (w - text_w) / 2;
  const int top = (align & FL_ALIGN_TOP) ? y : y + (h - text_h) / 2;
  return {left, top, text_w, text_h};
}

// Every shown widget of the window, each with the group that holds it.
void Collect(Fl_Group* group, std::vector<std::pair<Fl_Widget*, Fl_Group*>>& widgets) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* child = group->child(i);
    if (!child->visible()) continue;
    widgets.push_back({child, group});
    if (Fl_Group* inner = child->as_group()) Collect(inner, widgets);
  }
}

std::string HelveticaFamily() {
  std::string family;
  if (FILE* answer = popen("fc-match -f '%{family}' Helvetica", "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, answer)) family += buffer;
    pclose(answer);
  }
  return family;
}

// No caption runs into another control or past the window or panel that holds it; a word-wrapped
// caption keeps to the height it was given.
void CheckCaptions(Fl_Window* window) {
  std::vector<std::pair<Fl_Widget*, Fl_Group*>> widgets;
  Collect(window, widgets);
  for (const auto& [widget, holder] : widgets) {
    if (!widget->label() || !*widget->label()) continue;
    SCOPED_TRACE(std::string(window->label()) + ": \"" + widget->label() + "\"");
    const Rect caption = Caption(widget);
    EXPECT_TRUE(Inside(caption, Bounds(holder)))
        << "caption " << caption.w << " x " << caption.h << " at " << caption.x << ", " << caption.y;
    if (widget->align() & FL_ALIGN_WRAP) {
      EXPECT_LE(caption.h, widget->h());
    }
    for (const auto& [other, other_holder] : widgets) {
      if (other == widget || other == holder || other->as_group()) continue;
      EXPECT_FALSE(Overlap(caption, Bounds(other))) << "runs into \"" << (other->label() ? other->label() : "")
                                                    << "\" at " << other->x() << ", " << other->y();
    }
  }
}

TEST(Layout, CaptionsFitTheirPlacesInTheFontThatStandsInForHelvetica) {
  const char* expected = std::getenv("QUORVANE_EXPECTED_FONT");
  ASSERT_NE(expected, nullptr) << "set by the run for each font";
  ASSERT_EQ(HelveticaFamily(), expected);

  StartProgram();
  fl_open_display();
  CheckCaptions(Form1);
  CheckCaptions(AboutBox);
}

std::string ProgramDirectory() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/'));
}

// A fontconfig setup with font's directory alone, its cache beside the program.
std::string WriteFontSetup(const std::string& directory, const AcceptedFont& font) {
  const std::string path = directory + "/" + font.family + ".conf";
  std::ofstream(path) << "<?xml version=\"1.0\"?>\n"
                      << "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                      << "<fontconfig>\n"
                      << "  <dir>" << font.directory << "</dir>\n"
                      << "  <cachedir>" << ProgramDirectory() << "/fontconfig-cache</cachedir>\n"
                      << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n"
                      << "</fontconfig>\n";
  return path;
}

// Runs this program with argv under font's setup; true when its tests passed.
bool PassesWithFont(char** argv, const std::string& setup, const AcceptedFont& font) {
  std::printf("Layout with %s alone\n", font.family);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    setenv("FONTCONFIG_FILE", setup.c_str(), 1);
    setenv("QUORVANE_EXPECTED_FONT", font.family, 1);
    execv("/proc/self/exe", argv);
    std::perror("cannot run the layout tests again");
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QUORVANE_EXPECTED_FONT")) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
  }
  char directory[] = "/tmp/layout_tests_XXXXXX";
  if (!mkdtemp(directory)) {
    std::perror("cannot make a directory for the font setups");
    return 1;
  }
  bool passed = true;
  for (const AcceptedFont& font : AcceptedFonts) {
    const std::string setup = WriteFontSetup(directory, font);
    if (!PassesWithFont(argv, setup, font)) passed = false;
    std::remove(setup.c_str());
  }
  rmdir(directory);
  return passed ? 0 : 1;
}
