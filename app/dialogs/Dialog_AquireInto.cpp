// The acquire-into dialog: construction, the controls' dependencies, the scheme buttons and the run record.
#include "dialogs/Dialog_AquireInto.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpressionValidator>

#include "config/app_config.h"
#include "dialogs/Dialog_Input.h"
#include "dialogs/Dialog_WriteSettings.h"
#include "ui_Dialog_AquireInto.h"

namespace {

// Keeps the controls in step with named schemes stored in "config.ini" and turns their state into
// the record of a run. An AquireIntoScheme value is the only carrier: loadScheme reads one and
// applyScheme puts it into the controls, while controlsScheme gathers it again for saveScheme and
// getParam. Changing a control from code fires its slot just as a user's change does, so loading a
// scheme also updates the dependent controls and the example. Entry 0 of the scheme box is the
// default scheme; an index above 0 means a named one.
constexpr char kList[] = "aquire";

bool offersCompression(int format) { return format == 0 || (format >= 6 && format <= 8); }

}  // namespace

Dialog_AquireInto::Dialog_AquireInto(int startIndex, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_AquireInto>()) {
  // Creates the controls and connects the on_... slots by name, so from here on each change of a
  // control runs its slot.
  ui->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // A file-name prefix: no character a path would take apart.
  ui->lineEdit_fileName->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]+")), ui->lineEdit_fileName));
  // The position in the box is the format number that schemes store. The box must be filled before
  // a scheme is loaded, or the stored index could not be selected.
  for (int i = 0; i < kAquireIntoFormatCount; ++i)
    ui->cbox_format->addItem(tr(aquireIntoFormat(i)->text));

  // Added first, because the slots take index 0 for the default scheme.
  ui->comboBox_cfgScheme->addItem(defaultSchemeText());
  QStringList names = getConfigString(kList, "cfgNameList", QString()).split(QLatin1Char(','));
  // Splitting an empty text gives one empty part, not an empty list, so this is how a missing name
  // list is recognised.
  if (names.contains(QString())) {
    ui->comboBox_cfgScheme->setCurrentIndex(0);
  } else {
    ui->comboBox_cfgScheme->addItems(names);
    const int current = ui->comboBox_cfgScheme->findText(
        getConfigString(kList, "currentKeyName", QStringLiteral("aquire")));
    // A current name that is not in the box leaves the default entry selected.
    if (current >= 0) ui->comboBox_cfgScheme->setCurrentIndex(current);
  }
  const QString currentKey = getConfigString(kList, "currentKeyName", QStringLiteral("aquire"));
  // Loaded explicitly, since selecting an entry that is already current emits no signal.
  loadScheme(currentKey);

  // Comes after the load so that the given number wins over the stored one. It is written back at
  // once only for the default scheme; for a named one it stays in the control until it is saved.
  if (startIndex != -1) {
    ui->spin_index->setValue(startIndex);
    if (currentKey == defaultSchemeText())
      setConfigInt(toLocalStdString(currentKey).c_str(), "startIndex", startIndex);
  }
  // Controls signal only real changes. A directory that was empty and stays empty fires nothing,
  // so the dependent states are set once by hand here.
  refreshExample();
  const int format = ui->cbox_format->currentIndex();
  ui->btn_option->setEnabled(offersCompression(format));
  ui->cbtn_multiFile->setEnabled(format >= 6 && format <= 11);
  on_cbtn_multiFile_toggled(ui->cbtn_multiFile->isChecked());
  on_lineEdit_directory_textChanged(ui->lineEdit_directory->text());
  ui->spin_index->setFixedWidth(160);
  ui->cbox_digit->setFixedWidth(80);
}

// Defined here because the unique_ptr must see the complete Ui class to delete it, and the header
// only declares that class.
Dialog_AquireInto::~Dialog_AquireInto() = default;

// The translated text also serves as the name under which the default scheme is stored.
QString Dialog_AquireInto::defaultSchemeText() const { return tr("default scheme"); }

AquireIntoParam Dialog_AquireInto::getParam() const { return makeAquireIntoParam(controlsScheme()); }

void Dialog_AquireInto::setCurrentScheme(const QString& name) {
  if (ui->comboBox_cfgScheme->findText(name) < 0) return;
  // Loading has to come first: saveScheme writes whatever the controls hold and would otherwise
  // store another scheme's values under this name. The scheme box keeps its selection.
  loadScheme(name);
  setConfigString(kList, "currentKeyName", name);
  saveScheme(name);
}

void Dialog_AquireInto::loadScheme(const QString& name) { applyScheme(loadAquireIntoScheme(name)); }

void Dialog_AquireInto::saveScheme(const QString& name) { saveAquireIntoScheme(name, controlsScheme()); }

void Dialog_AquireInto::applyScheme(const AquireIntoScheme& s) {
  ui->lineEdit_directory->setText(s.aquireIntoPath);
  ui->cbtn_subFolder->setChecked(s.subFolderByTime);
  ui->cbtn_subFolderByBlank->setChecked(s.subFolderByBlank);
  ui->cbtn_subFolderByColor->setChecked(s.subFolderByColor);
  ui->lineEdit_fileName->setText(s.namePrefix);
  ui->spin_index->setValue(s.startIndex);
  ui->cbox_digit->setCurrentIndex(s.digit);
  ui->cbox_evenOdd->setCurrentIndex(s.evenOdd);
  // The format goes before the multi-file box, because its slot unchecks that box for formats
  // outside 6 to 9. In the reverse order a scheme with format 10 and multi-file on would lose the
  // setting.
  ui->cbox_format->setCurrentIndex(s.format);
  ui->cbtn_multiFile->setChecked(s.multiFile);
  ui->radio_multiAll->setChecked(s.multiAll);
  ui->radio_multiCustom->setChecked(s.multiCustom);
  ui->spinBox_multiPages->setValue(s.multiPages);
}

AquireIntoScheme Dialog_AquireInto::controlsScheme() const {
  AquireIntoScheme s;
  s.aquireIntoPath = ui->lineEdit_directory->text();
  s.namePrefix = ui->lineEdit_fileName->text();
  s.subFolderByTime = ui->cbtn_subFolder->isChecked();
  s.subFolderByBlank = ui->cbtn_subFolderByBlank->isChecked();
  s.subFolderByColor = ui->cbtn_subFolderByColor->isChecked();
  s.startIndex = ui->spin_index->value();
  // The position and not the number of digits: 2 stands for three digits.
  s.digit = ui->cbox_digit->currentIndex();
  s.evenOdd = ui->cbox_evenOdd->currentIndex();
  s.format = ui->cbox_format->currentIndex();
  s.multiFile = ui->cbtn_multiFile->isChecked();
  s.multiAll = ui->radio_multiAll->isChecked();
  s.multiPages = ui->spinBox_multiPages->value();
  s.multiCustom = ui->radio_multiCustom->isChecked();
  return s;
}

void Dialog_AquireInto::refreshExample() {
  // The number is padded with zeros to the digit position plus one: prefix "scan", number 7 and
  // position 2 give 'scan007'.
  ui->lab_digitExp->setText(tr("e.g. '%1%2'")
                                .arg(ui->lineEdit_fileName->text())
                                .arg(ui->spin_index->value(), ui->cbox_digit->currentIndex() + 1,
                                     10, QLatin1Char('0')));
}

void Dialog_AquireInto::on_btn_directory_clicked() {
  QString folder = QFileDialog::getExistingDirectory(this, tr("Browse directory"), QString());
  if (folder.isEmpty()) return;
  // The stored directory ends with a separator; the root folder already has one and gets no
  // second.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  ui->lineEdit_directory->setText(standardiseFileName(folder));
}

void Dialog_AquireInto::on_btn_option_clicked() {
  Dialog_WriteSettings settings(ui->cbox_format->currentIndex(), this);
  settings.exec();
}

void Dialog_AquireInto::on_cbox_format_currentIndexChanged(int index) {
  ui->cbtn_multiFile->setEnabled(index >= 6 && index <= 11);
  // Formats 10 and 11 allow multi-file but start with it off, while 6 to 9 keep the present
  // choice. Any other index, including -1 for no selection, turns it off and disables it.
  if (index < 6 || index > 9) ui->cbtn_multiFile->setChecked(false);
  ui->btn_option->setEnabled(offersCompression(index));
}

void Dialog_AquireInto::on_lineEdit_directory_textChanged(const QString& text) {
  ui->pushButton_okAndScan->setEnabled(!text.isEmpty());
}

void Dialog_AquireInto::on_cbox_digit_currentIndexChanged(int) { refreshExample(); }

void Dialog_AquireInto::on_cbtn_multiFile_toggled(bool checked) {
  ui->radio_multiAll->setEnabled(checked);
  ui->radio_multiCustom->setEnabled(checked);
  // The page count matters only when multi-file and the custom split are both on.
  ui->spinBox_multiPages->setEnabled(checked && ui->radio_multiCustom->isChecked());
}

void Dialog_AquireInto::on_radio_multiCustom_toggled(bool checked) {
  ui->spinBox_multiPages->setEnabled(checked && ui->cbtn_multiFile->isEnabled());
}

void Dialog_AquireInto::on_lineEdit_fileName_textChanged(const QString&) { refreshExample(); }

void Dialog_AquireInto::on_spin_index_valueChanged(int) { refreshExample(); }

QString Dialog_AquireInto::askNewName(const QString& proposal) {
  Dialog_Input input(this);
  input.setText(proposal);
  if (input.exec() != QDialog::Accepted) return {};
  const QString name = input.getText();
  QString problem;
  // The box is searched first, so the default scheme's name is refused as well although it is no
  // named scheme.
  if (ui->comboBox_cfgScheme->findText(name) >= 0)
    problem = tr("The configuration scheme already exists");
  else
    problem = aquireIntoSchemeNameProblem(name);
  if (!problem.isEmpty()) {
    QMessageBox::information(this, tr("tips"), problem);
    return {};
  }
  return name;
}

void Dialog_AquireInto::on_pbtn_foundScheme_clicked() {
  QString proposal = getConfigString(kList, "currentKeyName", QStringLiteral("aquire"));
  if (proposal.isEmpty()) proposal = ui->comboBox_cfgScheme->currentText();
  const QString name = askNewName(proposal);
  if (name.isEmpty()) return;
  ui->comboBox_cfgScheme->addItem(name);
  addAquireIntoSchemeName(name);
  // The new scheme starts as a copy of the controls. It must be stored before the last entry is
  // selected below, because that selection loads the scheme by name and would overwrite the
  // controls with whatever is stored.
  saveScheme(name);
  loadScheme(name);
  ui->comboBox_cfgScheme->setCurrentIndex(ui->comboBox_cfgScheme->count() - 1);
  emit reloadAcquireIntoCfg();
}

void Dialog_AquireInto::on_pbtn_changeName_clicked() {
  const QString old = ui->comboBox_cfgScheme->currentText();
  const QString name = askNewName(old);
  if (name.isEmpty()) return;
  // The stored values move first, so that loading the new name finds them.
  renameAquireIntoScheme(old, name);
  ui->comboBox_cfgScheme->setItemText(ui->comboBox_cfgScheme->currentIndex(), name);
  loadScheme(name);
  emit reloadAcquireIntoCfg();
}

void Dialog_AquireInto::on_pbtn_delete_clicked() {
  // Read before the entry is removed, since removal makes another entry current.
  const QString name = ui->comboBox_cfgScheme->currentText();
  removeAquireIntoScheme(name, defaultSchemeText());
  ui->comboBox_cfgScheme->removeItem(ui->comboBox_cfgScheme->currentIndex());
  ui->comboBox_cfgScheme->setCurrentIndex(0);
  // Needed even after selecting entry 0, which signals nothing if it was already current.
  loadScheme(defaultSchemeText());
  emit reloadAcquireIntoCfg();
}

void Dialog_AquireInto::on_pbtn_deleteAll_clicked() {
  removeAllAquireIntoSchemes(defaultSchemeText());
  ui->comboBox_cfgScheme->clear();
  ui->comboBox_cfgScheme->addItem(defaultSchemeText());
  ui->comboBox_cfgScheme->setCurrentIndex(0);
  loadScheme(defaultSchemeText());
  emit reloadAcquireIntoCfg();
}

void Dialog_AquireInto::on_comboBox_cfgScheme_currentTextChanged(const QString& text) {
  // The default scheme can be neither renamed nor deleted, and it is stored by OK instead of Save.
  const bool named = ui->comboBox_cfgScheme->currentIndex() > 0;
  ui->pbtn_changeName->setEnabled(named);
  ui->pbtn_delete->setEnabled(named);
  ui->pushButton_save->setEnabled(named);
  // Clearing the box reports an empty text, for which there is no scheme to load.
  if (!text.isEmpty()) loadScheme(text);
}

void Dialog_AquireInto::on_pbtn_restore_clicked() {
  // Only the controls change: a fresh scheme's defaults and the default directory, which is worked
  // out at run time. Nothing is stored until Save or OK.
  AquireIntoScheme defaults;
  defaults.aquireIntoPath = defaultAquireIntoPath();
  applyScheme(defaults);
}

void Dialog_AquireInto::on_pushButton_save_clicked() {
  saveScheme(ui->comboBox_cfgScheme->currentText());
}

void Dialog_AquireInto::on_pushButton_okAndScan_clicked() {
  const QString name = ui->comboBox_cfgScheme->currentText();
  // Edits to a named scheme are not stored here, as that is left to Save, but they still count for
  // this run through getParam. The default scheme has no Save button and is stored now.
  if (ui->comboBox_cfgScheme->currentIndex() > 0)
    addAquireIntoSchemeName(name);
  else
    saveScheme(name);
  // Written before the signal, so a listener that reads the current name gets the new one.
  setConfigString(kList, "currentKeyName", name);
  emit reloadAcquireIntoCfg();
  accept();
}

void Dialog_AquireInto::on_pushButton_Cancel_clicked() { reject(); }
