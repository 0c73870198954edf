// The settings dialog's construction: options and defaults read from the
// device, controls built by type and constraint, pages after the groups, and
// the refresh of every control after a reload.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

#include "caller_links.h"
#include "kx_settingdialog.h"

#include <algorithm>
#include "lang.h"
#include "sane_ex.h"

namespace {

// Window width while the scheme panel has its base width of 195; the constructor adds whatever the
// panel grew beyond that.
constexpr int dialog_width = 740;

// False for a null descriptor and for an option without a name, so callers may pass either without
// a check of their own.
bool named(const SANE_Option_Descriptor* d, const char* name) { return d && d->name && strcmp(d->name, name) == 0; }

// The four corner coordinates of the scan area. They get controls like other options, but
// refresh_controls keeps those rows hidden whatever the device reports.
bool is_area_option(const SANE_Option_Descriptor* d) {
  return named(d, "tl-x") || named(d, "tl-y") || named(d, "br-x") || named(d, "br-y");
}

// Turns a SANE 16.16 fixed-point word into a slider position of 100 steps per unit, because
// QSlider holds only integers. The word 98304 is 1.5 and gives 150; fractions of a step are cut
// toward zero, so 65535 (just under 1.0) gives 99.
int slider_units(SANE_Word fixed) { return static_cast<int>(std::trunc(SANE_UNFIX(fixed) * 100)); }

// The text a failed read leaves: the buffer stays zeroed.
QString text_from_device(const std::vector<char>& buffer) {
  // A null result means there is no text to substitute; the device's own bytes are then shown as
  // UTF-8.
  const char* shown = from_default_language(buffer.data(), nullptr);
  return QString::fromUtf8(shown ? shown : buffer.data());
}

}  // namespace

// Order matters here: the scheme is looked up before the controls, which read stored values from
// it, and load_options runs before build_controls, which walks options_. The api pointer must not
// be null; its table is copied, so the dialog uses its own copy afterwards. A null device_name
// becomes an empty string.
kx_settingdialog::kx_settingdialog(Manager* manager, SANE_Handle device, const sane_api_table* api, bool with_scan,
                                   const char* device_name, gb::scanner_cfg* store, ui_result_callback callback,
                                   QWidget* parent)
    : QDialog(parent),
      manager_(manager),
      api_(*api),
      device_(device),
      with_scan_(with_scan),
      device_name_(device_name ? device_name : ""),
      tone_(initial_tone_record()),
      callback_(std::move(callback)) {
  // Closing destroys the dialog, so the destructor is the place where the end of the session is
  // reported.
  setAttribute(Qt::WA_DeleteOnClose);
  // The dialog keeps its store while it lives, even when the next
  // apply_current_config puts another one in place.
  if (store) store->add_ref();
  store_.reset(store ? store : nullptr);
  if (store_) {
    // The lookup with null comes first, then the one by default name. If both give null, or there
    // is no store, scheme_ stays null and build_option finds no stored values.
    scheme_ = store_->get_scheme(nullptr);
    if (!scheme_) scheme_ = store_->get_scheme(gb::scanner_cfg::default_scheme_name().c_str());
  }
  if (scheme_) scheme_->begin_setting(false);
  // Has to exist before load_options, which records each option's default value in it.
  defaults_.reset(new gb::sane_config_schm());
  load_options();
  build_controls();
  setWindowTitle("Dornell Scribant EX TWAIN");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  // The pages keep their width beside a scheme panel grown for its texts.
  resize(dialog_width + scheme_panel_growth_, height());
  // Taken after build_controls, whose closing refresh_controls reloads options_ and tone_; the
  // snapshots therefore hold the device's values as the window opens, not those of a scheme.
  opening_ = options_;
  opening_tone_ = tone_;
  // Connected last, so that filling the scheme box during the build does not count as the user
  // choosing another scheme.
  connect(scheme_box_, SIGNAL(currentTextChanged(const QString&)), this, SLOT(on_current_scheme_changed()));
}

// Gives back the scheme reference, withdraws the dialog from the shared links and then reports the
// close, unless detach() came first. The members are destroyed only after this body, so they still
// exist during the callback.
kx_settingdialog::~kx_settingdialog() {
  if (scheme_) scheme_->release();
  {
    // The inner block ends the lock before the callback runs, so the callback may take the same
    // lock. The pointer is cleared only if it still names this dialog; one registered later is
    // left in place.
    std::lock_guard<std::mutex> guard(links().lock);
    if (links().setting == this) links().setting = nullptr;
  }
  if (!detached_ && callback_) callback_(UI_RESULT_CLOSE_SETTING);
}

// Dropping the callback also frees whatever it captured, so nothing of the owner is held until the
// dialog is destroyed.
void kx_settingdialog::detach() {
  detached_ = true;
  callback_ = nullptr;
}

// Reads each option's descriptor, current value and default from the device. Option n ends up at
// options_[n - 1], an alignment the other methods index by; index_ lists just the options that
// have a descriptor. Without the needed api functions both lists stay empty. It may be called
// repeatedly: the lists are rebuilt each time.
void kx_settingdialog::load_options() {
  options_.clear();
  index_.clear();
  if (!api_.control_option_ex || !api_.get_option_descriptor_ex) return;
  api_.control_option_ex(device_, SANE_OPT_ID_CUSTOM_GAMMA, SANE_ACTION_GET_VALUE, &tone_, nullptr);
  // Option 0 holds the number of options, itself included: a count of 5 means options 1 to 4. If
  // the count stays 0, the loop does not run.
  SANE_Int count = 0;
  api_.control_option_ex(device_, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
  for (int n = 1; n < count; ++n) {
    const SANE_Option_Descriptor* d = api_.get_option_descriptor_ex(device_, static_cast<uintptr_t>(n));
    if (!d) {
      // A placeholder keeps later options at their place; skipping the entry would shift each
      // following option by one.
      options_.push_back({nullptr, QVariant(0)});
      continue;
    }
    switch (d->type) {
      case SANE_TYPE_BOOL:
      case SANE_TYPE_INT:
      // All three types travel as one 32-bit word. A fixed-point value is kept raw in the QVariant
      // and converted with SANE_UNFIX only where it is used, so 1.5 is stored as 98304.
      case SANE_TYPE_FIXED: {
        SANE_Int value = 0;
        SANE_Int info = 0;
        api_.control_option_ex(device_, static_cast<uintptr_t>(n), SANE_ACTION_GET_VALUE, &value, &info);
        options_.push_back({d, QVariant(value)});
        index_.emplace_back(n, d);
        // Cleared so that a default the device does not deliver is recorded as 0 and not as the
        // current value.
        value = 0;
        api_.control_option_ex(device_, static_cast<uintptr_t>(n), SANE_ACTION_GET_DEFAULT_VALUE, &value, &info);
        defaults_->set_default_value(n, d->name, &value, sizeof value);
        break;
      }
      case SANE_TYPE_STRING: {
        // A negative size counts as 0. A size of 32 gives 68 zeroed bytes, so a text that fills
        // its declared size is still followed by a terminating zero.
        std::vector<char> buffer(static_cast<size_t>(std::max(d->size, 0)) * 2 + 4, '\0');
        api_.control_option_ex(device_, static_cast<uintptr_t>(n), SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
        options_.push_back({d, QVariant(text_from_device(buffer))});
        index_.emplace_back(n, d);
        // Without this, the tail of a longer current value could remain behind a shorter default.
        std::fill(buffer.begin(), buffer.end(), '\0');
        api_.control_option_ex(device_, static_cast<uintptr_t>(n), SANE_ACTION_GET_DEFAULT_VALUE, buffer.data(),
                               nullptr);
        // Defaults pass through to_default_language before they are stored, whereas options_ holds
        // the text as shown to the user. A null result keeps the device's text unchanged.
        const char* stored = to_default_language(buffer.data(), nullptr);
        const std::string text = stored ? stored : buffer.data();
        defaults_->set_default_value(n, d->name, text.data(), text.size());
        break;
      }
      // Buttons and groups carry no value; they get a 0 but still take their place in both lists.
      default:
        options_.push_back({d, QVariant(0)});
        index_.emplace_back(n, d);
        break;
    }
  }
}

// Assembles the window: scheme panel and tabs side by side, the button row below. Walking options_
// in device order, it gives each option a control on the current page and starts a new page at
// each group after the first.
void kx_settingdialog::build_controls() {
  auto* tabs = new QTabWidget;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* about = new QPushButton(tr("about..."));
  auto* scan = new QPushButton(tr("scan"));
  auto* ok = new QPushButton(tr("ok"));
  auto* cancel = new QPushButton(tr("cancel"));
  about->setObjectName("about_button");
  scan->setObjectName("scan");
  ok->setObjectName("ok");
  cancel->setObjectName("cancel");
  ok->setDefault(true);
  cancel->setShortcut(Qt::Key_Escape);
  for (QPushButton* b : {scan, ok, cancel}) buttons->addWidget(b);
  connect(about, SIGNAL(clicked(bool)), this, SLOT(slot_buttonAboutClicked()));
  connect(scan, SIGNAL(clicked(bool)), this, SLOT(slot_buttonScanClicked()));
  connect(ok, SIGNAL(clicked(bool)), this, SLOT(slot_buttonOkClicked()));
  connect(cancel, SIGNAL(clicked(bool)), this, SLOT(slot_buttonCancelClicked()));
  // The button is made and connected in either case; a dialog opened without scanning just does
  // not show it.
  if (!with_scan_) scan->hide();

  auto* schemes = new QGroupBox(tr("configuration scheme management"));
  // Filled before it is measured, since minimumSizeHint below depends on the contents.
  build_scheme_group(schemes);
  // Wide enough for its title and texts in either language.
  const int scheme_width = std::max({195, schemes->fontMetrics().horizontalAdvance(schemes->title()) + 24,
                                     schemes->minimumSizeHint().width()});
  schemes->setFixedSize(scheme_width, 500);
  // A panel that needs 230 pixels gives 35 here, and the constructor then opens the window at 775
  // instead of 740. Texts that fit into 195 give 0.
  scheme_panel_growth_ = scheme_width - 195;

  auto* top = new QHBoxLayout;
  top->addWidget(schemes);
  top->addWidget(tabs);
  auto* window = new QVBoxLayout(this);
  window->addLayout(top);
  window->addLayout(buttons);

  // Starts an empty page. The page goes into its scroll area, and the area into the tabs, only
  // when the next group or the end of the options closes it.
  auto new_page = [](QScrollArea*& area, QWidget*& page, QFormLayout*& form) {
    area = new QScrollArea;
    area->setWidgetResizable(true);
    page = new QWidget;
    form = new QFormLayout(page);
    // A long title puts its field on the next line rather than out of sight.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  };
  QScrollArea* area;
  QWidget* page;
  QFormLayout* form;
  new_page(area, page, form);
  area->setAlignment(Qt::AlignCenter);
  // The title belongs to the page still being filled. For the options A, group G1, B, group G2, C
  // the pages are G1 with A and B, then G2 with C. The separate flag is needed because a group's
  // title may be empty.
  QString title;
  bool titled = false;
  for (size_t i = 0; i < options_.size(); ++i) {
    const SANE_Option_Descriptor* d = options_[i].descriptor;
    if (!d) continue;
    const int n = static_cast<int>(i) + 1;
    if (d->type == SANE_TYPE_GROUP) {
      // A group has no control; controls_of_option skips the null entry.
      controls_.push_back(nullptr);
      const QString group = QString::fromUtf8(d->title ? d->title : "");
      if (!titled) {
        title = group;
        titled = true;
        continue;
      }
      area->setWidget(page);
      tabs->addTab(area, title);
      new_page(area, page, form);
      title = group;
      continue;
    }
    build_option(n, d, buttons, form);
    remember(n, d);
  }
  // The last page has no following group to close it, so it is added here. A device without
  // options still gets one empty page.
  area->setWidget(page);
  tabs->addTab(area, title);
  // Inserted after the loop so that it stands leftmost, ahead of the device's own buttons, which
  // build_option also inserts at position 0.
  buttons->insertWidget(0, about, 0, Qt::AlignRight);
  // Replaces the values taken from the scheme with those the device reports now, and hides the
  // rows of inactive options.
  refresh_controls();
}

void kx_settingdialog::build_scheme_group(QWidget* group) {
  auto* column = new QVBoxLayout(group);
  column->addSpacing(30);
  auto* label = new QLabel(tr("existing configuration scheme"));
  label->setMinimumWidth(180);
  column->addWidget(label);
  scheme_box_ = new QComboBox;
  scheme_box_->setObjectName("scheme_box");
  scheme_box_->setFixedWidth(180);
  column->addWidget(scheme_box_);
  add_button_ = new QPushButton(tr("Add new"));
  save_button_ = new QPushButton(tr("Save"));
  delete_button_ = new QPushButton(tr("Delete"));
  delete_all_button_ = new QPushButton(tr("Delete all"));
  restore_button_ = new QPushButton(tr("Restore"));
  add_button_->setObjectName("scheme_add");
  save_button_->setObjectName("scheme_save");
  delete_button_->setObjectName("scheme_delete");
  delete_all_button_->setObjectName("scheme_delete_all");
  restore_button_->setObjectName("scheme_restore");
  // These buttons and the restore button share one slot that takes no argument, so the slot has to
  // find out which of them was clicked.
  for (QPushButton* b : {add_button_, save_button_, delete_button_, delete_all_button_}) {
    b->setFixedWidth(100);
    column->addWidget(b);
    connect(b, SIGNAL(clicked(bool)), this, SLOT(slot_pushButton_scheme_management()));
  }
  column->addSpacing(10);
  warning_label_ = new QLabel;
  warning_label_->setObjectName("scheme_warning");
  warning_label_->setWordWrap(true);
  warning_label_->setStyleSheet("color:red;");
  column->addWidget(warning_label_);
  restore_button_->setFixedWidth(100);
  column->addWidget(restore_button_);
  connect(restore_button_, SIGNAL(clicked(bool)), this, SLOT(slot_pushButton_scheme_management()));
  column->addStretch();
  // Called only now, because the member pointers to the box, label and buttons are null until the
  // lines above have set them.
  refill_scheme_box();
  update_scheme_warning();
  update_scheme_buttons();
}

// Chooses the control by type and constraint, fills it from the scheme and adds it to the form as
// a labelled row. Values are set before the signals are connected, so building writes nothing to
// the device. Returns the row's field, or null for a button option and for a combination without a
// control.
QWidget* kx_settingdialog::build_option(int n, const SANE_Option_Descriptor* d, QHBoxLayout* buttons,
                                        QFormLayout* form) {
  const QString tip = QString::fromUtf8(d->desc ? d->desc : "");
  const QString label = QString::fromUtf8(d->title ? d->title : "") + " : ";
  std::string stored;
  const bool has_stored = scheme_ && d->name && scheme_->get_config(d->name, stored);
  int32_t stored_word = 0;
  // Copies at most four bytes over a zeroed word: a shorter stored value leaves the remaining
  // bytes 0, a longer one is cut. For a string option the result is meaningless, and the text
  // branches do not use it.
  if (has_stored) memcpy(&stored_word, stored.data(), std::min(stored.size(), sizeof stored_word));
  // The property ties a control to its option number; controls_of_option finds controls by it. It
  // goes on the controls themselves, not on a container around them.
  auto tag = [n](QWidget* w) { w->setProperty("controls_id", n); };
  QWidget* field = nullptr;

  if (d->type == SANE_TYPE_BOOL) {
    auto* box = new QCheckBox;
    box->setToolTip(tip);
    tag(box);
    box->setChecked(has_stored && !stored.empty() && stored[0] != 0);
    controls_.push_back(box);
    connect(box, SIGNAL(stateChanged(int)), this, SLOT(slot_checkedClicked()));
    // These two options share their row with a button that opens a tool. That button has no option
    // number and is not in controls_, so refreshes reach it through area_button_ or gamma_button_.
    if (named(d, "is-custom-area") || named(d, "is-custom-gamma")) {
      auto* container = new QWidget;
      container->setMaximumWidth(200);
      auto* row = new QHBoxLayout(container);
      row->setContentsMargins(0, 0, 0, 0);
      auto* button = new QPushButton(named(d, "is-custom-area") ? tr("regional crop") : tr("custom tone curve"));
      button->setFixedWidth(150);
      button->setObjectName(named(d, "is-custom-area") ? "area_button" : "gamma_button");
      row->addWidget(box);
      row->addWidget(button);
      (named(d, "is-custom-area") ? area_button_ : gamma_button_) = button;
      connect(button, SIGNAL(clicked(bool)), this,
              named(d, "is-custom-area") ? SLOT(slot_cutButtonClicked()) : SLOT(slot_gammaButtonClicked()));
      if (named(d, "is-custom-area")) {
        area_label_ = new QLabel(label);
        form->addRow(area_label_, container);
      } else {
        form->addRow(label, container);
      }
      return container;
    }
    field = box;
  } else if (d->type == SANE_TYPE_INT && d->constraint_type == SANE_CONSTRAINT_NONE) {
    auto* box = new QSpinBox;
    box->setMinimumWidth(150);
    box->setRange(1, 1000);
    box->setToolTip(tip);
    tag(box);
    if (has_stored) box->setValue(stored_word);
    controls_.push_back(box);
    connect(box, SIGNAL(valueChanged(int)), this, SLOT(slot_spinBoxClicked(int)));
    field = box;
  } else if ((d->type == SANE_TYPE_INT && d->constraint_type == SANE_CONSTRAINT_RANGE) ||
             d->type == SANE_TYPE_FIXED) {
    const bool fixed = d->type == SANE_TYPE_FIXED;
    // The constraint is read as a range for every fixed-point option; one
    // without a range gets an empty one.
    const SANE_Range none{0, 0, 0};
    const SANE_Range& r =
        d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range ? *d->constraint.range : none;
    auto* container = new QWidget;
    container->setMinimumWidth(300);
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setMinimumWidth(120);
    slider->setToolTip(tip);
    tag(slider);
    QAbstractSpinBox* box;
    if (fixed) {
      // Slider and box show the same value in different units: a range of 0 to 2.5 gives the
      // slider 0 to 250, while the box keeps 0.00 to 2.50.
      slider->setRange(slider_units(r.min), slider_units(r.max));
      auto* spin = new QDoubleSpinBox;
      spin->setDecimals(2);
      spin->setSingleStep(0.01);
      spin->setRange(SANE_UNFIX(r.min), SANE_UNFIX(r.max));
      if (has_stored) {
        spin->setValue(SANE_UNFIX(stored_word));
        slider->setValue(slider_units(stored_word));
      }
      box = spin;
    } else {
      slider->setRange(r.min, r.max);
      auto* spin = new QSpinBox;
      spin->setRange(r.min, r.max);
      spin->setSingleStep(1);
      if (has_stored) {
        spin->setValue(stored_word);
        slider->setValue(stored_word);
      }
      box = spin;
    }
    box->setMinimumWidth(150);
    box->setToolTip(tip);
    tag(box);
    row->addWidget(slider);
    row->addWidget(box);
    // Records which slider and box belong together. Both carry the same option number, so
    // controls_of_option returns the two of them, slider first.
    slider_pairs_.emplace_back(slider, box);
    controls_.push_back(slider);
    controls_.push_back(box);
    if (fixed)
      connect(box, SIGNAL(valueChanged(double)), this, SLOT(slot_doubleSpinboxClicked(double)));
    else
      connect(box, SIGNAL(valueChanged(int)), this, SLOT(slot_spinBoxClicked(int)));
    connect(slider, SIGNAL(valueChanged(int)), this, SLOT(slot_sliderClicked(int)));
    // The dialog's eventFilter sees the events of these three sliders before the sliders do; other
    // sliders get no filter.
    if (named(d, "threshold") || named(d, "anti-noise-level") || named(d, "margin")) slider->installEventFilter(this);
    field = container;
  } else if ((d->type == SANE_TYPE_INT && d->constraint_type == SANE_CONSTRAINT_WORD_LIST) ||
             (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)) {
    auto* box = new QComboBox;
    box->setToolTip(tip);
    tag(box);
    const bool words = d->type == SANE_TYPE_INT;
    // Marks whether the entries are numbers (1) or texts (0), as both kinds are connected to the
    // same slot.
    box->setProperty("combox_value_type", words ? 1 : 0);
    if (words && d->constraint.word_list) {
      // Element 0 of a SANE word list is its length: {3, 100, 200, 300} yields three entries, read
      // from index 1 to 3.
      for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k)
        box->addItem(QString::number(d->constraint.word_list[k]));
      if (has_stored) box->setCurrentText(QString::number(stored_word));
    } else if (!words && d->constraint.string_list) {
      // A SANE string list has no length; a null pointer ends it.
      for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) box->addItem(QString::fromUtf8(*s));
      if (has_stored) box->setCurrentText(QString::fromStdString(stored));
    }
    controls_.push_back(box);
    connect(box, SIGNAL(currentTextChanged(const QString&)), this, SLOT(slot_string_list_comboBoxClicked()));
    field = box;
  } else if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_NONE) {
    auto* edit = new QLineEdit;
    edit->setToolTip(tip);
    tag(edit);
    if (has_stored) edit->setText(QString::fromStdString(stored));
    controls_.push_back(edit);
    connect(edit, SIGNAL(textChanged(const QString&)), this, SLOT(slot_lineEditInput()));
    field = edit;
  } else if (d->type == SANE_TYPE_BUTTON) {
    auto* button = new QPushButton(QString::fromUtf8(d->title ? d->title : ""));
    button->setToolTip(tip);
    tag(button);
    // Goes into the button row instead of the form, each new one to the left of the one before. It
    // is not added to controls_, so refresh_controls neither changes nor hides it.
    buttons->insertWidget(0, button, 0, Qt::AlignRight);
    connect(button, SIGNAL(clicked(bool)), this, SLOT(slot_pushButtonClicked()));
    return nullptr;
  }
  // Passing the label as text lets the form create the QLabel, which refresh_controls later finds
  // with labelForField.
  if (field) form->addRow(label, field);
  return field;
}

// Notes the number and current value of the options the dialog needs by role: resolution, paper,
// area corners and colour mode. A role the device lacks keeps its number of -1 and its initial
// value, such as 200 dpi. It runs once per option during the build; refresh_controls does not
// repeat it.
void kx_settingdialog::remember(int n, const SANE_Option_Descriptor* d) {
  const QVariant& v = options_[static_cast<size_t>(n - 1)].value;
  if (named(d, "resolution")) {
    resolution_option_ = n;
    dpi_ = v.toInt();
  } else if (named(d, "paper")) {
    paper_option_ = n;
    paper_ = v.toString();
  } else if (named(d, "tl-x")) {
    tl_x_ = n;
    area_left_ = SANE_UNFIX(v.toInt());
  } else if (named(d, "tl-y")) {
    tl_y_ = n;
    area_top_ = SANE_UNFIX(v.toInt());
  } else if (named(d, "br-x")) {
    br_x_ = n;
    area_right_ = SANE_UNFIX(v.toInt());
  } else if (named(d, "br-y")) {
    br_y_ = n;
    area_bottom_ = SANE_UNFIX(v.toInt());
  } else if (named(d, "mode")) {
    mode_option_ = n;
    colour_mode_ = v.toString();
  }
}

// Option numbers start at 1 and a missing property reads as 0, so an untagged widget cannot match.
std::vector<QWidget*> kx_settingdialog::controls_of_option(int number) const {
  std::vector<QWidget*> out;
  for (QWidget* w : controls_)
    if (w && w->property("controls_id").toInt() == number) out.push_back(w);
  return out;
}

// Returns the number of the first option with that name. When there is none, the result is -1 and
// *descriptor is left untouched, so callers must check the number first.
int kx_settingdialog::option_by_name(const char* name, const SANE_Option_Descriptor** descriptor) const {
  for (const auto& entry : index_) {
    if (named(entry.second, name)) {
      if (descriptor) *descriptor = entry.second;
      return entry.first;
    }
  }
  return -1;
}

// Reads everything again from the device, then updates each control and the visibility of its row,
// since setting one option can change the values, limits and activity of others.
void kx_settingdialog::refresh_controls() {
  load_options();
  SANE_Int count = 0;
  if (api_.control_option_ex) api_.control_option_ex(device_, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
  // The count is read a second time here, so the size check keeps options_[n - 1] in bounds even
  // if the two answers differ.
  for (int n = 1; n < count && static_cast<size_t>(n) <= options_.size(); ++n) {
    const std::vector<QWidget*> controls = controls_of_option(n);
    // Groups, buttons and options without a descriptor at build time have nothing to refresh.
    if (controls.empty()) continue;
    QWidget* field = controls.front();
    // Climbs from the control to the widget that is the form's field. A slider sits in a
    // container, and hiding the slider alone would leave its spin box and label visible.
    while (field->parentWidget() && !qobject_cast<QFormLayout*>(field->parentWidget()->layout()))
      field = field->parentWidget();
    auto* form = field->parentWidget() ? qobject_cast<QFormLayout*>(field->parentWidget()->layout()) : nullptr;
    QWidget* label = form ? form->labelForField(field) : nullptr;
    const SANE_Option_Descriptor* d = options_[static_cast<size_t>(n - 1)].descriptor;
    // A descriptor that has disappeared counts as hidden, like an inactive option.
    const bool hidden = !d || (d->cap & SANE_CAP_INACTIVE) || is_area_option(d);
    refresh_control(n);
    field->setVisible(!hidden);
    if (label) label->setVisible(!hidden);
    if (named(d, "is-custom-area")) {
      if (area_label_) area_label_->setVisible(!hidden);
      if (area_button_) area_button_->setVisible(!hidden);
    }
  }
}

// Shows the value held in options_ without asking the device again, so load_options must have run
// first. It also updates the state that follows from certain options: multiout_, the tool buttons
// and colour_mode_.
void kx_settingdialog::refresh_control(int n) {
  const option_entry& entry = options_[static_cast<size_t>(n - 1)];
  const SANE_Option_Descriptor* d = entry.descriptor;
  if (!d) return;
  const std::vector<QWidget*> controls = controls_of_option(n);
  // Signals stay blocked until this vector goes out of scope at the end of the method. Otherwise
  // each value set here would run a change slot and be treated as the user's input.
  std::vector<QSignalBlocker> quiet;
  for (QWidget* w : controls) quiet.emplace_back(w);
  switch (d->type) {
    case SANE_TYPE_BOOL: {
      const bool on = entry.value.toInt() != 0;
      for (QWidget* w : controls)
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
          // The following break leaves only the loop over the controls; the checks after it still
          // run.
          box->setChecked(on);
          break;
        }
      if (named(d, "is-multiout")) multiout_ = on;
      // The curve tool can be opened only while its option is on; the area button below follows
      // the same rule.
      if (named(d, "is-custom-gamma") && gamma_button_) gamma_button_->setEnabled(on);
      if (named(d, "is-custom-area") && area_button_) area_button_->setEnabled(on);
      break;
    }
    case SANE_TYPE_INT:
      for (QWidget* w : controls) {
        if (auto* box = qobject_cast<QComboBox*>(w)) {
          // Emptied and refilled because the device may offer other choices after a change than it
          // did when the box was built.
          box->clear();
          if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list)
            for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k)
              box->addItem(QString::number(d->constraint.word_list[k]));
          box->setCurrentText(QString::number(entry.value.toInt()));
        } else if (auto* slider = qobject_cast<QSlider*>(w)) {
          slider->setValue(entry.value.toInt());
          if (d->constraint_type == SANE_CONSTRAINT_RANGE) slider->setRange(d->constraint.range->min, d->constraint.range->max);
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
          spin->setValue(entry.value.toInt());
          if (d->constraint_type == SANE_CONSTRAINT_RANGE) spin->setRange(d->constraint.range->min, d->constraint.range->max);
        }
      }
      break;
    case SANE_TYPE_FIXED: {
      const double x = SANE_UNFIX(entry.value.toInt());
      const bool range = d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range;
      for (QWidget* w : controls) {
        if (auto* slider = qobject_cast<QSlider*>(w)) {
          // The range goes first because Qt clamps a new value to the range in force at that
          // moment.
          if (range) slider->setRange(slider_units(d->constraint.range->min), slider_units(d->constraint.range->max));
          slider->setValue(static_cast<int>(std::trunc(x * 100)));
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) {
          if (range) spin->setRange(SANE_UNFIX(d->constraint.range->min), SANE_UNFIX(d->constraint.range->max));
          spin->setValue(x);
        }
      }
      break;
    }
    case SANE_TYPE_STRING: {
      const QString text = entry.value.toString();
      for (QWidget* w : controls) {
        if (auto* box = qobject_cast<QComboBox*>(w)) {
          box->clear();
          if (d->constraint.string_list)
            for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) box->addItem(QString::fromUtf8(*s));
          box->setCurrentText(text);
          // The colour mode comes from "mode" normally and from "multiout-type" while multiout_ is
          // set. multiout_ holds what the latest refresh of "is-multiout" left, so the outcome
          // depends on that option's state as well as on this text.
          if ((!multiout_ && named(d, "mode")) || (multiout_ && named(d, "multiout-type"))) colour_mode_ = text;
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
          edit->setText(text);
        }
      }
      break;
    }
    default:
      break;
  }
}
