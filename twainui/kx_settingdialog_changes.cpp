// The settings dialog's changes: every control's value set on the device at
// once, with the device's answer followed (reload, adjusted value, refusal),
// the options handled by name, and the About box.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QWheelEvent>

#include <cmath>
#include <cstring>
#include <vector>

#include "apply_scheme.h"
#include "kx_settingdialog.h"
#include "sane_ex.h"

namespace {

// Sends a control's new value to the device and makes the dialog follow the answer. A slot learns
// its option number from the sender's "controls_id" property, passes the value through set_option
// and then reads the same variable or buffer again, because the device may have adjusted it. A
// reload answer rebuilds the controls through refresh_controls, while an inexact one corrects just
// the control concerned, with its signals blocked. A spin box paired with a slider only moves the
// slider, whose slot does the writing. The slots also keep dpi_, paper_, colour_mode_ and
// multiout_ current for the area and tone tools.
bool named(const SANE_Option_Descriptor* d, const char* name) { return d && d->name && strcmp(d->name, name) == 0; }

// Only marked for translation here; tr() looks it up when the prompt is shown, so the context name
// must stay that of the dialog class.
const char* speed_prompt = QT_TRANSLATE_NOOP("kx_settingdialog", "This function may cause a decrease in the speed of drawing.");

}  // namespace

// The value goes both ways: callers read it again after the call to learn what the device
// accepted. Info is cleared first, so its bits can be tested even when the call ends before
// reaching the device.
SANE_Status kx_settingdialog::set_option(int number, void* value, SANE_Int* info) {
  if (info) *info = 0;
  if (!api_.control_option_ex) return SANE_STATUS_UNSUPPORTED;
  return api_.control_option_ex(device_, static_cast<uintptr_t>(number), SANE_ACTION_SET_VALUE, value, info);
}

SANE_Status kx_settingdialog::get_option(int number, void* value) {
  if (!api_.control_option_ex) return SANE_STATUS_UNSUPPORTED;
  return api_.control_option_ex(device_, static_cast<uintptr_t>(number), SANE_ACTION_GET_VALUE, value, nullptr);
}

void kx_settingdialog::prompt(const QString& text) {
  QMessageBox box(QMessageBox::Information, tr("Prompt"), text, QMessageBox::Ok, this);
  box.setDefaultButton(static_cast<QPushButton*>(nullptr));
  box.exec();
}

// Gives -1 when no signal is being handled and 0 when the sender has no such property.
// descriptor_of turns both into null, which the slots that need a descriptor test for.
int kx_settingdialog::sender_option() const {
  return sender() ? sender()->property("controls_id").toInt() : -1;
}

// Option numbers start at 1 while options_ starts at 0, so option n is entry n - 1. With 40
// entries, 1 to 40 are found, and 0, 41 or a negative number gives null.
const SANE_Option_Descriptor* kx_settingdialog::descriptor_of(int n) const {
  return n > 0 && static_cast<size_t>(n) <= options_.size() ? options_[static_cast<size_t>(n - 1)].descriptor
                                                           : nullptr;
}

bool kx_settingdialog::eventFilter(QObject* watched, QEvent* event) {
  // The wheel must not move these sliders: a scroll over the page would
  // change the option.
  if (event->type() == QEvent::Wheel && qobject_cast<QSlider*>(watched)) return true;
  return QDialog::eventFilter(watched, event);
}

void kx_settingdialog::slot_checkedClicked() {
  auto* box = qobject_cast<QCheckBox*>(sender());
  const int n = sender_option();
  const SANE_Option_Descriptor* d = descriptor_of(n);
  if (!box || !d) return;
  SANE_Int value = box->isChecked() ? 1 : 0;
  SANE_Int info = 0;
  if (set_option(n, &value, &info) == SANE_STATUS_UNSUPPORTED) {
    SANE_Int current = 0;
    get_option(n, &current);
    {
      // The block ends before the prompt opens, so the box is put back without its signals
      // starting another write, and they flow again while the message is on screen.
      QSignalBlocker quiet(box);
      box->setChecked(current != 0);
    }
    prompt(tr("The funtion is unsupported"));
    return;
  }
  // Reload is tested first: when both bits are set, the refresh covers the adjusted value too.
  if (info & SANE_INFO_RELOAD_OPTIONS) {
    refresh_controls();
  } else if (info & SANE_INFO_INEXACT) {
    QSignalBlocker quiet(box);
    box->setChecked(value != 0);
  }
  // From here on value is what the device left in it, not necessarily what was clicked. multiout_
  // decides whether a later change of "multiout-type" also counts as the colour mode.
  if (named(d, "is-multiout")) multiout_ = value != 0;
  if (named(d, "is-custom-area") && area_button_) area_button_->setEnabled(value == 1);
  if (named(d, "is-custom-gamma") && gamma_button_) gamma_button_->setEnabled(value == 1);
  if ((named(d, "is-rid-morr") || named(d, "is-rid-grid")) && value == 1) prompt(tr(speed_prompt));
  update_scheme_warning();
}

void kx_settingdialog::slot_sliderClicked(int v) {
  auto* slider = qobject_cast<QSlider*>(sender());
  const int n = sender_option();
  if (n == resolution_option_) dpi_ = v;
  QAbstractSpinBox* paired = nullptr;
  // The paired spin box decides how the slider's whole number is read: as the value itself, or as
  // a count of steps. A slider without a pair writes nothing.
  for (const auto& pair : slider_pairs_)
    if (pair.first == slider) paired = pair.second;
  if (!paired) return;
  SANE_Int value;
  auto* spin = qobject_cast<QSpinBox*>(paired);
  auto* dspin = qobject_cast<QDoubleSpinBox*>(paired);
  if (spin) {
    QSignalBlocker quiet(spin);
    spin->setValue(v);
    value = v;
  } else {
    // The slider counts steps of the double box: at a step of 0.01, position 150 is 1.50, sent as
    // 1.5 * 65536 = 98304 in 16.16 fixed point.
    const double x = v * dspin->singleStep();
    // When the move came from the double box itself the values already agree, and the box is left
    // alone while the user is typing in it.
    if (std::fabs(dspin->value() - x) > 1e-9) {
      QSignalBlocker quiet(dspin);
      dspin->setValue(x);
    }
    // Taken from the box rather than from x, so the device gets the value as the box has rounded
    // and limited it.
    value = static_cast<SANE_Int>(std::trunc(dspin->value() * 65536));
  }
  SANE_Int info = 0;
  if (set_option(n, &value, &info) == SANE_STATUS_UNSUPPORTED) {
    SANE_Int current = 0;
    get_option(n, &current);
    {
      QSignalBlocker quiet_slider(slider);
      QSignalBlocker quiet_box(paired);
      slider->setValue(dspin ? static_cast<int>(std::trunc(SANE_UNFIX(current) * 100)) : current);
      if (spin) spin->setValue(current);
      if (dspin) dspin->setValue(SANE_UNFIX(current));
    }
    prompt(tr("The funtion is unsupported"));
    return;
  }
  if (info & SANE_INFO_RELOAD_OPTIONS) {
    refresh_controls();
  } else if (info & SANE_INFO_INEXACT) {
    QSignalBlocker quiet_slider(slider);
    QSignalBlocker quiet_box(paired);
    if (dspin) {
      dspin->setValue(SANE_UNFIX(value));
      // The division can land just under a whole number: 0.29 / 0.01 is slightly less than 29 in
      // doubles. Without the 1e-9, trunc would put the slider at 28.
      slider->setValue(static_cast<int>(std::trunc(dspin->value() / dspin->singleStep() + 1e-9)));
    } else {
      spin->setValue(value);
      slider->setValue(spin->value() / spin->singleStep());
    }
  }
  update_scheme_warning();
}

void kx_settingdialog::slot_spinBoxClicked(int v) {
  auto* box = qobject_cast<QSpinBox*>(sender());
  // A paired box hands its value to the slider and stops, so the option isn't written twice. If
  // the slider already stands there, Qt emits no change and nothing is sent.
  for (const auto& pair : slider_pairs_) {
    if (pair.second == box) {
      pair.first->setValue(box->value());
      return;
    }
  }
  const int n = sender_option();
  SANE_Int value = v;
  SANE_Int info = 0;
  if (set_option(n, &value, &info) == SANE_STATUS_UNSUPPORTED) {
    prompt(tr("The funtion is unsupported"));
    return;
  }
  // Compares the values instead of testing the inexact bit, so any adjustment the device wrote
  // back is shown.
  if (info & SANE_INFO_RELOAD_OPTIONS) {
    refresh_controls();
  } else if (value != v) {
    QSignalBlocker quiet(box);
    box->setValue(value);
  }
  update_scheme_warning();
}

void kx_settingdialog::slot_doubleSpinboxClicked(double v) {
  auto* box = qobject_cast<QDoubleSpinBox*>(sender());
  for (const auto& pair : slider_pairs_) {
    if (pair.second != box) continue;
    // Adding 0.5 before trunc rounds a positive value to the nearest step: 0.29 at a step of 0.01
    // gives about 29.49 and so 29. The slider's slot then does the write.
    const int c = static_cast<int>(std::trunc(v / box->singleStep() + 0.5));
    if (c != pair.first->value()) pair.first->setValue(c);
    return;
  }
}

void kx_settingdialog::slot_string_list_comboBoxClicked() {
  auto* box = qobject_cast<QComboBox*>(sender());
  const int n = sender_option();
  const SANE_Option_Descriptor* d = descriptor_of(n);
  if (!box || !d) return;
  const QString text = box->currentText();
  // A type of 1 means the entries are numbers and travel as one SANE_Int; otherwise the entry
  // travels as UTF-8 text.
  const bool words = box->property("combox_value_type").toInt() == 1;
  if (n == resolution_option_) dpi_ = text.toInt();
  if (n == paper_option_) paper_ = text;
  if (n == mode_option_) colour_mode_ = text;
  // With multiple output on, the kind of output chosen here replaces the colour mode, which
  // gray_mode later reads to pick the gray or colour tone curves.
  if (multiout_ && named(d, "multiout-type")) colour_mode_ = text;
  // A size of 10 gives 24 bytes, and a negative size counts as 0 and gives 4. The buffer therefore
  // has room for a SANE_Int even when the descriptor states no size.
  const size_t size = static_cast<size_t>(std::max(d->size, 0)) * 2 + 4;
  std::vector<char> buffer(std::max(size, sizeof(SANE_Int)), '\0');
  if (words) {
    const SANE_Int word = text.toInt();
    memcpy(buffer.data(), &word, sizeof word);
  } else {
    const std::string utf8 = twainui::fit_utf8(text.toStdString(), buffer.size());
    memcpy(buffer.data(), utf8.data(), utf8.size());
  }
  // Turns a buffer back into the entry's text, by the same number-or-text rule used to fill it. It
  // serves both the value read after a refusal and the one the device adjusted.
  auto shown = [&](const std::vector<char>& b) {
    if (!words) return QString::fromUtf8(b.data());
    SANE_Int word = 0;
    memcpy(&word, b.data(), sizeof word);
    return QString::number(word);
  };
  SANE_Int info = 0;
  if (set_option(n, buffer.data(), &info) == SANE_STATUS_UNSUPPORTED) {
    std::vector<char> current(buffer.size(), '\0');
    get_option(n, current.data());
    {
      QSignalBlocker quiet(box);
      box->setCurrentText(shown(current));
    }
    prompt(tr("The funtion is unsupported"));
    return;
  }
  if (info & SANE_INFO_RELOAD_OPTIONS) {
    refresh_controls();
  } else if (info & SANE_INFO_INEXACT) {
    QSignalBlocker quiet(box);
    box->setCurrentText(shown(buffer));
  }
  // Reads the box again instead of using text, since the device's answer may have moved it to
  // another entry.
  if (named(d, "direction") && box->currentText() == QString("自动文本方向识别°")) prompt(tr(speed_prompt));
  if (named(d, "scan-mode") && box->currentText() == QString("扫描指定张数")) {
    const int count_option = option_by_name("scan-count");
    // Starts at 0, so a count that can't be read is handled like one that is too low and is
    // written as 1.
    SANE_Int count = 0;
    get_option(count_option, &count);
    if (count < 2) {
      SANE_Int one = 1;
      SANE_Int ignored = 0;
      set_option(count_option, &one, &ignored);
    }
  }
  update_scheme_warning();
}

void kx_settingdialog::slot_lineEditInput() {
  auto* edit = qobject_cast<QLineEdit*>(sender());
  const int n = sender_option();
  const SANE_Option_Descriptor* d = descriptor_of(n);
  if (!edit || !d) return;
  // A typed text longer than the value buffer is cut at a character boundary.
  std::vector<char> buffer(static_cast<size_t>(std::max(d->size, 0)) * 2 + 4, '\0');
  const std::string utf8 = twainui::fit_utf8(edit->text().toStdString(), buffer.size());
  memcpy(buffer.data(), utf8.data(), utf8.size());
  SANE_Int info = 0;
  if (set_option(n, buffer.data(), &info) == SANE_STATUS_UNSUPPORTED) {
    prompt(tr("The funtion is unsupported"));
    return;
  }
  if (info & SANE_INFO_RELOAD_OPTIONS) {
    refresh_controls();
  } else if (info & SANE_INFO_INEXACT) {
    QSignalBlocker quiet(edit);
    // The buffer now holds the text the device settled on in place of the typed one.
    edit->setText(QString::fromUtf8(buffer.data()));
  }
  update_scheme_warning();
}

void kx_settingdialog::slot_pushButtonClicked() {
  const int n = sender_option();
  SANE_Int info = 0;
  if (!api_.control_option_ex) return;
  // A button has no value, so a null pointer is passed; the write itself is the press. The status
  // is kept because the failure text below is looked up from it.
  const SANE_Status status =
      api_.control_option_ex(device_, static_cast<uintptr_t>(n), SANE_ACTION_SET_VALUE, nullptr, &info);
  if (status == SANE_STATUS_UNSUPPORTED) {
    prompt(tr("The funtion is unsupported"));
    return;
  }
  // A button that failed (Help without its manual) says why, in the driver's words.
  if (status != SANE_STATUS_GOOD && api_.strstatus) {
    prompt(QString::fromUtf8(api_.strstatus(status)));
    return;
  }
  if (info & SANE_INFO_RELOAD_OPTIONS) refresh_controls();
  const SANE_Option_Descriptor* d = api_.get_option_descriptor_ex(device_, static_cast<uintptr_t>(n));
  if (named(d, "restore")) {
    // The same call with a null scheme as in restore_2_default_settings. The warning follows it
    // because it compares what the device holds by then.
    apply_scheme_to_device(device_, &api_, nullptr);
    update_scheme_warning();
  }
}

void kx_settingdialog::slot_buttonAboutClicked() {
  // One row of the box: a format with one %1, the option to read, and whether the answer is an
  // integer or text, which selects the variable handed to the device.
  struct line {
    const char* text;
    unsigned id;
    bool number;
  };
  static const line lines[] = {
      {QT_TRANSLATE_NOOP("kx_settingdialog", "<p>Device model: %1</p>"), 0x8855, false},
      {QT_TRANSLATE_NOOP("kx_settingdialog", "<p>Driver version: %1</p>"), 0x884A, false},
      {QT_TRANSLATE_NOOP("kx_settingdialog", "<p>Firmware number: %1</p>"), 0x8857, false},
      {QT_TRANSLATE_NOOP("kx_settingdialog", "<p>Serial number: %1</p>"), 0x8856, false},
      {QT_TRANSLATE_NOOP("kx_settingdialog", "<p>Roller count: %1</p>"), 0x9902, true},
      {QT_TRANSLATE_NOOP("kx_settingdialog", "<p>History count: %1</p>"), 0x8849, true},
      {QT_TRANSLATE_NOOP("kx_settingdialog", "<p>Initial startup time: %1</p>"), 0x8866, false},
  };
  QString body;
  for (const line& l : lines) {
    // Fresh for each row, so a failed read can't show the row before it.
    char text[256] = {0};
    SANE_Int number = 0;
    const bool read = api_.control_option_ex &&
                      api_.control_option_ex(device_, l.id, SANE_ACTION_GET_VALUE,
                                             l.number ? static_cast<void*>(&number) : static_cast<void*>(text),
                                             nullptr) == SANE_STATUS_GOOD;
    // Ends the text even if the device filled all 256 bytes.
    text[sizeof text - 1] = '\0';
    const QString value =
        !read ? tr("Not supported") : l.number ? QString::number(number) : QString::fromUtf8(text);
    body += tr(l.text).arg(value);
  }
  QMessageBox box(QMessageBox::NoIcon, tr("about ") + QString::fromStdString(device_name_), body, QMessageBox::Ok,
                  this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  box.setObjectName("about_box");
  box.setStyleSheet("QLabel{min-width: 280px;}");
  box.exec();
}
