// The modal box of ShowMessage and of the error box.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include <algorithm>
#include <cmath>

#include "platform/forms.h"

namespace {

// The message as typed: no "@" symbols, no "&" accelerators.
class MessageText : public Fl_Box {
 public:
  MessageText(int left, int top, int width, int height, const std::string& text)
      : Fl_Box(FL_NO_BOX, left, top, width, height, nullptr), text_(text) {}

 protected:
  void draw() override {
    fl_font(FL_HELVETICA, ScaledFont(FormFontSize));
    fl_color(FL_FOREGROUND_COLOR);
    fl_draw(text_.c_str(), x(), y(), w(), h(), FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE,
            nullptr, 0);
  }

 private:
  std::string text_;
};

// A white cross on a red disc.
class StopSign : public Fl_Widget {
 public:
  StopSign(int left, int top, int size) : Fl_Widget(left, top, size, size) {}

 protected:
  void draw() override {
    fl_color(fl_rgb_color(208, 0, 0));
    fl_pie(x(), y(), w(), h(), 0, 360);
    fl_color(FL_WHITE);
    fl_line_style(FL_SOLID | FL_CAP_ROUND, Scaled(3));
    int inset = w() / 3;
    fl_line(x() + inset, y() + inset, x() + w() - 1 - inset, y() + h() - 1 - inset);
    fl_line(x() + w() - 1 - inset, y() + inset, x() + inset, y() + h() - 1 - inset);
    fl_line_style(0);
  }
};

constexpr int Margin = 12;
constexpr int IconSize = 32;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 23;

void CloseMessageBox(Fl_Widget* box, void*) { static_cast<TForm*>(box)->Close(); }

// The width of line as the box draws it: a control character as ^X, a tab as blanks to the next
// multiple of eight characters. Call with the box's font set.
int DrawnWidth(const std::string& line) {
  int width = 0, height = 0;
  fl_measure(line.c_str(), width, height, 0);
  return width;
}

// The text broken into lines no wider than max_width as drawn (after the last blank that fits,
// or between characters in a word too long for a line) and cut to max_lines, the last then
// ending in "...". A field's text quoted in a message can be 30,000 characters of one word:
// unbroken, the box would be wider than any screen and its OK button out of reach. Call with
// the box's font set.
std::string FitText(const std::string& text, int max_width, int max_lines) {
  std::string fitted, line;
  int lines = 1;
  auto end_line = [&](const std::string& rest) {
    fitted += line + "\n";
    line = rest;
    ++lines;
  };
  for (size_t i = 0; i < text.size() && lines <= max_lines;) {
    int length = std::max(1, fl_utf8len1(text[i]));
    std::string character = text.substr(i, length);
    i += length;
    if (character == "\n") {
      end_line("");
      continue;
    }
    if (!line.empty() && DrawnWidth(line + character) > max_width) {
      size_t blank = line.rfind(' ');
      if (blank != std::string::npos && blank > 0) {
        std::string rest = line.substr(blank + 1);
        line.erase(blank);
        end_line(rest);
      } else {
        end_line("");
      }
    }
    line += character;
  }
  if (lines > max_lines) {
    fitted.pop_back();  // the line break before the line that no longer fits
    size_t last_line = fitted.rfind('\n');
    fitted.erase(last_line == std::string::npos ? 0 : last_line + 1);
    return fitted + "...";
  }
  return fitted + line;
}

// A length measured in device pixels as designed pixels, rounded up so that it holds as much.
int Designed(int device) { return static_cast<int>(std::ceil(device / FormScale)); }

}  // namespace

void ModalMessageBox(const std::string& caption, const std::string& message, TMessageIcon icon) {
  int screen_x, screen_y, screen_width, screen_height;
  Fl::screen_xywh(screen_x, screen_y, screen_width, screen_height, 0);
  // The box is laid out in designed pixels, its text measured in device pixels.
  const int icon_width = icon == StopIcon ? IconSize + Margin : 0;
  fl_font(FL_HELVETICA, ScaledFont(FormFontSize));
  const std::string text = FitText(message, screen_width * 2 / 3 - Scaled(icon_width + 2 * Margin),
                                   std::max(1, screen_height * 2 / 3 / fl_height()));
  int text_width = 0, text_height = 0;
  fl_measure(text.c_str(), text_width, text_height, 0);
  text_width = Designed(text_width);
  text_height = Designed(text_height);
  const int body_height = std::max(text_height, icon == StopIcon ? IconSize : 0);
  const int width = std::max(Margin + icon_width + text_width + Margin, ButtonWidth + 4 * Margin);
  const int height = Margin + body_height + Margin + ButtonHeight + Margin;

  Fl_Group* building = Fl_Group::current();  // a form may be under construction
  TForm box(width, height, caption.c_str());
  box.Position = poOwnerFormCenter;
  box.callback(CloseMessageBox);  // unlike a form, the box closes on Escape
  auto* ok = new TButton((width - ButtonWidth) / 2, height - Margin - ButtonHeight, ButtonWidth,
                         ButtonHeight, "OK");
  ok->ModalResult = mrOK;
  ok->SetDefault(true);
  if (icon == StopIcon) new StopSign(Scaled(Margin), Scaled(Margin), Scaled(IconSize));
  new MessageText(Scaled(Margin + icon_width), Scaled(Margin + (body_height - text_height) / 2),
                  Scaled(text_width), Scaled(text_height), text);
  box.end();
  Fl_Group::current(building);
  box.ShowModal();
}
