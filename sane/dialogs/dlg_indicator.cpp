// The scan progress window.
#include "dlg_indicator.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Output.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>

#include <algorithm>

#include "dialog_texts.h"

namespace {

// Counts papers and images while a scan runs, then swaps the counters for one line of end text.
// The finished flag decides what the button means: cancelling the scan before the end, closing the
// window after it. After a successful scan a timer asks for the same closing. Both paths leave
// through report, which comes last because its callback may delete the window.
enum { id_cancel = 2, id_papers = 1001, id_images = 1002, id_paper_label = 1003, id_image_label = 1004, id_end = 1005 };

constexpr int end_text_limit = 126;  // characters drawn of the end line

// At most limit characters of a UTF-8 text.
std::string cut_characters(const std::string& text, int limit) {
  const char* p = text.c_str();
  const char* end = p + text.size();
  for (int n = 0; n < limit && p < end; ++n) {
    int length = 0;
    fl_utf8decode(p, end, &length);
    // Advancing by at least one byte keeps the loop moving on bytes that don't decode. With limit
    // 2, "纸张A" advances 3 bytes twice and gives "纸张", never half a character.
    p += std::max(length, 1);
  }
  return std::string(text.c_str(), p);
}

}  // namespace

// One line of text at the box's origin, red after an error, never wrapped.
class end_line : public Fl_Box {
 public:
  end_line(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
  std::string text;
  bool error = false;
  void draw() override {
    fl_push_clip(x(), y(), w(), h());
    fl_color(error ? fl_rgb_color(255, 0, 0) : FL_BLACK);
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    // fl_draw takes the baseline, so the text starts one ascent below the box's top; the font has
    // to be set before its height is asked for.
    fl_draw(text.c_str(), x(), y() + fl_height() - fl_descent());
    fl_pop_clip();
  }
};

dlg_indicator::dlg_indicator(host_window_handle parent) : dlg_base(parent, 101, 145, 38, "正在扫描…….") {
  add<Fl_Button>(id_cancel, 96, 19, 42, 12, "取消扫描")->callback(&dlg_indicator::on_button, this);
  add<Fl_Box>(id_paper_label, 7, 7, 25, 8, "纸张：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  add<Fl_Box>(id_image_label, 7, 21, 24, 8, "图片：")->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  add<Fl_Output>(id_papers, 28, 5, 39, 12)->value("0");
  add<Fl_Output>(id_images, 28, 19, 39, 12)->value("0");
  // Lies over the paper row and stays hidden until scan_finished hides the counters.
  end_ = add<end_line>(id_end, 7, 7, 131, 9);
  end_->hide();
  adapt_language();
}

// A timeout still pending would call on_timer with a deleted window.
dlg_indicator::~dlg_indicator() { Fl::remove_timeout(&dlg_indicator::on_timer, this); }

void dlg_indicator::adapt_language() {
  if (!default_language()) {
    set_caption(tr("正在扫描……"));
    set_item_text(id_paper_label, tr("纸张"));
    set_item_text(id_image_label, tr("图片"));
    set_item_text(id_cancel, tr("取消"));
    const int v = grown_width(id_cancel);
    if (v > 0) {
      widen_window(v);
      widen_item(id_cancel, v);
    }
  }
  fit_labels();
}

void dlg_indicator::fit_labels() {
  // The labels end where their counts begin, which move right as far as the
  // longer label needs; the Cancel button keeps its distance from them.
  constexpr int gap = 2, button_gap = 8;
  Fl_Widget* paper_label = item(id_paper_label);
  Fl_Widget* image_label = item(id_image_label);
  Fl_Widget* images = item(id_images);
  const int needed =
      std::max(text_width(paper_label->label()), text_width(image_label->label())) + label_inset(paper_label) + gap;
  // With labels at 10, 60 pixels needed and counts at 50, the counts move 20 to the right. They
  // never move left when the labels are short.
  const int shift = std::max(0, paper_label->x() + needed - images->x());
  offset_window(id_papers, shift, 0);
  offset_window(id_images, shift, 0);
  // Has to follow the shift, as the labels are stretched to the counts' new position.
  paper_label->size(item(id_papers)->x() - paper_label->x(), paper_label->h());
  image_label->size(images->x() - image_label->x(), image_label->h());
  // Positive when the counts come within 8 pixels of the button. If they end at 140 and the button
  // starts at 145, window and button both gain 3, which keeps the right margin.
  const int crowded = images->x() + images->w() + button_gap - item(id_cancel)->x();
  if (crowded > 0) {
    widen_window(crowded);
    offset_window(id_cancel, crowded, 0);
  }
}

void dlg_indicator::paper_handed_over() {
  static_cast<Fl_Output*>(item(id_papers))->value(std::to_string(++paper_count).c_str());
  // Draws the new count at once instead of waiting for the event loop's next turn.
  hwnd->flush();
}

void dlg_indicator::image_received() {
  static_cast<Fl_Output*>(item(id_images))->value(std::to_string(++image_count).c_str());
  hwnd->flush();
}

void dlg_indicator::scan_finished(const std::string& text, bool failed) {
  finished = true;
  error_flag = failed;
  // A failure starts no timer, so its message stays until the user closes the window.
  if (failed) {
    end_->text = text;
  } else {
    end_->text = tr("总计扫描图片") + ": " + std::to_string(image_count);
    Fl::add_timeout(close_delay_seconds, &dlg_indicator::on_timer, this);
    timer_running_ = true;
  }
  end_->text = cut_characters(end_->text, end_text_limit);
  end_->error = failed;
  set_item_text(id_cancel, tr("关闭"));
  for (int id : {id_paper_label, id_image_label, id_papers, id_images}) item(id)->hide();
  end_->show();
  set_caption(tr("扫描结束"));
  hwnd->redraw();
  hwnd->flush();
}

std::string dlg_indicator::end_text() const { return end_->text; }

void dlg_indicator::press_button() {
  if (finished) {
    // Stops the timer so that closing is not reported a second time.
    Fl::remove_timeout(&dlg_indicator::on_timer, this);
    timer_running_ = false;
  }
  report(finished ? SCANNER_EVENT_UI_CLOSE_INDICATOR : SCANNER_EVENT_UI_CANCEL_SCAN);
}

void dlg_indicator::on_button(Fl_Widget*, void* self) { static_cast<dlg_indicator*>(self)->press_button(); }

void dlg_indicator::on_timer(void* self) {
  auto* dialog = static_cast<dlg_indicator*>(self);
  dialog->timer_running_ = false;
  dialog->report(SCANNER_EVENT_UI_CLOSE_INDICATOR);
}
