// SANE back-end selection: loading the chosen library and resolving its 13
// entry points, in a fixed order, into the table.
#include "dialog_source_select.h"

#include <QMessageBox>

#include <cstdio>

namespace {

// Entry point suffix and the table entry it fills, in lookup order;
// get_select_fd and io_control are not looked up.
struct lookup_row {
  const char* function;
  // Position in sane_api_table, counted in pointers.
  size_t entry;
};
// The numbers depend on the order of the table's members; a change there must be made here too.
const lookup_row lookup_order[] = {
    {"init", 13},  {"exit", 14},           {"get_devices", 0}, {"open", 1},
    {"close", 2},  {"start", 6},           {"read", 7},        {"cancel", 8},
    {"set_io_mode", 9}, {"strstatus", 11}, {"get_parameters", 5},
    {"get_option_descriptor", 3}, {"control_option", 4},
};

}  // namespace

Dialog_Source_Select::Dialog_Source_Select(std::vector<std::pair<std::string, std::string>> sources, QWidget* parent)
    : QDialog(parent), sources_(std::move(sources)) {
  ui_.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  // Rows follow the order of sources_, so a row number is also its index there.
  for (const auto& source : sources_) ui_.listWidget->addItem(QString::fromStdString(source.first));
  if (!sources_.empty()) ui_.listWidget->setCurrentRow(0);
}

bool Dialog_Source_Select::resolve(KxDll library, const std::string& backend) {
  // Starts zeroed, so entries 10 and 12, which no row fills, stay null. Being local, it leaves
  // table_ untouched when a lookup fails.
  sane_api_table table{};
  void** entries = reinterpret_cast<void**>(&table);
  for (const lookup_row& row : lookup_order) {
    char name[256];
    // Back end "test" and suffix "init" give "sane_test_init".
    snprintf(name, sizeof name, "sane_%s_%s", backend.c_str(), row.function);
    void* address = nullptr;
    if (KxBase_GetDllProcAddress(library, name, &address) != KXBASE_ERR_OK || !address) return false;
    entries[row.entry] = address;
  }
  table_ = table;
  return true;
}

void Dialog_Source_Select::on_pushButton_OK_clicked() {
  const int row = ui_.listWidget->currentRow();
  // Without a selected row OK does nothing and the dialog stays open.
  if (row < 0 || static_cast<size_t>(row) >= sources_.size()) return;
  const auto& source = sources_[static_cast<size_t>(row)];
  // By file name first, so the loader's search order applies.
  char file_name[260] = {0};
  KxDll library = nullptr;
  // If no file name can be taken from the path, the path itself is tried, cut to fit the buffer.
  if (KxBase_GetFileName(source.second.c_str(), file_name, sizeof file_name) != KXBASE_ERR_OK)
    snprintf(file_name, sizeof file_name, "%s", source.second.c_str());
  // The full path is tried only after the first load failed.
  if (KxBase_CreateDll(file_name, &library) != KXBASE_ERR_OK &&
      KxBase_CreateDll(source.second.c_str(), &library) != KXBASE_ERR_OK) {
    QMessageBox::information(this, tr("tips"), tr("Load library failed"), QMessageBox::Ok);
    return;
  }
  if (!resolve(library, source.first)) {
    // Nobody takes over a library that lacks an entry point, so it is released here.
    KxBase_DestroyDll(library);
    QMessageBox::information(this, tr("tips"), tr("Find function failed"), QMessageBox::Ok);
    return;
  }
  // The results are set only once everything is resolved, so a failed try leaves them as they
  // were.
  name_ = source.first;
  library_ = library;
  accept();
}

void Dialog_Source_Select::on_pushButton_Cancel_clicked() { reject(); }

void Dialog_Source_Select::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) ui_.retranslateUi(this);
  QDialog::changeEvent(event);
}
