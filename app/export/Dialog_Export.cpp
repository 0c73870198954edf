// The export dialog: file dialog set-up, the replaced name field, format choice, page range and the accepted choices.
#include "export/Dialog_Export.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "config/app_config.h"
#include "dialogs/Dialog_WriteSettings.h"
#include "dialogs/embedded_file_dialog.h"
#include "export/export_choices.h"
#include "saving/image_saving.h"
#include "ui_Dialog_Export.h"

namespace {

// Runs the export dialog around an embedded QFileDialog. A typed name goes from m_nameEdit through
// on_file_dialog_textChanged, which adds m_suffix, into the hidden field that the file dialog
// reads. Choosing a filter changes m_format and m_suffix, which later steps rely on. On acceptance
// the chosen path is split, the pages are worked out and the choices are stored, so that the next
// dialog starts with them. The path and page getters have values only after that.
QRegularExpressionValidator* fileNameValidator(QObject* parent) {
  return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]+$")), parent);
}

// Gives, for row 0, "JPG - JPEG / JFIF(*.jpg)". The description keeps the texts distinct where two
// rows share a suffix, as the two .pdf rows do, and on_filterSelected needs that to find the row
// again.
QString filterOf(int row) {
  return QString::fromLatin1(kExportFormats[row].description) + "(*" + kExportFormats[row].suffix + ")";
}

}  // namespace

Dialog_Export::Dialog_Export(int total, const QList<uint32_t>& chosen, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_Export>()), m_total(total), m_chosen(chosen) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);

  QFileDialog* files = ui->fileDialog;
  embedSaveFileDialog(files);
  QStringList filters;
  // Filters are added in table order, so a filter's position in the list is its row in
  // kExportFormats.
  for (int row = 0; row < kExportFormatCount; ++row) filters << filterOf(row);
  files->setNameFilters(filters);
  connect(files, &QFileDialog::accepted, this, &Dialog_Export::on_dialog_accepted);
  connect(files, &QFileDialog::rejected, this, &Dialog_Export::close);
  connect(files, &QFileDialog::filterSelected, this, &Dialog_Export::on_filterSelected);

  replaceNameField();
  if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    name->setValidator(fileNameValidator(name));

  // These ids are the values stored as "exportType" and compared in on_dialog_accepted, so
  // changing them changes the meaning of stored settings.
  m_rangeGroup = new QButtonGroup(this);
  m_rangeGroup->addButton(ui->radio_chosenPages, 0);
  m_rangeGroup->addButton(ui->radio_allPages, 1);
  m_rangeGroup->addButton(ui->radio_nominatedPages, 2);
  ui->lineEdit_nominatePages->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,-]+$")), this));

  m_format = exportFormatRow(getConfigInt("export", "suffix", 0));
  files->selectNameFilter(filters.at(m_format));
  m_suffix = QString::fromLatin1(kExportFormats[m_format].suffix);
  const int flags = kExportFormats[m_format].flags;
  ui->check_saveAsMulti->setEnabled(flags & kExportMultiPage);
  // A stored tick counts only if the format can hold several pages: .jpg has flags 1, and 1 & 2 is
  // 0, so the box starts clear even when true is stored.
  ui->check_saveAsMulti->setChecked((flags & kExportMultiPage) && getConfigBool("export", "saveAsMulti", false));
  ui->btn_option->setEnabled(flags & kExportHasOptions);

  const int exportType = getConfigInt("export", "exportType", 0);
  // A stored value other than 0 or 1 selects the nominated pages.
  QAbstractButton* start = exportType == 0   ? ui->radio_chosenPages
                           : exportType == 1 ? ui->radio_allPages
                                             : ui->radio_nominatedPages;
  start->setChecked(true);
  // The toggled slot runs only when radio_nominatedPages changes state, so the starting state of
  // the range widgets is set here for every choice.
  const bool nominated = start == ui->radio_nominatedPages;
  ui->lab_nominatePages->setEnabled(nominated);
  ui->lineEdit_nominatePages->setEnabled(nominated);
  ui->lab_warning->setEnabled(nominated);
  ui->lab_warning->setVisible(nominated);
  if (nominated) showRangeWarning();
  ui->label_ocrType->hide();
  ui->comboBox_ocrType->hide();
}

Dialog_Export::~Dialog_Export() = default;

// Our own name field takes the place of the file dialog's, which stays hidden
// and keeps the name the dialog reads. Without the three children it needs,
// the file dialog keeps its own field.
void Dialog_Export::replaceNameField() {
  QFileDialog* files = ui->fileDialog;
  m_dialogNameEdit = files->findChild<QLineEdit*>();
  m_listView = files->findChild<QListView*>();
  // The Save button by its role: its text differs by language.
  if (auto* buttons = files->findChild<QDialogButtonBox*>())
    for (QAbstractButton* button : buttons->buttons())
      if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) m_saveButton = qobject_cast<QPushButton*>(button);
  QLayout* layout = files->layout();
  // On this return m_nameEdit stays null and the slots that use these pointers are not connected,
  // so they never meet a null one.
  if (!m_dialogNameEdit || !m_listView || !m_saveButton || !layout) return;

  m_nameEdit = new QLineEdit(files);
  m_nameEdit->setObjectName(QStringLiteral("exportNameEdit"));
  m_nameEdit->setValidator(fileNameValidator(m_nameEdit));
  // replaceWidget hands the old layout item to the caller, hence the delete. The widget itself is
  // not deleted with it and lives on as the hidden field.
  QLayoutItem* old = layout->replaceWidget(m_dialogNameEdit, m_nameEdit);
  delete old;
  m_dialogNameEdit->hide();
  m_nameEdit->show();
  connect(m_nameEdit, &QLineEdit::textChanged, this, &Dialog_Export::on_file_dialog_textChanged);
  connect(m_nameEdit, &QLineEdit::returnPressed, this, &Dialog_Export::on_file_dialog_returnPressed);
  connect(files, &QFileDialog::currentChanged, this, &Dialog_Export::on_file_dialog_textChanged);
  setFocus();
  m_nameEdit->setFocus();
}

// Serves two senders. Picking "/docs/a.pdf" in the list puts "a.pdf" into m_nameEdit, whose own
// textChanged then enters this slot again by the first branch and fills the hidden field.
void Dialog_Export::on_file_dialog_textChanged(const QString& text) {
  if (sender() == m_nameEdit) {
    m_listView->clearSelection();
    m_dialogNameEdit->setText(nameWithSuffix(text, m_suffix));
  } else {
    // Without a "/" lastIndexOf gives -1, so mid(0) keeps the whole text.
    m_nameEdit->setText(text.mid(text.lastIndexOf(QLatin1Char('/')) + 1));
  }
  // Our own field decides, because the hidden one is not empty even for an empty name: it then
  // holds the bare suffix, such as ".jpg". This comes after setText so that it has the last word
  // on the button.
  m_saveButton->setEnabled(!m_nameEdit->text().isEmpty());
}

// Emitting clicked bypasses the button's enabled state. An empty name still does not get here,
// since QLineEdit sends returnPressed only when its validator accepts the text, and the pattern
// needs at least one character.
void Dialog_Export::on_file_dialog_returnPressed() { emit m_saveButton->clicked(); }

void Dialog_Export::on_filterSelected(const QString& filter) {
  // An unknown filter gives index -1, which exportFormatRow turns into row 0.
  m_format = exportFormatRow(ui->fileDialog->nameFilters().indexOf(filter));
  const int flags = kExportFormats[m_format].flags;
  ui->check_saveAsMulti->setEnabled(flags & kExportMultiPage);
  if (!(flags & kExportMultiPage)) ui->check_saveAsMulti->setChecked(false);
  ui->btn_option->setEnabled(flags & kExportHasOptions);
  m_suffix = QString::fromLatin1(kExportFormats[m_format].suffix);
}

void Dialog_Export::on_btn_option_clicked() {
  Dialog_WriteSettings settings(m_format, this);
  settings.exec();
}

// Only informs the user; the fallback itself happens in nominatedPages. With 5 pages "1,3-5" hides
// the warning, while "3-6" or an empty field shows it.
void Dialog_Export::showRangeWarning() {
  ui->lab_warning->setVisible(!isValidPageRange(ui->lineEdit_nominatePages->text(), m_total));
  ui->lab_warning->setText(tr("Input is not valid.\nPage range will be 'Chosen Pages'."));
}

void Dialog_Export::on_radio_nominatedPages_toggled(bool checked) {
  ui->lab_nominatePages->setEnabled(checked);
  ui->lineEdit_nominatePages->setEnabled(checked);
  ui->lab_warning->setEnabled(checked);
  if (checked)
    showRangeWarning();
  else
    ui->lab_warning->hide();
}

void Dialog_Export::on_lineEdit_nominatePages_textChanged(const QString&) { showRangeWarning(); }

bool Dialog_Export::isSaveAsMulti() const { return ui->check_saveAsMulti->isChecked(); }
bool Dialog_Export::isOcr() const { return kExportFormats[m_format].flags & kExportOcr; }
int Dialog_Export::getJpegQuality() const { return readSaveParam().jpegQuality; }
int Dialog_Export::getTiffCompressionBW() const { return readSaveParam().tiffCompBW; }
int Dialog_Export::getTiffCompression() const { return readSaveParam().tiffCompClr; }
int Dialog_Export::getTiffQuality() const { return readSaveParam().tiffQuality; }

void Dialog_Export::on_dialog_accepted() {
  QString folder, name;
  // value(0) gives an empty string when nothing is selected, so folder comes back empty and the
  // path members keep their values.
  splitChosenFile(ui->fileDialog->selectedFiles().value(0), m_suffix, &folder, &name);
  if (!folder.isEmpty()) {
    m_savePath = standardiseFileName(folder);
    // The export worker joins folder, name and suffix without adding a separator, so the folder
    // must end in "/".
    if (!m_savePath.endsWith(QLatin1Char('/'))) m_savePath += QLatin1Char('/');
    m_saveName = name;
    m_saveExt = m_suffix;
  }
  const int exportType = m_rangeGroup->checkedId();
  if (exportType == 1) {
    m_pageIndexes.clear();
    for (int i = 0; i < m_total; ++i) m_pageIndexes << static_cast<uint32_t>(i);
  } else {
    // For the chosen pages an empty text is passed on purpose, as nominatedPages answers it with
    // m_chosen, sorted and without repeats. For "2-4,3" of 10 pages the result is 1, 2, 3.
    m_pageIndexes = nominatedPages(exportType == 2 ? ui->lineEdit_nominatePages->text() : QString(), m_total,
                                   m_chosen);
  }
  setConfigInt("export", "suffix", m_format);
  setConfigInt("export", "exportType", exportType);
  setConfigBool("export", "saveAsMulti", isSaveAsMulti());
  // Comes last, so that the getters are filled by the time exec returns.
  accept();
}
