// The scan-settings dialog: one control (or slider pair) per option of the
// open device, on pages after the option groups, every change applied at
// once through the sane_api_table; the device's configuration schemes in the
// left column.
//
// Threads: GUI thread only. Owned by itself (deleted on close) or deleted by
// the Manager after detach(); holds one reference to its scheme store and one
// to its current scheme.
//
// Its members live in files by subject:
//   kx_settingdialog_build.cpp    construction: options read, controls built, pages
//   kx_settingdialog_changes.cpp  each control's change set on the device, its answer followed
//   kx_settingdialog_schemes.cpp  schemes and closing
//   kx_settingdialog_tools.cpp    the custom-area and tone-curve tools
#pragma once

#include <sane/sane.h>

#include <QDialog>
#include <QString>
#include <QVariant>

#include <string>
#include <utility>
#include <vector>

#include "custom_tone_record.h"
#include "scanner_cfg.h"
#include "twain_ui_api.h"

class QAbstractSpinBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;
class Manager;

class kx_settingdialog : public QDialog {
  Q_OBJECT

 public:
  kx_settingdialog(Manager* manager, SANE_Handle device, const sane_api_table* api, bool with_scan,
                   const char* device_name, gb::scanner_cfg* store, ui_result_callback callback,
                   QWidget* parent = nullptr);
  ~kx_settingdialog() override;

  // The owner is gone: nothing is reported from now on.
  void detach();

 private slots:
  void slot_checkedClicked();
  void slot_sliderClicked(int value);
  void slot_spinBoxClicked(int value);
  void slot_doubleSpinboxClicked(double value);
  void slot_string_list_comboBoxClicked();
  void slot_pushButtonClicked();
  void slot_lineEditInput();
  void slot_cutButtonClicked();
  void slot_gammaButtonClicked();
  void slot_buttonAboutClicked();
  void slot_buttonScanClicked();
  void slot_buttonOkClicked();
  void slot_buttonCancelClicked();
  void slot_pushButton_scheme_management();
  void on_current_scheme_changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  struct option_entry {
    const SANE_Option_Descriptor* descriptor;
    QVariant value;
  };

  // Building (kx_settingdialog_build.cpp).
  void load_options();
  void build_controls();
  void build_scheme_group(QWidget* group);
  QWidget* build_option(int number, const SANE_Option_Descriptor* d, QHBoxLayout* buttons, QFormLayout* form);
  void refresh_controls();
  void refresh_control(int number);
  std::vector<QWidget*> controls_of_option(int number) const;
  int option_by_name(const char* name, const SANE_Option_Descriptor** descriptor = nullptr) const;
  void remember(int number, const SANE_Option_Descriptor* d);

  // Applying changes (kx_settingdialog_changes.cpp).
  SANE_Status set_option(int number, void* value, SANE_Int* info);
  SANE_Status get_option(int number, void* value);
  void prompt(const QString& text);
  int sender_option() const;
  // The descriptor of option n, or null when the dialog has no such option.
  const SANE_Option_Descriptor* descriptor_of(int n) const;

  // The area and tone-curve tools (kx_settingdialog_tools.cpp).
  bool gray_mode() const;

  // Schemes and closing (kx_settingdialog_schemes.cpp).
  void capture_settings(gb::sane_config_schm* scheme);
  void update_scheme_warning();
  void update_scheme_buttons();
  void revert_settings();
  void restore_2_default_settings();
  void refill_scheme_box();

  bool detached_ = false;
  gb::ref_ptr<gb::scanner_cfg> store_;
  gb::sane_config_schm* scheme_ = nullptr;
  gb::ref_ptr<gb::sane_config_schm> defaults_;
  QPushButton* add_button_ = nullptr;
  QPushButton* save_button_ = nullptr;
  QPushButton* delete_button_ = nullptr;
  QPushButton* delete_all_button_ = nullptr;
  QLabel* warning_label_ = nullptr;
  QPushButton* restore_button_ = nullptr;
  QLabel* area_label_ = nullptr;
  QPushButton* area_button_ = nullptr;
  QPushButton* gamma_button_ = nullptr;
  int result_ = 2;
  Manager* manager_;
  sane_api_table api_;
  SANE_Handle device_;
  bool with_scan_;
  std::string device_name_;
  std::vector<option_entry> options_;
  std::vector<option_entry> opening_;
  std::vector<std::pair<QSlider*, QAbstractSpinBox*>> slider_pairs_;
  std::vector<std::pair<int, const SANE_Option_Descriptor*>> index_;
  std::vector<QWidget*> controls_;
  int resolution_option_ = -1;
  int dpi_ = 200;
  int paper_option_ = -1;
  QString paper_;
  int tl_x_ = -1, tl_y_ = -1, br_x_ = -1, br_y_ = -1;
  double area_left_ = 0.0, area_top_ = 0.0, area_right_ = 210.0, area_bottom_ = 297.0;
  int mode_option_ = -1;
  QString colour_mode_;
  custom_tone_record tone_;
  custom_tone_record opening_tone_{};
  QComboBox* scheme_box_ = nullptr;
  int scheme_panel_growth_ = 0;  // what the scheme panel's texts added to its width
  ui_result_callback callback_;
  bool multiout_ = false;
};
