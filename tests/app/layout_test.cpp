// The windows' controls where the layout puts them, times the scale, and their captions in the
// font that stands in for Helvetica. The program runs itself once for each font the package
// accepts and each of LayoutScales, each on a display of its own, with a fontconfig setup that holds only that font
// (QUORVANE_EXPECTED_FONT names its family): fontconfig reads its setup, and the program its
// scale, once per process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/about.h"
#include "app/history_window.h"
#include "app/main_window.h"
#include "app/plot_window.h"
#include "app/start_program.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Tooltip.H>
#include <FL/fl_draw.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Xlib names the first mouse button so; here it is the main window's button.
#undef Button1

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
    // A redraw of part of the window draws only the widgets there: a caption that reached past
    // its own widget would lose its end to the window's background.
    if ((widget->align() & FL_ALIGN_INSIDE) && !(widget->align() & FL_ALIGN_CLIP)) {
      EXPECT_LE(caption.x + caption.w, widget->x() + widget->w()) << "past its own widget";
    }
    for (const auto& [other, other_holder] : widgets) {
      if (other == widget || other == holder || other->as_group()) continue;
      EXPECT_FALSE(Overlap(caption, Bounds(other))) << "runs into \"" << (other->label() ? other->label() : "")
                                                    << "\" at " << other->x() << ", " << other->y();
    }
  }
}

struct DesignedPlace {
  const char* name;
  Fl_Widget* widget;
  Rect place;  // in the client area, below the menu bar in the main window
};

// Every control where the layout puts it, each length times the scale; a label without word
// wrap may be wider, as its caption needs.
void CheckPlaces(const std::vector<DesignedPlace>& places, double scale) {
  for (const DesignedPlace& p : places) {
    Rect at = Bounds(p.widget);
    const auto scaled = [scale](int designed) { return static_cast<int>(std::lround(designed * scale)); };
    if (dynamic_cast<TLabel*>(p.widget) && !(p.widget->align() & FL_ALIGN_WRAP)) {
      EXPECT_GE(at.w, scaled(p.place.w)) << p.name;
      at.w = scaled(p.place.w);
    }
    EXPECT_EQ(std::vector<int>({at.x, at.y, at.w, at.h}),
              std::vector<int>({scaled(p.place.x), scaled(p.place.y), scaled(p.place.w), scaled(p.place.h)}))
        << p.name;
  }
}

// Gives the display the X resources of a screen of dpi dots per inch, as a desktop sets them.
void SetDisplayDpi(const char* dpi) {
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
  XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()), static_cast<int>(resources.size()));
  XCloseDisplay(display);
}

void ShowAndWait(Fl_Window* window) {
  for (int k = 0; k < 40 && !window->visible(); ++k) Fl::wait(0.05);
  ASSERT_TRUE(window->visible()) << window->label();
}

class Layout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (const char* dpi = std::getenv("QUORVANE_LAYOUT_DPI")) SetDisplayDpi(dpi);
    StartProgram();
    // Every window opened as a user opens them: the Plot first, then the History, the order that
    // had the History on top of the Plot.
    Form1->Show();
    ShowAndWait(Form1);
    Form1->Plot1Click(nullptr);
    ShowAndWait(PlotWindow);
    Form1->History1Click(nullptr);
    ShowAndWait(HistoryWindow);
  }
};

TEST_F(Layout, CaptionsFitTheirPlacesInTheFontThatStandsInForHelvetica) {
  const char* expected = std::getenv("QUORVANE_EXPECTED_FONT");
  ASSERT_NE(expected, nullptr) << "set by the run for each font";
  ASSERT_EQ(HelveticaFamily(), expected);
  CheckCaptions(Form1);
  CheckCaptions(AboutBox);
  CheckCaptions(HistoryWindow);
}

// Run at each of LayoutScales (QUORVANE_EXPECTED_SCALE says which scale).
TEST_F(Layout, EveryControlIsWhereTheLayoutPutsItTimesTheScale) {
  const char* expected = std::getenv("QUORVANE_EXPECTED_SCALE");
  ASSERT_NEAR(FormScale, expected ? std::atof(expected) : 1, 1e-12);
  const double scale = FormScale;
  constexpr int Menu = 19, StatusLine = 19;
  CheckPlaces({{"Form1",     Form1,            {0, 0, 373, Menu + 202 + StatusLine}},
               {"MainMenu1", Form1->MainMenu1, {0, 0, 373, Menu}},
               {"Label1",    Form1->Label1,    {40, Menu + 16, 53, 13}},
               {"Label2",    Form1->Label2,    {200, Menu + 16, 53, 13}},
               {"Edit3",     Form1->Edit3,     {40, Menu + 32, 129, 21}},
               {"Edit4",     Form1->Edit4,     {200, Menu + 32, 129, 21}},
               {"Label3",    Form1->Label3,    {40, Menu + 72, 158, 13}},
               {"Button1",   Form1->Button1,   {240, Menu + 64, 75, 25}},
               {"Edit1",     Form1->Edit1,     {40, Menu + 88, 289, 21}},
               {"Label4",    Form1->Label4,    {40, Menu + 136, 30, 13}},
               {"Edit2",     Form1->Edit2,     {40, Menu + 152, 121, 21}},
               {"Label5",    Form1->Label5,    {176, Menu + 120, 158, 65}},
               {"StatusBar1", Form1->StatusBar1, {0, Menu + 202, 373, StatusLine}}},
              scale);
  EXPECT_EQ(Form1->StatusBar1->labelsize(), static_cast<int>(11 * scale));
  CheckPlaces({{"AboutBox",    AboutBox,              {0, 0, 298, 213}},
               {"Panel1",      AboutBox->Panel1,      {8, 8, 281, 161}},
               {"ProgramIcon", AboutBox->ProgramIcon, {8 + 8, 8 + 8, 65, 57}},
               {"ProductName", AboutBox->ProductName, {8 + 88, 8 + 16, 108, 13}},
               {"Version",     AboutBox->Version,     {8 + 88, 8 + 40, 31, 13}},
               {"Copyright",   AboutBox->Copyright,   {8 + 8, 8 + 80, 207, 13}},
               {"Comments",    AboutBox->Comments,    {8 + 8, 8 + 104, 263, 52}},
               {"OKButton",    AboutBox->OKButton,    {111, 180, 75, 25}}},
              scale);
  EXPECT_EQ(Form1->Edit1->textsize(), static_cast<int>(11 * scale));
  EXPECT_EQ(Form1->Label1->labelsize(), static_cast<int>(11 * scale));
  EXPECT_EQ(AboutBox->ProgramIcon->image()->w(), std::lround(65 * scale));
}

// A window on the screen with its frame.
Rect OnScreen(Fl_Window* window) {
  const int border = (window->decorated_w() - window->w()) / 2;
  return {window->x() - border, window->y() - (window->decorated_h() - window->h() - border), window->decorated_w(),
          window->decorated_h()};
}

// On each of LayoutScales' screens: whatever the scale asks for, every window fits the work area;
// the History and the Plot cover none of the main window and, where the screen has room, not each
// other.
TEST_F(Layout, EveryWindowFitsTheScreenAndKeepsOffTheMainWindowAndTheOther) {
  Rect work;
  Fl::screen_work_area(work.x, work.y, work.w, work.h, Form1->x(), Form1->y());
  const Rect main = OnScreen(Form1), plot = OnScreen(PlotWindow), history = OnScreen(HistoryWindow);
  for (const auto& [name, window] : {std::pair{"main", main}, {"Plot", plot}, {"History", history}})
    EXPECT_TRUE(Inside(window, work)) << name << " " << window.w << " x " << window.h << " at " << window.x << ", "
                                      << window.y << " on " << work.w << " x " << work.h;
  EXPECT_FALSE(Overlap(plot, main));
  EXPECT_FALSE(Overlap(history, main));
  EXPECT_FALSE(Overlap(history, plot)) << "History " << history.w << " x " << history.h << " at " << history.x
                                       << ", " << history.y << ", Plot " << plot.w << " x " << plot.h << " at "
                                       << plot.x << ", " << plot.y;
  // Neither is shrunk to a sliver: each keeps the height of a few rows of text at least (on
  // 800 x 600 at 1.3, the room above and below the main window with its status line).
  EXPECT_GE(plot.h, Scaled(90));
  EXPECT_GE(history.h, Scaled(90));
  // The History's list takes the room the window has.
  EXPECT_EQ(HistoryWindow->List->y() + HistoryWindow->List->h(), HistoryWindow->h() - Scaled(8));
}

// The result's tooltip, with a limitation line long enough to wrap at any scale, wraps where FLTK
// wraps it at the designed size, times the scale: its box is the size of the text measured so.
TEST_F(Layout, TheResultsTooltipWrapsAtItsWidthTimesTheScale) {
  IntegralOutcome outcome{};
  outcome.value = 0;
  outcome.error_estimate = -1;
  outcome.evaluations = 10;
  outcome.limitation = EveryValueZero;
  ShowOutcome(Form1->Edit2, outcome, "x");
  Fl_Tooltip::delay(0);  // shown as the mouse enters the field
  TEdit* field = Form1->Edit2;
  Fl::e_x = field->x() + field->w() / 2;
  Fl::e_y = field->y() + field->h() / 2;
  Fl::e_x_root = Form1->x() + Fl::e_x;
  Fl::e_y_root = Form1->y() + Fl::e_y;
  Fl::handle(FL_MOVE, Form1);
  Fl_Window* tip = nullptr;
  for (Fl_Window* window = Fl::first_window(); window; window = Fl::next_window(window))
    if (window->tooltip_window()) tip = window;
  ASSERT_NE(tip, nullptr);
  fl_font(Fl_Tooltip::font(), Fl_Tooltip::size());
  int width = Scaled(400), height = 0;
  fl_measure(field->tooltip(), width, height, 0);
  EXPECT_EQ(std::vector<int>({tip->w(), tip->h()}), std::vector<int>({width + 6, height + 6}));
  Fl_Tooltip::exit(field);
}

std::string ProgramFile() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

std::string ProgramDirectory() {
  const std::string program = ProgramFile();
  return program.empty() ? "." : program.substr(0, program.rfind('/'));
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

// The sizes each font is run at, each on a screen of its own: the designed one on a display of
// 96 dpi, larger ones that the user asks for (one between whole scales among them), and twice it
// on a display of 192 dpi, where the screen has room for them; on smaller screens, the scale that
// the widest window (the History, 600 + 8 wide) leaves.
struct LayoutScale {
  const char* setting;  // QUORVANE_SCALE, null for none
  const char* dpi;      // the display's Xft.dpi
  const char* screen;
  const char* expected;
};

const LayoutScale LayoutScales[] = {
    {nullptr, "96",  "1920x1200", "1"},
    {"1.5",   "96",  "1920x1200", "1.5"},
    {"2",     "96",  "1920x1200", "2"},
    {nullptr, "192", "1920x1200", "2"},
    {nullptr, "96",  "1280x1024", "1"},
    {"2",     "96",  "1280x1024", "2"},
    {"4",     "96",  "1280x1024", "2.10526315789474"},  // 1280 / 608
    {nullptr, "384", "1280x1024", "2.10526315789474"},
    {nullptr, "96",  "800x600",   "1"},
    {"2",     "96",  "800x600",   "1.31578947368421"},  // 800 / 608
};

// Runs this program with argv under font's setup at scale; true when its tests passed.
bool PassesWithFont(int argc, char** argv, const std::string& setup, const AcceptedFont& font, const LayoutScale& scale) {
  std::printf("Layout with %s alone at %s dpi on %s, QUORVANE_SCALE %s\n", font.family, scale.dpi, scale.screen,
              scale.setting ? scale.setting : "unset");
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    setenv("FONTCONFIG_FILE", setup.c_str(), 1);
    setenv("QUORVANE_EXPECTED_FONT", font.family, 1);
    if (scale.setting) {
      setenv("QUORVANE_SCALE", scale.setting, 1);
    } else {
      unsetenv("QUORVANE_SCALE");
    }
    setenv("QUORVANE_LAYOUT_DPI", scale.dpi, 1);
    setenv("QUORVANE_EXPECTED_SCALE", scale.expected, 1);
    std::string program = ProgramFile();
    std::vector<char*> arguments{const_cast<char*>(QUORVANE_WITH_DISPLAY), const_cast<char*>("--screen"),
                                 const_cast<char*>(scale.screen), program.data()};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    arguments.push_back(nullptr);
    execv(QUORVANE_WITH_DISPLAY, arguments.data());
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
    for (const LayoutScale& scale : LayoutScales)
      if (!PassesWithFont(argc, argv, setup, font, scale)) passed = false;
    std::remove(setup.c_str());
  }
  rmdir(directory);
  return passed ? 0 : 1;
}
