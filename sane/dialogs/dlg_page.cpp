// The generated settings page.
#include "dlg_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Slider.H>
#include <FL/Fl_Spinner.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialog_texts.h"
#include "lang.h"
#include "dlg_area.h"
#include "dlg_gamma.h"
#include "dlg_message.h"
#include "sane_config_schm.h"
#include "slider_geometry.h"
#include "ui_thread.h"

namespace {

// Turns SANE option descriptors into rows of FLTK controls and carries values between them and the
// device. add_option builds a row and update_option refreshes it; a user's change enters at
// value_changed, which reads the control, sets the option, records it in the scheme and writes the
// resulting value back to the row. These paths share the flag ready: while it is false,
// value_changed ignores callbacks. The paper, resolution and corner options that add_option notes
// by number later feed run_area.
constexpr int row_height = 22;

// read_value parses this text back for number lists, so it must stay readable to atof and atoi.
std::string format_number(bool fixed, double v) {
  char text[48];
  if (fixed) {
    snprintf(text, sizeof(text), "%.2f", v);
  } else {
    snprintf(text, sizeof(text), "%d", static_cast<int>(v));
  }
  return text;
}

// A UTF-8 text cut to at most limit bytes, never inside a character.
std::string cut_bytes(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // Bytes of the form 10xxxxxx continue a character. For two three-byte characters and a limit of
  // 4, end steps from 4 back to 3, where the second character starts, and only the first is kept.
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Fl_Choice::add reads a slash as a submenu and reuses an entry with the same label. Adding a
// placeholder and then replacing its text avoids both, which keeps menu positions in step with the
// option's own list.
void add_raw(Fl_Choice* list, const std::string& text) { list->replace(list->add("-", 0, nullptr), text.c_str()); }

int list_width(const std::string& title, const std::vector<std::string>& items) {
  int w = text_width(title);
  for (const std::string& item : items) w = std::max(w, text_width(item));
  return w + 20 + 20;  // the list's arrow
}

// Calls into the SANE library run as calls out of this library.
template <class F>
auto sane_call(F f) -> decltype(f()) {
  // The result is filled through a reference and read straight afterwards, so this relies on
  // call_out returning only once f has run. f must return a value, even where the caller ignores
  // it.
  ui_thread* ui = ui_thread::get();
  decltype(f()) result{};
  if (ui) {
    ui->call_out([&] { result = f(); });
  } else {
    result = f();
  }
  return result;
}

}  // namespace

dlg_page::dlg_page(settings_host& host, int x, int y, int w, int h, const std::string& page_title,
                   const sane_api_table& api, SANE_Handle handle)
    : title(page_title), host_(host), api_(api), handle_(handle) {
  group = new Fl_Scroll(x, y, w, h);
  group->copy_label(title.c_str());
  // Closed at once so that widgets created later do not become children of this page by accident;
  // add_option reopens the group for its own controls.
  group->end();
  // The bar shows when the rows are taller than the page; the wheel scrolls.
  group->type(Fl_Scroll::VERTICAL);
}

SANE_Status dlg_page::get_value(int n, void* buffer) {
  return sane_call([&] {
    SANE_Int info = 0;
    return api_.control_option_ex(handle_, static_cast<uintptr_t>(n), SANE_ACTION_GET_VALUE, buffer, &info);
  });
}

// The pointer leads into rows_, so a later add_option may leave it dangling.
dlg_page::option_row* dlg_page::row_of(int option) {
  for (option_row& row : rows_)
    if (row.option == option) return &row;
  return nullptr;
}

// Returns false when the option gets no row: the four corner options, which are only noted by
// number for run_area, and types that carry no value to show here. value must point to the current
// value in the form of its type, one SANE_Word or a zero-ended string.
bool dlg_page::add_option(int n, const SANE_Option_Descriptor* d, const void* value) {
  const std::string name = d->name ? d->name : "";
  if (name == "tl-x") tl_x_option = n;
  if (name == "tl-y") tl_y_option = n;
  if (name == "br-x") br_x_option = n;
  if (name == "br-y") br_y_option = n;
  if (name == "tl-x" || name == "tl-y" || name == "br-x" || name == "br-y") return false;
  if (d->type != SANE_TYPE_BOOL && d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED &&
      d->type != SANE_TYPE_STRING)
    return false;

  const std::string label = d->title ? d->title : "";
  const int cx = text_width(label), cy = row_height;
  // FLTK positions count from the window and not from the parent group, hence the group's own x
  // and y.
  const int x0 = group->x() + left_margin, y = group->y() + next_y;
  option_row row;
  row.option = n;
  row.type = d->type;
  row.size = d->size;
  const bool fixed = d->type == SANE_TYPE_FIXED;
  group->begin();
  int w = 0;
  if (d->type == SANE_TYPE_BOOL) {
    auto* check = new Fl_Check_Button(x0, y, cx + 38, cy);
    check->copy_label(label.c_str());
    check->value(*static_cast<const SANE_Word*>(value) == 1);
    row.main = check;
    row.controls.push_back(check);
    w = cx + 38;
  } else {
    auto* title_label = new Fl_Box(x0, y, cx, cy);
    title_label->copy_label(label.c_str());
    title_label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    row.controls.push_back(title_label);
    int x = x0 + cx + 20;
    const bool list = (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST) ||
                      ((d->type == SANE_TYPE_INT || fixed) && d->constraint_type == SANE_CONSTRAINT_WORD_LIST);
    if (list) {
      std::vector<std::string> items;
      if (d->type == SANE_TYPE_STRING) {
        for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) items.emplace_back(*s);
      } else {
        // words[0] is the count and the entries start at index 1. row.words keeps the raw values
        // in menu order, so that write_control can match them exactly instead of by rounded text.
        const SANE_Word* words = d->constraint.word_list;
        for (SANE_Word i = 1; i <= words[0]; ++i) {
          row.words.push_back(words[i]);
          items.push_back(format_number(fixed, fixed ? SANE_UNFIX(words[i]) : words[i]));
        }
      }
      const int lw = list_width(label, items);
      auto* choice = new Fl_Choice(x, y, lw, cy);
      for (const std::string& item : items) add_raw(choice, item);
      row.main = choice;
      row.controls.push_back(choice);
      x += lw;
    } else if (d->type == SANE_TYPE_STRING) {
      auto* edit = new Fl_Input(x, y, 200, cy);
      // The callback waits for Enter or for leaving the field, so a half-typed text is not sent to
      // the device.
      edit->when(FL_WHEN_RELEASE | FL_WHEN_ENTER_KEY);
      row.main = edit;
      row.controls.push_back(edit);
      x += 200;
    } else {
      // These limits serve an option without a range, which gets a spinner but no slider.
      double minimum = 0, maximum = fixed ? 100 : 10000, step = fixed ? 0.01 : 1;
      const bool range = d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range;
      if (range) {
        const SANE_Range* r = d->constraint.range;
        minimum = fixed ? SANE_UNFIX(r->min) : r->min;
        maximum = fixed ? SANE_UNFIX(r->max) : r->max;
        step = fixed ? SANE_UNFIX(r->quant) : r->quant;
        const std::string low = format_number(fixed, minimum), high = format_number(fixed, maximum);
        // The order of creation matters: in a range row the title is controls[0], the minimum
        // label 1, the slider 2 and the maximum label 3. update_option relies on these positions.
        auto* min_label = new Fl_Box(x, y, text_width(low) + 4, cy);
        min_label->copy_label(low.c_str());
        row.controls.push_back(min_label);
        const slider_geometry g = slider_for(minimum, maximum, step, fixed);
        auto* slider = new Fl_Slider(x + min_label->w(), y + 2, g.width, cy - 4);
        slider->type(g.ticks ? FL_HOR_NICE_SLIDER : FL_HOR_SLIDER);
        // For fixed values the slider counts in hundredths: a range of 0 to 2.5 becomes 0 to 250
        // in steps of 1. read_value and write_control apply the same factor of 100.
        slider->bounds(fixed ? minimum * 100 : minimum, fixed ? maximum * 100 : maximum);
        // SANE allows a quant of 0 for no fixed step; the lower bound of 1 keeps an integer slider
        // on whole numbers.
        slider->step(fixed ? 1 : std::max(1.0, step));
        // Applied once the drag ends, not for every position on the way.
        slider->when(FL_WHEN_RELEASE);
        row.slider = slider;
        row.controls.push_back(slider);
        auto* max_label = new Fl_Box(slider->x() + g.width, y, text_width(high) + 4, cy);
        max_label->copy_label(high.c_str());
        row.controls.push_back(max_label);
        x = max_label->x() + max_label->w() + 20;
      }
      auto* spin = new Fl_Spinner(x, y, 58, cy);
      spin->type(fixed ? FL_FLOAT_INPUT : FL_INT_INPUT);
      spin->range(minimum, maximum);
      spin->step(fixed ? 0.01 : 1);
      spin->when(FL_WHEN_RELEASE | FL_WHEN_ENTER_KEY);
      row.main = spin;
      row.controls.push_back(spin);
      x += 58;
    }
    w = x - group->x() + 20;
  }
  for (Fl_Widget* c : row.controls) {
    c->labelsize(FL_NORMAL_SIZE);
    c->callback(&dlg_page::on_control, this);
    if (d->desc && *d->desc) c->copy_tooltip(d->desc);
  }
  if (name == "is-custom-area" || name == "is-custom-gamma") {
    const bool area = name == "is-custom-area";
    auto* button = new Fl_Button(x0 + w + 20, y - 1, area ? 69 : 78, cy + 3);
    button->copy_label(tr(area ? "设置区域" : "设置色调曲线").c_str());
    button->labelsize(FL_NORMAL_SIZE);
    button->callback(&dlg_page::on_control, this);
    row.tool_button = button;
    row.controls.push_back(button);
    // The button's width plus 20 on either side: 69 + 40 = 109 or 78 + 40 = 118.
    w += area ? 109 : 118;
    (area ? area_option : gamma_option) = n;
  }
  group->end();
  if (name == "paper") {
    paper_value = static_cast<const char*>(value);
    paper_option = n;
  }
  if (name == "resolution") {
    const SANE_Word v = *static_cast<const SANE_Word*>(value);
    resolution_value = fixed ? static_cast<float>(SANE_UNFIX(v)) : static_cast<float>(v);
    resolution_option = n;
  }
  rows_.push_back(row);
  option_row& added = rows_.back();
  // With ready off, a callback during the first write is not taken for a user's change. The
  // earlier state is restored rather than set to true, so adding rows does not by itself make the
  // page live.
  const bool saved = ready;
  ready = false;
  for (Fl_Widget* c : added.controls) write_control(added, c, value);
  ready = saved;
  // This has to follow the writes: write_control may activate the tool button while the main
  // control still counts as active, and an inactive option must end with its whole row off.
  if (d->cap & SANE_CAP_INACTIVE)
    for (Fl_Widget* c : added.controls) c->deactivate();
  content_width = std::max(content_width, w + left_margin + 10);
  // Each row takes 22 + 15 = 37, so with the default start the rows lie at 15, 52, 89 and so on.
  next_y += cy + 15;
  content_height = next_y;
  return true;
}

// Call this once, after the last add_option. The titles stay where they are and only the controls
// after them move, so a second call would shift those again. With titles ending at 80 and 120, the
// first row's controls move right by 40. Check boxes and rows with a tool button keep their place.
void dlg_page::align_rows() {
  int column = 0;
  for (const option_row& row : rows_)
    if (row.controls.size() > 1 && !row.tool_button)
      column = std::max(column, row.controls[0]->x() + row.controls[0]->w());
  for (option_row& row : rows_) {
    if (row.controls.size() < 2 || row.tool_button) continue;
    const int dx = column - (row.controls[0]->x() + row.controls[0]->w());
    for (size_t i = 1; i < row.controls.size(); ++i) {
      Fl_Widget* c = row.controls[i];
      c->position(c->x() + dx, c->y());
      content_width = std::max(content_width, c->x() + c->w() - group->x() + 20);
    }
  }
}

// Gives the control's value in SANE's binary form. An empty buffer means there is nothing to send,
// as for a label, a tool button or a list without a selection.
std::vector<char> dlg_page::read_value(const option_row& row, Fl_Widget* control) const {
  std::vector<char> buffer;
  const bool fixed = row.type == SANE_TYPE_FIXED;
  auto word = [&](SANE_Word v) {
    buffer.resize(sizeof(SANE_Word));
    memcpy(buffer.data(), &v, sizeof(v));
  };
  auto number = [&](const std::string& text) {
    // SANE fixed numbers carry 16 fraction bits, so "2.5" becomes 163840; the cast drops what is
    // left below one unit.
    word(fixed ? static_cast<SANE_Word>(atof(text.c_str()) * 65536) : static_cast<SANE_Word>(atoi(text.c_str())));
  };
  if (control == row.tool_button) return buffer;
  if (auto* check = dynamic_cast<Fl_Check_Button*>(control)) {
    if (row.type == SANE_TYPE_BOOL) word(check->value() ? 1 : 0);
  } else if (auto* slider = dynamic_cast<Fl_Slider*>(control)) {
    word(fixed ? static_cast<SANE_Word>(slider->value() / 100 * 65536) : static_cast<SANE_Word>(slider->value()));
  } else if (auto* spin = dynamic_cast<Fl_Spinner*>(control)) {
    word(fixed ? static_cast<SANE_Word>(spin->value() * 65536) : static_cast<SANE_Word>(spin->value()));
  } else if (auto* choice = dynamic_cast<Fl_Choice*>(control)) {
    const char* text = choice->text();
    if (!text) return buffer;
    if (row.type == SANE_TYPE_STRING) {
      const std::string cut = cut_bytes(text, static_cast<size_t>(row.size));
      // At most row.size bytes are copied in, so at least two zero bytes end the text.
      buffer.assign(static_cast<size_t>(row.size) + 2, '\0');
      memcpy(buffer.data(), cut.data(), cut.size());
    } else {
      number(text);
    }
  } else if (auto* edit = dynamic_cast<Fl_Input*>(control)) {
    const std::string cut = cut_bytes(edit->value(), static_cast<size_t>(row.size));
    buffer.assign(static_cast<size_t>(row.size) + 2, '\0');
    memcpy(buffer.data(), cut.data(), cut.size());
  }
  return buffer;
}

// value_changed compares two of these texts to learn whether the device altered a value. Six
// decimals are enough for fixed numbers, since their smallest step, 1/65536, still shows as
// 0.000015.
std::string dlg_page::value_text(const option_row& row, const void* value) const {
  char text[64];
  switch (row.type) {
    case SANE_TYPE_BOOL:
      return *static_cast<const SANE_Word*>(value) ? "true" : "false";
    case SANE_TYPE_INT:
      snprintf(text, sizeof(text), "%d", *static_cast<const SANE_Word*>(value));
      return text;
    case SANE_TYPE_FIXED:
      snprintf(text, sizeof(text), "%f", SANE_UNFIX(*static_cast<const SANE_Word*>(value)));
      return text;
    case SANE_TYPE_STRING:
      return static_cast<const char*>(value);
    default:
      return "unknown";
  }
}

void dlg_page::value_changed(Fl_Widget* control) {
  if (!ready) return;
  option_row* row = nullptr;
  for (option_row& r : rows_)
    if (std::find(r.controls.begin(), r.controls.end(), control) != r.controls.end()) row = &r;
  if (!row) return;
  if (control == row->tool_button) {
    if (row->option == area_option) run_area();
    if (row->option == gamma_option) run_tone_curve();
    return;
  }
  std::vector<char> buffer = read_value(*row, control);
  if (buffer.empty()) return;
  const int n = row->option;
  // Taken before the call because the device may write the value it really applied into the same
  // buffer.
  const std::string requested = value_text(*row, buffer.data());
  SANE_Int info = 0;
  const SANE_Status status = sane_call([&] {
    return api_.control_option_ex(handle_, static_cast<uintptr_t>(n), SANE_ACTION_SET_VALUE, buffer.data(), &info);
  });
  // Off until the row is in step again: the message boxes below wait for the user, and a callback
  // from a control in that time must not start a second change.
  ready = false;
  if (const auto scheme = host_.recording_scheme(true)) {
    if (row->type == SANE_TYPE_STRING) {
      const char* text = buffer.data();
      // An empty text is not recorded. Others are stored as to_default_language returns them, with
      // a length that leaves out the ending zero.
      if (*text) {
        const char* stored = to_default_language(text, nullptr);
        scheme->config_changed(n, stored, strlen(stored), false);
      }
    } else {
      scheme->config_changed(n, buffer.data(), 4, false);
    }
  }
  if (status == SANE_STATUS_INVAL) {
    // The descriptor is fetched afresh only for its title; if there is none, the message shows
    // empty quotes.
    const SANE_Option_Descriptor* d = sane_call([&] { return api_.get_option_descriptor_ex(handle_, n); });
    const std::string title_text = d && d->title ? d->title : "";
    message_box_modal(&host_.window(),
                      tr("此设备不支持将") + " \"" + title_text + "\" " + tr("设置为") + ": " + requested,
                      tr("参数错误"), message_icon_error);
    // After a refusal only the control the user touched is written; the others in the row keep
    // what they show.
    sync_controls(*row, control, buffer.data(), true, false);
  } else {
    const std::string applied = value_text(*row, buffer.data());
    if (applied != requested) {
      message_box_modal(&host_.window(),
                        tr("原参数") + " \"" + requested + "\" " + tr("不精确或设备不支持，已调整为") + applied,
                        tr("参数调整"), message_icon_information);
    }
    // When the device took the value without remark, the touched control already shows it and is
    // skipped. Its partners still follow: a slider released at 150 puts 1.50 into the spinner of a
    // fixed option.
    sync_controls(*row, control, buffer.data(), false, info == 0 && status == SANE_STATUS_GOOD);
  }
  ready = true;
  // run_area works from these cached values, so they must follow each change of the resolution or
  // the paper.
  if (n == resolution_option) {
    const SANE_Word v = *reinterpret_cast<const SANE_Word*>(buffer.data());
    resolution_value = row->type == SANE_TYPE_FIXED ? static_cast<float>(SANE_UNFIX(v)) : static_cast<float>(v);
  }
  if (n == paper_option) paper_value = buffer.data();
  // A nonzero info says the value was adjusted or other options changed with it, so the host is
  // asked to reload. A plain INVAL was dealt with above and needs none.
  if (info != 0 || (status != SANE_STATUS_GOOD && status != SANE_STATUS_INVAL)) host_.reload_later(n);
}

void dlg_page::write_control(option_row& row, Fl_Widget* control, const void* value) {
  const bool fixed = row.type == SANE_TYPE_FIXED;
  // For a string option value points to text, so it must not be read as a word.
  const SANE_Word word = row.type == SANE_TYPE_STRING ? 0 : *static_cast<const SANE_Word*>(value);
  const double number = fixed ? SANE_UNFIX(word) : word;
  if (control == row.tool_button) {
    // The tool button is usable only while its own check box is both ticked and active.
    if (word == 1 && row.main->active()) {
      control->activate();
    } else {
      control->deactivate();
    }
  } else if (auto* check = dynamic_cast<Fl_Check_Button*>(control)) {
    if (row.type == SANE_TYPE_BOOL) check->value(word == 1);
  } else if (auto* slider = dynamic_cast<Fl_Slider*>(control)) {
    // Adding 0.5 rounds to the nearest hundredth. 0.29 is stored as 19005, which is about 28.9993
    // hundredths; a bare cast would show 28 instead of 29.
    slider->value(fixed ? static_cast<int>(number * 100 + 0.5) : word);
  } else if (auto* spin = dynamic_cast<Fl_Spinner*>(control)) {
    spin->value(number);
  } else if (auto* choice = dynamic_cast<Fl_Choice*>(control)) {
    const std::string text = row.type == SANE_TYPE_STRING ? static_cast<const char*>(value) : format_number(fixed, number);
    int found = -1;
    // Number lists are matched by raw value, where the last of several equal entries wins; texts
    // are matched without regard to case, and the first one wins.
    if (!row.words.empty()) {
      for (size_t i = 0; i < row.words.size(); ++i)
        if (row.words[i] == word) found = static_cast<int>(i);
    } else {
      // FLTK counts the menu's end marker in size(), hence the - 1. An empty menu gives 0 and the
      // loop does not run.
      for (int i = 0; i < choice->size() - 1; ++i) {
        const char* item = choice->text(i);
        if (item && strcasecmp(item, text.c_str()) == 0) {
          found = i;
          break;
        }
      }
    }
    if (found >= 0) {
      choice->value(found);
    } else {
      // With no match the list shows no selection, and read_value then finds nothing to send.
      choice->value(-1);
    }
  } else if (auto* edit = dynamic_cast<Fl_Input*>(control)) {
    edit->value(row.type == SANE_TYPE_STRING ? static_cast<const char*>(value) : format_number(fixed, number).c_str());
  }
  control->redraw();
}

// single writes the touched control alone; otherwise the whole row is written, less the touched
// control when skip_self is set. ready goes back to its earlier state because value_changed calls
// this with it already off.
void dlg_page::sync_controls(option_row& row, Fl_Widget* changed, const void* value, bool single, bool skip_self) {
  const bool saved = ready;
  ready = false;
  if (single) {
    write_control(row, changed, value);
  } else {
    for (Fl_Widget* c : row.controls)
      if (!(skip_self && c == changed)) write_control(row, c, value);
  }
  ready = saved;
}

bool dlg_page::update_option(int n, const SANE_Option_Descriptor* d, const void* value) {
  option_row* row = row_of(n);
  if (!row) return false;
  ready = false;
  const bool fixed = row->type == SANE_TYPE_FIXED;
  if (auto* choice = dynamic_cast<Fl_Choice*>(row->main)) {
    // The entries and row.words are emptied and refilled together, since write_control uses an
    // index into words as the menu position.
    choice->clear();
    row->words.clear();
    if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
      for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s) add_raw(choice, *s);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
      const SANE_Word* words = d->constraint.word_list;
      for (SANE_Word i = 1; i <= words[0]; ++i) {
        row->words.push_back(words[i]);
        add_raw(choice, format_number(fixed, fixed ? SANE_UNFIX(words[i]) : words[i]));
      }
    }
  }
  if (auto* slider = dynamic_cast<Fl_Slider*>(row->slider)) {
    if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
      const SANE_Range* r = d->constraint.range;
      const double low = fixed ? SANE_UNFIX(r->min) : r->min, high = fixed ? SANE_UNFIX(r->max) : r->max;
      slider->bounds(fixed ? low * 100 : low, fixed ? high * 100 : high);
      // These are the two labels beside the slider. Their text changes, but the boxes keep the
      // width they were created with.
      row->controls[1]->copy_label(format_number(fixed, low).c_str());
      row->controls[3]->copy_label(format_number(fixed, high).c_str());
    }
  }
  const bool active = !(d->cap & SANE_CAP_INACTIVE);
  for (Fl_Widget* c : row->controls) {
    if (active) {
      c->activate();
    } else {
      c->deactivate();
    }
  }
  // The writes come after the activation loop because write_control looks at main->active() to
  // decide on the tool button. The other way round, the loop would switch the button on even with
  // its check box unticked.
  for (Fl_Widget* c : row->controls) write_control(*row, c, value);
  if (n == resolution_option) {
    const SANE_Word v = *static_cast<const SANE_Word*>(value);
    resolution_value = fixed ? static_cast<float>(SANE_UNFIX(v)) : static_cast<float>(v);
  }
  if (n == paper_option) paper_value = static_cast<const char*>(value);
  // Unlike add_option, this turns ready on whatever it was before, so a refresh leaves the page
  // reacting to changes.
  ready = true;
  return true;
}

void dlg_page::run_area() {
  // The paper's size comes back in the length: height << 16 | width, in mm.
  std::string name = paper_value;
  unsigned size = sizeof(uint32_t);
  sane_call([&] { return api_.io_control(handle_, IO_CTRL_CODE_GET_PAPER_SIZE, &name[0], &size); });
  // For 210 by 297 mm the packed number is 297 * 65536 + 210 = 19464402. If the call leaves size
  // at its initial 4, the width is 4 and the height 0, which leads to the A4 fallback.
  float width = static_cast<float>(size & 0xFFFF), height = static_cast<float>(size >> 16);
  // A paper the driver cannot size is drawn as A4 rather than divided by zero.
  if (width <= 0 || height <= 0) {
    width = 210;
    height = 297;
  }
  dlg_area area(host_.window().handle());
  area.set_paper(paper_value, width, height, resolution_value);
  SANE_Word corners[4] = {};
  const int options[4] = {tl_x_option, tl_y_option, br_x_option, br_y_option};
  // An option number of -1 means the device offered no such corner; its value stays 0 here and it
  // is passed over again when the result is written.
  for (int i = 0; i < 4; ++i)
    if (options[i] > 0) get_value(options[i], &corners[i]);
  // SANE gives two corners while the dialog takes an origin and an extent, hence the differences.
  area.set_area(static_cast<float>(SANE_UNFIX(corners[0])), static_cast<float>(SANE_UNFIX(corners[1])),
                static_cast<float>(SANE_UNFIX(corners[2] - corners[0])),
                static_cast<float>(SANE_UNFIX(corners[3] - corners[1])));
  if (area.run_modal(host_.window().handle()) != 1) return;
  const area_model& m = area.model;
  // The dialog may end in another unit, so lengths are converted to millimetres before scaling to
  // SANE fixed numbers: 210 mm becomes 13762560.
  auto mm = [&](float v) { return static_cast<SANE_Word>(m.convert(v, m.unit, area_model::unit_mm) * 65536); };
  SANE_Word values[4] = {mm(m.area_left), mm(m.area_top), mm(m.area_left + m.area_width),
                         mm(m.area_top + m.area_height)};
  const auto scheme = host_.recording_scheme(true);
  for (int i = 0; i < 4; ++i) {
    if (options[i] <= 0) continue;
    sane_call([&] {
      SANE_Int info = 0;
      return api_.control_option_ex(handle_, static_cast<uintptr_t>(options[i]), SANE_ACTION_SET_VALUE, &values[i],
                                    &info);
    });
    // Recorded after the set call, so a value the device adjusted in place is what the scheme
    // keeps.
    if (scheme) scheme->config_changed(options[i], &values[i], 4, false);
  }
}

// One buffer of tone_record::size bytes serves the whole round trip: filled by the device, loaded
// into the dialog, overwritten with the edited curve and sent back. Leaving the dialog with a
// result other than 1 changes neither device nor scheme.
void dlg_page::run_tone_curve() {
  std::vector<uint8_t> table(tone_record::size);
  unsigned length = static_cast<unsigned>(table.size());
  sane_call([&] { return api_.io_control(handle_, IO_CTRL_CODE_GET_CUSTOM_GAMMA, table.data(), &length); });
  dlg_gamma gamma(host_.window().handle());
  gamma.load_record(table.data());
  if (gamma.run_modal(host_.window().handle()) != 1) return;
  gamma.store_record(table.data());
  // The first call received length by pointer and may have changed it, so the full size is set
  // again.
  length = static_cast<unsigned>(table.size());
  sane_call([&] { return api_.io_control(handle_, IO_CTRL_CODE_SET_CUSTOM_GAMMA, table.data(), &length); });
  if (const auto scheme = host_.recording_scheme(true)) {
    // The curve is filed under the number of its check box option; the last argument is true here
    // and false for the check box's own value, which tells the two apart.
    scheme->config_changed(gamma_option, table.data(), table.size(), true);
  }
}

void dlg_page::on_control(Fl_Widget* control, void* self) { static_cast<dlg_page*>(self)->value_changed(control); }
