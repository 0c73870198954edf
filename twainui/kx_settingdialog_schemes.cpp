// The settings dialog's schemes and closing: capturing the device's values
// into a scheme, the warning when they differ from the chosen one, the
// scheme buttons, and OK, Cancel and Scan.
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <cstring>
#include <vector>

#include "apply_scheme.h"
#include "dialog_input.h"
#include "kx_settingdialog.h"
#include "lang.h"
#include "sane_ex.h"

namespace {

// Keeps three things in step: the values on the device, the schemes in the store and the entry
// shown in scheme_box_. capture_settings reads the device into a scheme, and update_scheme_warning
// uses it on a temporary one to compare the device with the chosen scheme. Choosing or restoring a
// scheme goes the other way: it is applied to the device, and the controls are then refreshed.
// scheme_ holds a counted reference that is released before it is replaced. On closing, a result
// of 0 selects and saves the scheme, and any other result writes the opening values back.
bool named(const SANE_Option_Descriptor* d, const char* name) { return d && d->name && strcmp(d->name, name) == 0; }

// Without a custom area the corners have no meaning, so capture_settings drops them and leftover
// coordinates are not recorded.
void remove_area(gb::sane_config_schm* scheme) {
  for (const char* name : {"tl-x", "tl-y", "br-x", "br-y"}) scheme->remove_config(name);
}

}  // namespace

void kx_settingdialog::refill_scheme_box() {
  std::vector<std::string> names;
  if (store_) store_->get_all_schemes(names);
  scheme_box_->clear();
  for (const std::string& name : names) scheme_box_->addItem(QString::fromStdString(name));
  const QString current = store_ ? QString::fromStdString(store_->get_current_scheme_name()) : QString();
  // findText gives -1 for a name that isn't listed, for instance when there is no store; entry 0
  // is then chosen.
  const int index = scheme_box_->findText(current);
  scheme_box_->setCurrentIndex(index >= 0 ? index : 0);
}

// Null stands for the current scheme_. The values come from the device, not from the controls, so
// adjustments the device made are included.
void kx_settingdialog::capture_settings(gb::sane_config_schm* scheme) {
  if (!scheme) scheme = scheme_;
  if (!scheme || !api_.control_option_ex) return;
  SANE_Int count = 0;
  // Option 0 holds the number of options, itself included: a count of 40 means options 1 to 39. If
  // the read fails the count stays 0 and the scheme is left with the defaults, without an area.
  api_.control_option_ex(device_, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
  scheme->copy_default_value(defaults_.get());
  if (count < 2) {
    remove_area(scheme);
    return;
  }
  bool custom_area = false;
  bool custom_gamma = false;
  for (int n = 1; n < count; ++n) {
    const SANE_Option_Descriptor* d = api_.get_option_descriptor_ex(device_, static_cast<uintptr_t>(n));
    if (!d) continue;
    // These three types all fit in one SANE_Int. Buttons and groups match neither branch, as they
    // have no value to keep.
    if (d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) {
      SANE_Int value = 0;
      SANE_Int info = 0;
      api_.control_option_ex(device_, static_cast<uintptr_t>(n), SANE_ACTION_GET_VALUE, &value, &info);
      scheme->config_changed(n, &value, sizeof value, false);
      if (named(d, "is-custom-area")) custom_area = value == 1;
      if (named(d, "is-custom-gamma")) custom_gamma = value == 1;
    } else if (d->type == SANE_TYPE_STRING) {
      std::vector<char> buffer(static_cast<size_t>(std::max(d->size, 0)) * 2 + 4, '\0');
      api_.control_option_ex(device_, static_cast<uintptr_t>(n), SANE_ACTION_GET_VALUE, buffer.data(), nullptr);
      // Guarantees an end for the text, whatever the device wrote into the buffer.
      buffer.back() = '\0';
      // Texts are stored in the default language so that a scheme doesn't depend on the language
      // of the interface. When the conversion gives null, the device's own text is kept.
      const char* stored = to_default_language(buffer.data(), nullptr);
      const std::string text = stored ? stored : buffer.data();
      scheme->config_changed(n, text.data(), text.size(), false);
    }
  }
  // Must follow the loop, which recorded only the plain on/off value. The second call, by name,
  // records the unit of the area instead, copied to a local int32_t because its address and size
  // are passed on.
  if (custom_area) {
    const int32_t unit = area_unit_index;
    scheme->config_changed("is-custom-area", &unit, sizeof unit, true);
  } else {
    remove_area(scheme);
  }
  if (custom_gamma) {
    // Filled with the initial curves first, so the scheme gets a usable record even if the device
    // doesn't answer.
    custom_tone_record record = initial_tone_record();
    api_.control_option_ex(device_, SANE_OPT_ID_CUSTOM_GAMMA, SANE_ACTION_GET_VALUE, &record, nullptr);
    scheme->config_changed("is-custom-gamma", &record, sizeof record, true);
  }
}

void kx_settingdialog::update_scheme_warning() {
  if (!warning_label_ || !scheme_box_) return;
  const QString text = scheme_box_->currentText();
  gb::ref_ptr<gb::sane_config_schm> selected(store_ ? store_->get_scheme(text.toStdString().c_str()) : nullptr);
  bool warn = false;
  if (selected) {
    // Captured into a temporary scheme, so checking changes neither scheme_ nor the store. Both
    // ref_ptr holders drop their references on return.
    gb::ref_ptr<gb::sane_config_schm> state(new gb::sane_config_schm());
    capture_settings(state.get());
    warn = !state->is_equal(selected.get());
  }
  // One arg() call fills both places, as Qt replaces every occurrence of the lowest-numbered
  // marker.
  warning_label_->setText(tr("The current parameter settings are inconsistent with the configuration scheme '%1'. "
                             "To use the configuration scheme '%1' parameters, please click the restore button")
                              .arg(text));
  warning_label_->setVisible(warn);
  restore_button_->setVisible(warn);
}

void kx_settingdialog::update_scheme_buttons() {
  // Entry 0 is the default scheme, which can be neither deleted nor overwritten with these
  // buttons.
  const bool named_scheme = scheme_box_->currentIndex() != 0;
  delete_button_->setEnabled(named_scheme);
  save_button_->setEnabled(named_scheme);
  delete_all_button_->setEnabled(scheme_box_->count() > 1);
}

void kx_settingdialog::revert_settings() {
  if (!api_.control_option_ex) return;
  for (size_t i = 0; i < opening_.size(); ++i) {
    const SANE_Option_Descriptor* d = opening_[i].descriptor;
    // Writing to a button would press it, and a group has no value, so both are passed over. The
    // index still counts them, as entry i is always option i + 1.
    if (!d || d->type == SANE_TYPE_BUTTON || d->type == SANE_TYPE_GROUP) continue;
    const auto n = static_cast<uintptr_t>(i + 1);
    SANE_Int info = 0;
    if (d->type == SANE_TYPE_STRING) {
      const std::string text = opening_[i].value.toString().toStdString();
      // Takes the larger of the two needs: for a size of 10 and a text of 30 bytes that is max(24,
      // 31) = 31, which leaves room for the closing zero.
      std::vector<char> buffer(std::max(static_cast<size_t>(std::max(d->size, 0)) * 2 + 4, text.size() + 1), '\0');
      memcpy(buffer.data(), text.data(), text.size());
      api_.control_option_ex(device_, n, SANE_ACTION_SET_VALUE, buffer.data(), &info);
    } else {
      SANE_Int value = opening_[i].value.toInt();
      if (d->type == SANE_TYPE_BOOL) value = value ? 1 : 0;
      api_.control_option_ex(device_, n, SANE_ACTION_SET_VALUE, &value, &info);
    }
    if (named(d, "is-custom-gamma")) {
      // The curves aren't part of the flag's value and have to be written separately. A copy is
      // sent so that whatever the device writes back can't alter opening_tone_.
      custom_tone_record record = opening_tone_;
      api_.control_option_ex(device_, SANE_OPT_ID_CUSTOM_GAMMA, SANE_ACTION_SET_VALUE, &record, nullptr);
    }
  }
}

// Leaves the controls as they are; a caller that wants them to show the new values calls
// refresh_controls afterwards.
void kx_settingdialog::restore_2_default_settings() {
  apply_scheme_to_device(device_, &api_, nullptr);
  update_scheme_warning();
}

// The order matters: the scheme goes to the device, the controls are read back from it, and the
// warning then compares the result. If the store has no scheme of that name, scheme_ becomes null.
void kx_settingdialog::on_current_scheme_changed() {
  update_scheme_buttons();
  if (scheme_) scheme_->release();
  scheme_ = store_ ? store_->get_scheme(scheme_box_->currentText().toStdString().c_str()) : nullptr;
  apply_scheme_to_device(device_, &api_, scheme_);
  refresh_controls();
  update_scheme_warning();
}

void kx_settingdialog::slot_pushButton_scheme_management() {
  QObject* button = sender();
  const QString text = scheme_box_->currentText();
  const int index = scheme_box_->currentIndex();
  if (button == add_button_) {
    if (text.isEmpty() || index < 0) return;
    Dialog_Input input(this);
    input.set_text(text);
    input.setWindowTitle(tr("Add new scheme"));
    if (input.exec() != QDialog::Accepted) return;
    const QString name = input.get_text();
    // These spellings of the default scheme are refused even when the box shows it under another
    // one.
    bool taken = name == "Default setting" || name == "default_setting" || name == QString("默认设置");
    for (int i = 0; i < scheme_box_->count(); ++i) taken = taken || scheme_box_->itemText(i) == name;
    if (taken) {
      QMessageBox::information(this, tr("tips"), tr("The configuration scheme already exists"), QMessageBox::Ok);
      update_scheme_buttons();
      return;
    }
    {
      // Adding an entry can change the current index. With signals on, that could switch schemes
      // and overwrite the device's values before they are captured.
      QSignalBlocker quiet(scheme_box_);
      scheme_box_->addItem(name);
    }
    auto* scheme = new gb::sane_config_schm();
    if (scheme_) {
      scheme_->end_setting(true);
      scheme_->release();
    }
    scheme->set_scheme_name(name.toStdString().c_str());
    scheme_ = scheme;
    // Captured before it is added and saved, so the values written to disk are the ones now on the
    // device.
    capture_settings(scheme_);
    if (store_) {
      store_->add_scheme(scheme_, name.toStdString().c_str());
      store_->save();
    }
    {
      QSignalBlocker quiet(scheme_box_);
      // addItem put the new name last. It has to be current before the warning is updated, which
      // looks the scheme up by the text shown.
      scheme_box_->setCurrentIndex(scheme_box_->count() - 1);
    }
    update_scheme_warning();
  } else if (button == save_button_) {
    gb::ref_ptr<gb::sane_config_schm> scheme(store_ ? store_->get_scheme(text.toStdString().c_str()) : nullptr);
    // If the store has no scheme of this name the argument is null, and the capture goes into
    // scheme_.
    capture_settings(scheme.get());
    if (store_) store_->save();
    update_scheme_warning();
  } else if (button == delete_button_) {
    if (text.isEmpty()) return;
    QMessageBox ask(QMessageBox::Question, tr("be sure to delete the configuration"),
                    tr("Are you sure you want to delete the configuration \"") + text + tr("\" ?"),
                    QMessageBox::Yes | QMessageBox::No, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (ask.exec() != QMessageBox::Yes) {
      update_scheme_buttons();
      return;
    }
    if (store_) store_->remove_scheme(text.toStdString().c_str());
    scheme_box_->removeItem(index);
    // Removing the entry made another one current; its scheme is now loaded and applied, so the
    // device doesn't keep the deleted scheme's values.
    on_current_scheme_changed();
    if (store_) store_->save();
  } else if (button == delete_all_button_) {
    QMessageBox ask(QMessageBox::Question, tr("be sure to delete the configuration"),
                    tr("Are you sure you want to delete the configuration?"), QMessageBox::Yes | QMessageBox::No, this,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (ask.exec() != QMessageBox::Yes) {
      update_scheme_buttons();
      return;
    }
    restore_2_default_settings();
    refresh_controls();
    scheme_box_->clear();
    if (store_) {
      store_->remove_all_schemes();
      store_->save();
    }
    std::vector<std::string> names;
    // The list is filled again from what the store still holds after the removal, and the last
    // name added ends up selected.
    if (store_) store_->get_all_schemes(names);
    for (const std::string& name : names) {
      scheme_box_->addItem(QString::fromStdString(name));
      scheme_box_->setCurrentIndex(scheme_box_->count() - 1);
    }
  } else if (button == restore_button_) {
    if (scheme_) scheme_->release();
    // Fetched from the store again and applied, which undoes the changes made on the device since
    // the scheme was chosen.
    scheme_ = store_ ? store_->get_scheme(text.toStdString().c_str()) : nullptr;
    apply_scheme_to_device(device_, &api_, scheme_);
    refresh_controls();
    update_scheme_warning();
  }
  update_scheme_buttons();
}

void kx_settingdialog::slot_buttonOkClicked() {
  result_ = 0;
  close();
}

void kx_settingdialog::slot_buttonCancelClicked() {
  result_ = 1;
  close();
}

void kx_settingdialog::slot_buttonScanClicked() {
  // The dialog stays open. Closing it later without OK finds this nonzero result, and closeEvent
  // then reverts the settings.
  result_ = 3;
  if (!detached_ && callback_) callback_(UI_RESULT_SCAN);
}

void kx_settingdialog::keyPressEvent(QKeyEvent* event) {
  // Handled here so that QDialog doesn't use Return to click its default button.
  if (event->key() == Qt::Key_Return) {
    slot_buttonOkClicked();
    return;
  }
  QDialog::keyPressEvent(event);
}

void kx_settingdialog::closeEvent(QCloseEvent* event) {
  if (result_ != 0) {
    revert_settings();
  } else if (store_) {
    if (scheme_) scheme_->release();
    scheme_ = store_->get_scheme(scheme_box_->currentText().toStdString().c_str());
    // Only the default entry takes over the device's values on OK. A named scheme is merely
    // selected and keeps what was last captured into it.
    if (scheme_box_->currentIndex() == 0) {
      if (scheme_) scheme_->release();
      scheme_ = store_->get_scheme(gb::scanner_cfg::default_scheme_name().c_str());
      capture_settings(scheme_);
    }
    // Selected before saving, so the choice is stored too and refill_scheme_box can find it as the
    // current scheme.
    if (scheme_) store_->select_scheme(scheme_->get_scheme_name().c_str());
    store_->save();
  }
  event->accept();
}
