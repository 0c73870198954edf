// The fallback settings window.
#include "dlg_setting.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>

#include <algorithm>
#include <cstring>

#include "dialog_texts.h"
#include "dlg_cfg_mgr.h"
#include "dlg_input.h"
#include "dlg_message.h"
#include "dlg_save_scheme.h"
#include "lang.h"
#include "sane_config_schm.h"
#include "scanner_cfg.h"
#include "ui_thread.h"
#include "window_log.h"

namespace {

// Height of the tab bar in pixels. Pages start this far down, and it is added to the content
// height when the window is sized.
constexpr int tab_height = 25;
constexpr int desktop_bottom_room = 100;

std::string shown_from_default(const std::string& text) {
  // A null result from the conversion means the text is used as it stands, so callers get a string
  // in either case.
  const char* shown = from_default_language(text.c_str(), nullptr);
  return shown ? shown : text;
}

}  // namespace

using scheme_ref = ref_holder<gb::sane_config_schm>;

// The row is created complete, but with everything except OK hidden. build_pages then shows what
// applies: Help and Restore if the device has such options, Scan if with_scan is set, and the
// scheme buttons once the pages are laid out. It queries the device, so handle must already be
// usable here.
dlg_setting::dlg_setting(host_window_handle owner, const sane_api_table& api, SANE_Handle handle, bool with_scan,
                         const std::string& device_name)
    : dlg_base(owner, 103, 263, 28, device_name + " " + tr("设置")),
      api_(api),
      handle_(handle),
      with_scan_(with_scan) {
  const struct {
    int id, x, w;
    const char* text;
  } buttons[] = {{id_ok, 223, 33, "确定"},      {id_scan, 7, 39, "扫描"},    {id_restore, 121, 45, "恢复默认值"},
                 {id_help, 167, 45, "帮助"},     {id_manager, 57, 38, "配置管理"}, {id_menu, 94, 8, ">"}};
  for (const auto& b : buttons) {
    Fl_Button* button = add<Fl_Button>(b.id, b.x, 7, b.w, 14, b.text);
    button->callback(&dlg_setting::on_button, this);
    if (b.id != id_ok) button->hide();
  }
  build_pages();
}

dlg_setting::~dlg_setting() {
  // The pages were given this window as their host, so they go first, while its members still
  // exist. The store is a plain pointer used here for the last time, so it must outlive the
  // window.
  pages_.clear();
  working_scheme_.reset();
  if (store_) store_->save(cfg_path_.c_str());
}

// Runs the device call through the UI thread's call_out, or directly when there is no ui_thread.
// The lambda refers to locals and status is read right afterwards, so this depends on call_out
// having finished the call when it returns.
SANE_Status dlg_setting::control(int n, SANE_Action action, void* value, SANE_Int* info) {
  SANE_Status status = SANE_STATUS_INVAL;
  ui_thread* ui = ui_thread::get();
  auto call = [&] { status = api_.control_option_ex(handle_, static_cast<uintptr_t>(n), action, value, info); };
  if (ui) {
    ui->call_out(call);
  } else {
    call();
  }
  return status;
}

// Collects the descriptors first, then makes one page per group and fills it with the options that
// follow, and finally sizes the window around the largest page and places the button row under it.
void dlg_setting::build_pages() {
  const int client_w = hwnd->w(), client_h = hwnd->h();
  std::vector<const SANE_Option_Descriptor*> descriptors;
  ui_thread* ui = ui_thread::get();
  auto read = [&] {
    // Option 0 in SANE holds the number of options, so real ones start at 1. A null descriptor
    // marks the end. descriptors[0] is therefore option 1, which the + 1 in the loop below
    // restores.
    for (int n = 1;; ++n) {
      const SANE_Option_Descriptor* d = api_.get_option_descriptor_ex(handle_, static_cast<uintptr_t>(n));
      if (!d) break;
      descriptors.push_back(d);
    }
  };
  if (ui) {
    ui->call_out(read);
  } else {
    read();
  }
  hwnd->begin();
  dlg_page* page = nullptr;
  int width = 0, height = 0;
  // Completes the page being filled and keeps the largest content size so far. It runs when the
  // next group begins and once more after the loop, since no group follows the last page; before
  // the first group it does nothing.
  auto finish = [&] {
    if (!page) return;
    page->ready = true;
    page->align_rows();
    width = std::max(width, page->content_width);
    height = std::max(height, page->content_height);
  };
  for (size_t i = 0; i < descriptors.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const SANE_Option_Descriptor* d = descriptors[i];
    const std::string name = d->name ? d->name : "";
    if (d->type == SANE_TYPE_GROUP) {
      finish();
      if (!tabs_) {
        tabs_ = new Fl_Tabs(0, 0, client_w, client_h);
        tabs_->end();
      }
      // FLTK adds new widgets to the group that is currently open, so the page must be built
      // between begin and end to become a tab.
      tabs_->begin();
      pages_.push_back(std::make_unique<dlg_page>(*this, 0, tab_height, client_w, client_h, d->title ? d->title : "",
                                                  api_, handle_));
      tabs_->end();
      page = pages_.back().get();
      continue;
    }
    if (page) {
      // The buffer is zeroed and 4 bytes longer than the option, so a string that fills its whole
      // size still ends in a null. A size of 32 gives 36 bytes; a negative size counts as 0 and
      // gives 4. Buttons carry no value, so they are not read.
      std::vector<char> value(static_cast<size_t>(std::max<SANE_Int>(d->size, 0)) + 4, '\0');
      SANE_Int info = 0;
      if (d->type != SANE_TYPE_BUTTON) control(n, SANE_ACTION_GET_VALUE, value.data(), &info);
      page->add_option(n, d, value.data());
    } else if (d->type == SANE_TYPE_BUTTON && name == "help") {
      item(id_help)->show();
      help_option = n;
    } else if (d->type == SANE_TYPE_BUTTON && name == "restore") {
      item(id_restore)->show();
      restore_option = n;
    }
  }
  finish();
  hwnd->end();

  if (tabs_ || width || height) {
    int w = std::max(width, client_w);
    int h = height + tab_height;
    int sx, sy, sw, sh;
    Fl::screen_work_area(sx, sy, sw, sh, 0);
    // Never taller than the desktop: the bottom stays 100 pixels above its edge.
    const int most = sh - desktop_bottom_room - client_h;
    // With a work area 1080 high and a button row of 40, most is 940, so pages needing 1225 are
    // cut to 940 and scroll. On a very small desktop the floor of tab_height + 40 keeps some of
    // the page visible.
    if (h > most) h = std::max(most, tab_height + 40);
    // A page taller than that scrolls: its bar takes room beside the rows.
    if (height + tab_height > h) w = std::max(width + Fl::scrollbar_size(), client_w);
    hwnd->size(w, client_h + h);
    if (tabs_) tabs_->resize(0, 0, w, h);
    for (auto& p : pages_) p->group->resize(0, tab_height, w, h - tab_height);
    for (int id : {id_scan, id_manager, id_menu, id_help, id_restore, id_ok}) {
      // Scan stays at the left edge; the other buttons move right by whatever the window gained in
      // width. All move down by h, below the pages.
      const int dx = id == id_scan ? 0 : w - client_w;
      offset_window(id, dx, h);
    }
    item(id_manager)->show();
    item(id_menu)->show();
    // The pages take what a taller window gives; the buttons stay below them.
    if (tabs_) {
      // The tab bar keeps its height; the pages (one box) take the change.
      if (!pages_.empty()) tabs_->resizable(pages_.front()->group);
      hwnd->resizable(tabs_);
      // A later resize starts from this layout, not from the one first built.
      tabs_->init_sizes();
      hwnd->init_sizes();
      // Minimum and maximum width are equal, so only the height can be changed, from 40 pixels of
      // page up to the full content.
      hwnd->size_range(w, client_h + tab_height + 40, w, client_h + height + tab_height);
    }
  }
  if (with_scan_) item(id_scan)->show();
  // The buttons were created with the default language's texts, so they need replacing and
  // refitting only for another language.
  if (!default_language()) {
    const struct {
      int id;
      const char* text;
    } texts[] = {{id_manager, "配置管理"}, {id_scan, "扫描"}, {id_restore, "恢复默认值"}, {id_help, "帮助"},
                 {id_ok, "确定"}};
    for (const auto& t : texts) set_item_text(t.id, tr(t.text));
    // The manager button sits directly left of the menu button. Moving it left by its own growth
    // keeps its right edge there instead of covering the menu button.
    const int change = fit_item_width(id_manager);
    offset_window(id_manager, -change, 0);
    // The other buttons keep their template width: widen those whose text does not fit.
    for (int id : {id_scan, id_restore, id_help, id_ok}) {
      const int grow = grown_width(id) ? grown_width(id) + 8 : 0;
      if (grow) {
        widen_item(id, grow);
        // These buttons grow to the left, so their right edges stay in place. Scan is the leftmost
        // and grows to the right.
        if (id != id_scan) offset_window(id, -grow, 0);
      }
    }
  }
  if (!pages_.empty()) show_page(0);
}

void dlg_setting::show_page(size_t index) {
  if (index < pages_.size() && tabs_) tabs_->value(pages_[index]->group);
}

// Connects the window to the scheme store; without a store nothing is recorded and end_settings
// does nothing. A set flag means the device holds values left unsaved earlier, so they go into a
// working scheme. Otherwise tracking starts on the current scheme, if there is one. The flag is
// read and written later through the pointer, so it must stay valid as long as the window.
void dlg_setting::set_config(gb::scanner_cfg* store, const std::string& path, unsigned char* temporary_flag,
                             std::function<void(gb::sane_config_schm*)> apply) {
  store_ = store;
  cfg_path_ = path;
  temporary_flag_ = temporary_flag;
  scheme_applied_ = std::move(apply);
  if (!store_) return;
  if (temporary_flag_ && *temporary_flag_) {
    start_working_scheme();
  } else if (auto current = scheme_ref::adopt(store_->get_scheme())) {
    current->begin_setting();
  }
}

// Builds a scheme from the values the device holds now. It is named and its tracking started only
// after all values are in, and the change count is used just for the log.
void dlg_setting::start_working_scheme() {
  working_scheme_ = scheme_ref::adopt(store_->create_scheme());
  for_each_value([&](int n, const SANE_Option_Descriptor* d, const char* value) {
    if (d->type == SANE_TYPE_STRING) {
      // Strings are stored in the default language, so the scheme does not depend on the language
      // shown. If there is no conversion the device's own text is stored.
      const char* stored = to_default_language(value, nullptr);
      if (!stored) stored = value;
      working_scheme_->config_changed(n, stored, strlen(stored), false);
    } else if (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) {
      // These types are stored as one 4-byte SANE word; the remaining types use the size from
      // their descriptor.
      working_scheme_->config_changed(n, value, 4, false);
    } else {
      working_scheme_->config_changed(n, value, static_cast<size_t>(std::max<SANE_Int>(d->size, 0)), false);
    }
  });
  store_->auto_name(working_scheme_.get(), &shown_from_default, true);
  working_scheme_->begin_setting();
  int count = 0;
  working_scheme_->has_changes(&count);
  if (count > 0) {
    const std::string line = "TWAIN-app has changed " + std::to_string(count) +
                             " setting(s) after we applied stored scheme '" + store_->get_current_scheme_name() +
                             "'\r\n";
    window_log(line.c_str());
  }
}

std::vector<std::string> dlg_setting::scheme_names() const {
  std::vector<std::string> names;
  if (store_) store_->get_all_schemes(names);
  return names;
}

// Chooses where a change is recorded: the working scheme if there is one, else the store's current
// scheme, else, if create is set, a new scheme. The result is empty without a store, or when the
// defaults are current and create is false, so callers must test it.
scheme_ref dlg_setting::recording_scheme(bool create) {
  if (!store_) return {};
  if (working_scheme_) {
    const std::string line = "Return scheme '" + working_scheme_->get_scheme_name() + "' to user.\r\n";
    window_log(line.c_str());
    return working_scheme_;
  }
  auto scheme = scheme_ref::adopt(store_->get_scheme());
  if (!scheme && create) {
    scheme = scheme_ref::adopt(store_->new_scheme());
    if (scheme) {
      scheme->begin_setting();
      // Makes end_settings keep this scheme's changes without a prompt, as there is no earlier
      // state of it to go back to.
      created_scheme_ = true;
      window_log("Create a new config scheme for recording user settings.\r\n");
    }
  }
  const std::string line = "Return scheme '" + (scheme ? scheme->get_scheme_name() : std::string("default")) + "' to user.\r\n";
  window_log(line.c_str());
  return scheme;
}

void dlg_setting::reload_later(int) {
  // The job carries the handle instead of this, because the window may be gone when it runs; the
  // lookup then gives null and nothing happens. The option number is ignored and all options are
  // reloaded.
  const host_window_handle self = handle();
  if (ui_thread* ui = ui_thread::get()) {
    ui->post([self] {
      if (auto* window = dynamic_cast<dlg_setting*>(dlg_base::of(self))) window->reload_options();
    });
  }
}

// n also counts the groups and buttons that are skipped, so visit gets the true SANE option
// number. The descriptor is fetched anew on each round, and the value buffer lives only until
// visit returns.
void dlg_setting::for_each_value(const std::function<void(int, const SANE_Option_Descriptor*, const char*)>& visit) {
  for (int n = 1;; ++n) {
    const SANE_Option_Descriptor* d = nullptr;
    if (ui_thread* ui = ui_thread::get()) {
      ui->call_out([&] { d = api_.get_option_descriptor_ex(handle_, static_cast<uintptr_t>(n)); });
    } else {
      d = api_.get_option_descriptor_ex(handle_, static_cast<uintptr_t>(n));
    }
    if (!d) break;
    if (d->type == SANE_TYPE_GROUP || d->type == SANE_TYPE_BUTTON) continue;
    std::vector<char> value(static_cast<size_t>(std::max<SANE_Int>(d->size, 0)) + 8, '\0');
    SANE_Int info = 0;
    control(n, SANE_ACTION_GET_VALUE, value.data(), &info);
    visit(n, d, value.data());
  }
}

void dlg_setting::reload_options() {
  for_each_value([this](int n, const SANE_Option_Descriptor* d, const char* value) {
    // An option belongs to one page at most, so the search stops at the first page that accepts
    // it.
    for (auto& page : pages_)
      if (page->update_option(n, d, value)) break;
  });
}

// Settles pending changes before the window closes or other values take over. In both branches
// end_setting(false) keeps what was recorded and end_setting(true) drops it. The caller must not
// have switched schemes yet, because the store's current scheme is the one examined.
void dlg_setting::end_settings(int reason) {
  if (!store_) return;
  // Choosing a scheme or restoring defaults replaces the device's values, so they no longer count
  // as unsaved leftovers. With reason 0 they stay on the device and the flag is kept.
  if (temporary_flag_ && *temporary_flag_ && reason != 0) *temporary_flag_ = 0;
  if (working_scheme_) {
    if (working_scheme_->has_changes(nullptr)) {
      dlg_save_scheme prompt(handle());
      const std::string suggested = store_->auto_name(working_scheme_.get(), &shown_from_default, false);
      // Overwrite is not offered, because the working scheme is outside the store and there is
      // nothing to overwrite.
      prompt.set_info(working_scheme_->get_scheme_name(), scheme_names(),
                      dlg_save_scheme::allow_discard | dlg_save_scheme::allow_new, suggested.c_str());
      prompt.run_modal(handle());
      if (prompt.choice == dlg_save_scheme::choice_new) {
        // Saved with the values it holds now.
        working_scheme_->end_setting(false);
        // The new scheme becomes current only for OK or Scan. For reasons 1 and 2 the caller
        // selects a scheme itself afterwards.
        if (store_->add_scheme(working_scheme_.get(), prompt.scheme_name.c_str()) && reason == 0) {
          store_->select_scheme(prompt.scheme_name.c_str());
          if (temporary_flag_) *temporary_flag_ = 0;
        }
      }
    }
    working_scheme_.reset();
  } else if (auto current = scheme_ref::adopt(store_->get_scheme())) {
    if (current->has_changes(nullptr)) {
      if (created_scheme_) {
        current->end_setting(false);
      } else {
        const auto shown = [](const std::string& text) { return shown_from_default(text); };
        dlg_save_scheme prompt(handle());
        const std::string suggested = store_->auto_name(current.get(), shown, false);
        prompt.set_info(current->get_scheme_name(), scheme_names(),
                        dlg_save_scheme::allow_discard | dlg_save_scheme::allow_overwrite | dlg_save_scheme::allow_new,
                        suggested.c_str());
        prompt.run_modal(handle());
        if (prompt.choice == dlg_save_scheme::choice_new) {
          // The copy must be taken before the original drops its changes, or the new scheme would
          // lose them too. Afterwards the original has its old values and the copy the changed
          // ones.
          auto copy = scheme_ref::adopt(current->copy());
          current->end_setting(true);
          copy->end_setting(false);
          store_->add_scheme(copy.get(), prompt.scheme_name.c_str());
          if (reason == 0) store_->select_scheme(prompt.scheme_name.c_str());
        } else if (prompt.choice == dlg_save_scheme::choice_overwrite) {
          current->end_setting(false);
        } else {
          current->end_setting(true);
          // The scheme is back to its old values but the device still has the changed ones.
          // Setting the flag makes the next set_config record them in a working scheme instead of
          // taking the device to match the stored one.
          if (reason == 0 && temporary_flag_) {
            const std::string line = "User discard the changes on scheme '" + current->get_scheme_name() +
                                     "' and will quit UI, set temporary scheme flag!\r\n";
            window_log(line.c_str());
            *temporary_flag_ = 1;
          }
        }
      }
    }
  }
  created_scheme_ = false;
}

void dlg_setting::press(int id) {
  switch (id) {
    case id_ok:
      // Changes are settled before the event is reported, so whoever receives it finds the store
      // and the flag up to date. Scan follows the same order.
      end_settings(0);
      report(SCANNER_EVENT_UI_CLOSE_SETTING);
      return;
    case id_scan:
      end_settings(0);
      report(SCANNER_EVENT_UI_SCAN);
      return;
    case id_help: {
      SANE_Word zero = 0;
      SANE_Int info = 0;
      const SANE_Status status = control(help_option, SANE_ACTION_SET_VALUE, &zero, &info);
      // Without its manual Help would do nothing visible: the driver's text says why.
      if (status != SANE_STATUS_GOOD && api_.strstatus)
        message_box_modal(this, api_.strstatus(status), tr("帮助"), message_icon_error);
      return;
    }
    case id_menu:
      open_scheme_menu();
      return;
    case id_manager:
      manage_schemes();
      return;
    case id_restore: {
      window_log("Press 'Restore' button to restore settings\r\n");
      // The question about unsaved changes comes before the driver's restore button is triggered,
      // while the changed values are still in place. The reload afterwards is needed because the
      // device changes its values on its own.
      end_settings(2);
      SANE_Word zero = 0;
      SANE_Int info = 0;
      control(restore_option, SANE_ACTION_SET_VALUE, &zero, &info);
      reload_options();
      if (store_) store_->select_scheme("");
      return;
    }
    default:
      return;
  }
}

std::vector<std::pair<std::string, bool>> dlg_setting::scheme_menu() const {
  std::vector<std::pair<std::string, bool>> entries;
  if (!store_) return entries;
  const std::string current = store_->get_current_scheme_name();
  const bool temporary = temporary_flag_ && *temporary_flag_;
  // While the flag is set no entry is checked, since the device's values then differ from the
  // current scheme's.
  for (const std::string& name : scheme_names()) entries.emplace_back(name, !temporary && name == current);
  return entries;
}

void dlg_setting::open_scheme_menu() {
  const auto entries = scheme_menu();
  const std::string save_text = tr("当前配置另存为");
  // The save command, a separator, the schemes, the end mark.
  std::vector<Fl_Menu_Item> items(entries.size() + 2, Fl_Menu_Item{});
  // The menu items only point at these texts, so entries and save_text must live until the pick
  // has been handled.
  items[0].text = save_text.c_str();
  items[0].flags = FL_MENU_DIVIDER;
  for (size_t i = 0; i < entries.size(); ++i) {
    items[i + 1].text = entries[i].first.c_str();
    items[i + 1].flags = FL_MENU_RADIO | (entries[i].second ? FL_MENU_VALUE : 0);
  }
  Fl_Widget* button = item(id_menu);
  // Opens upwards from the button, as its bottom-aligned menu does.
  const Fl_Menu_Item* picked =
      items.front().popup(button->x(), button->y() - static_cast<int>(items.size() - 1) * 20 - 6);
  if (picked == &items[0]) {
    save_as_new_scheme();
  } else if (picked) {
    choose_scheme(picked->text);
  }
}

// scheme may be null when the defaults are current and is passed on as such. It is a borrowed
// pointer, so the caller holds its reference during the call.
void dlg_setting::apply_scheme(gb::sane_config_schm* scheme) {
  if (!scheme_applied_) return;
  if (ui_thread* ui = ui_thread::get()) {
    ui->call_out([&] { scheme_applied_(scheme); });
  } else {
    scheme_applied_(scheme);
  }
}

void dlg_setting::save_as_new_scheme() {
  if (!store_) return;
  // From here on the window no longer records into the working scheme.
  scheme_ref scheme = std::move(working_scheme_);
  // fresh means the scheme is not in the store and can be added itself. A stored scheme has to be
  // copied instead, so that it keeps its own values under its old name.
  bool fresh = static_cast<bool>(scheme);
  if (!scheme) scheme = scheme_ref::adopt(store_->get_scheme());
  if (!scheme) {
    scheme = scheme_ref::adopt(store_->create_scheme());
    scheme->set_scheme_name(shown_from_default(gb::scanner_cfg::default_scheme_name()).c_str());
    fresh = true;
  }
  dlg_input input(handle(), scheme->get_scheme_name());
  input.taken_names = scheme_names();
  if (input.run_modal(handle()) != 1) return;
  scheme_ref saved;
  if (fresh) {
    scheme->end_setting(false);
    saved = std::move(scheme);
  } else {
    // As in end_settings, the copy is made while the changes are still there; only then does the
    // original drop them.
    saved = scheme_ref::adopt(scheme->copy());
    saved->end_setting(false);
    scheme->end_setting(true);
    scheme.reset();
  }
  if (store_->add_scheme(saved.get(), input.value.c_str())) {
    // Selected only if the store accepted the name. Tracking then restarts, so later changes are
    // measured against what was just saved.
    store_->select_scheme(input.value.c_str());
    saved->begin_setting();
  }
}

void dlg_setting::manage_schemes() {
  if (!store_) return;
  // This reference is held while the manager runs, so even a removed scheme keeps its address and
  // the pointer comparison below stays valid. Two null pointers mean the defaults were current
  // before and after.
  const auto before = scheme_ref::adopt(store_->get_scheme());
  const std::string before_name = before ? before->get_scheme_name() : "default";
  {
    // The block destroys the manager before the store is asked for the current scheme again.
    dlg_cfg_mgr manager(store_, handle());
    manager.run_modal(handle());
  }
  const auto after = scheme_ref::adopt(store_->get_scheme());
  if (after.get() != before.get()) {
    const std::string line = "Current scheme has changed from '" + before_name + "' to '" +
                             (after ? after->get_scheme_name() : std::string("default")) + "' in management UI\r\n";
    window_log(line.c_str());
    apply_scheme(after.get());
    reload_options();
  }
}

void dlg_setting::choose_scheme(const std::string& name) {
  if (!store_) return;
  const std::string line = "Select scheme '" + name + "' on scheme menu.\r\n";
  window_log(line.c_str());
  // Must come before select_scheme, as it works on the scheme that is still current. A scheme
  // newly saved from its prompt is added but not selected, because the user has picked another.
  end_settings(1);
  store_->select_scheme(name.c_str());
  {
    const auto chosen = scheme_ref::adopt(store_->get_scheme());
    // The values go to the device before tracking begins, and the pages are reloaded last so that
    // they show what the device accepted.
    apply_scheme(chosen.get());
    if (chosen) chosen->begin_setting();
  }
  reload_options();
}

void dlg_setting::on_button(Fl_Widget* widget, void* self) {
  auto* window = static_cast<dlg_setting*>(self);
  for (int id : {id_ok, id_scan, id_restore, id_help, id_manager, id_menu})
    if (window->item(id) == widget) return window->press(id);
}
