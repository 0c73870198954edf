// TWAIN source selection: "<product name> <major>.<minor>" per identity, the
// last one bearing the default name preselected.
#include "dialog_twain_source_select.h"

#include <cstdio>
#include <cstring>

namespace {

// The name field need not end with a zero.
std::string product_name(const Twpp::TW_IDENTITY& id) {
  // The search for the zero stops at the field's size, so a name that fills it is taken whole.
  return std::string(id.ProductName, strnlen(id.ProductName, sizeof id.ProductName));
}

}  // namespace

Dialog_Twain_Source_Select::Dialog_Twain_Source_Select(const std::vector<Twpp::TW_IDENTITY>& sources,
                                                       const std::string& default_name, QWidget* parent)
    : QDialog(parent), sources_(sources) {
  ui_.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  int current = -1;
  for (size_t i = 0; i < sources_.size(); ++i) {
    char text[256];
    // Version numbers 2 and 1 give "<product name> 2.1"; a longer text is cut to the buffer.
    snprintf(text, sizeof text, "%s %u.%u", product_name(sources_[i]).c_str(), sources_[i].Version.MajorNum,
             sources_[i].Version.MinorNum);
    ui_.listWidget->addItem(QString::fromUtf8(text));
    // The loop goes on after a match, so of several equal names the last wins.
    if (product_name(sources_[i]) == default_name) current = static_cast<int>(i);
  }
  // Without a match the first row is taken; an empty list keeps -1 and selects nothing.
  if (current < 0 && !sources_.empty()) current = 0;
  if (current >= 0) ui_.listWidget->setCurrentRow(current);
}

void Dialog_Twain_Source_Select::on_pushButton_OK_clicked() {
  const int row = ui_.listWidget->currentRow();
  // The row is -1 when nothing is selected; the dialog then stays open and chosen_ is unchanged.
  if (row < 0 || static_cast<size_t>(row) >= sources_.size()) return;
  chosen_ = sources_[static_cast<size_t>(row)];
  accept();
}

void Dialog_Twain_Source_Select::on_pushButton_Cancel_clicked() { reject(); }

// The item can be ignored, as the double click has already made its row the current one.
void Dialog_Twain_Source_Select::on_listWidget_itemDoubleClicked(QListWidgetItem*) { on_pushButton_OK_clicked(); }

void Dialog_Twain_Source_Select::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_.retranslateUi(this);
  QDialog::changeEvent(event);
}
