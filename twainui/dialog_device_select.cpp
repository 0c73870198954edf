// Device selection: one row per candidate, mapped back by the candidate's id.
#include "dialog_device_select.h"

#include <string>

namespace {

// The model's name, before the first " - ": the SANE library names a second
// scanner of a model "<model> - 1", the first one "<model>".
std::string base_name(const std::string& name) { return name.substr(0, name.find(" - ")); }

}  // namespace

Dialog_device_select::Dialog_device_select(const std::vector<device_candidate>& devices, QWidget* parent)
    : QDialog(parent), devices_(devices) {
  ui_.setupUi(this);
  setWindowFlags(Qt::WindowFlags(0x4001B));
  for (const device_candidate& d : devices_) {
    QString text = QString::fromStdString(d.name);
    if (devices_.size() >= 2) {
      for (const device_candidate& other : devices_) {
        if (&other != &d && base_name(other.name) == base_name(d.name)) {
          text += QString(" (SN %1)").arg(QString::fromStdString(d.serial));
          break;
        }
      }
    }
    // The row keeps its candidate's id: a text with a suffix names no device.
    auto* item = new QListWidgetItem(text, ui_.listWidget);
    item->setData(Qt::UserRole, d.id);
  }
  if (!devices_.empty()) ui_.listWidget->setCurrentRow(0);
}

void Dialog_device_select::on_pbtn_ok_clicked() {
  QListWidgetItem* item = ui_.listWidget->currentItem();
  chosen_ = item ? item->data(Qt::UserRole).toInt() : -1;
  accept();
}

void Dialog_device_select::on_pbtn_cancel_clicked() {
  chosen_ = -1;
  reject();
}

void Dialog_device_select::on_listWidget_itemDoubleClicked(QListWidgetItem*) { on_pbtn_ok_clicked(); }

void Dialog_device_select::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_.retranslateUi(this);
  QDialog::changeEvent(event);
}
