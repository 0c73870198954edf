// The save-as dialog: its file dialog, format filters, compression option and the name of the file to write.
#include "dialogs/Dialog_SaveAs.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "config/app_config.h"
#include "dialogs/Dialog_WriteSettings.h"
#include "dialogs/embedded_file_dialog.h"
#include "ui_Dialog_SaveAs.h"

namespace {

// Wraps an embedded file dialog and turns its answer into the path of the file to write. The
// position of the selected filter is the format index, and this index decides the suffix, the
// compression button and whether the page goes through OCR. The choice is stored when the file
// dialog is accepted, and the caller then reads the path and the save parameters.
struct SaveAsFormat {
  const char* filter;
  const char* suffix;
};

// Index above 9: an OCR target. The last one is offered by "Save As" only.
constexpr SaveAsFormat kFormats[] = {
    {"JPG - JPEG / JFIF(*.jpg)", ".jpg"},
    {"BMP - Windows Bitmap(*.bmp)", ".bmp"},
    {"PNG - Portable Network Graphics(*.png)", ".png"},
    {"PPM - Portable PixMap(*.ppm)", ".ppm"},
    {"PGM - Portable GreyMap(*.pgm)", ".pgm"},
    {"PBM - Portable BitMap(*.pbm)", ".pbm"},
    {"TIF - TIFF Revision 6(*.tif)", ".tif"},
    {"PDF - Portable Document Format(*.pdf)", ".pdf"},
    {"OFD - Open Fixed-layout Document(*.ofd)", ".ofd"},
    {"GIF - Graphics Interchange Format(*.gif)", ".gif"},
    {"OCR->PDF - Portable Document Format(*.pdf)", ".pdf"},
    {"OCR->OFD - Open Fixed-layout Document(*.ofd)", ".ofd"},
    {"OCR->RTF - Rich Text Format(*.rtf)", ".rtf"},
};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];
// Bounds the stored index to entries both modes list: a stored 12 (RTF) reopens as 10, since mode
// 0 has the indices 0 to 11 only.
constexpr int kLastStoredFormat = 10;

// True for 0, 6, 7 and 8, the formats for which Dialog_WriteSettings has rows to show; PNG (2)
// would open it with neither group visible.
bool offersCompression(int format) { return format == 0 || (format >= 6 && format <= 8); }

}  // namespace

Dialog_SaveAs::Dialog_SaveAs(int mode, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_SaveAs>()), m_mode(mode) {
  ui->setupUi(this);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  if (m_mode == 0) setWindowTitle(tr("Save"));

  QFileDialog* files = ui->fileDialog;
  embedSaveFileDialog(files);
  // The validator keeps path separators and wildcard characters out of the typed name. The line is
  // looked up by its object name, and without a match the dialog goes on without a validator.
  if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    name->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]+$")), name));

  QStringList filters;
  // Entries are added in table order, so a filter's position is also its index in kFormats. Mode 0
  // stops one short and leaves out the last entry.
  for (int i = 0; i < (m_mode == 0 ? kFormatCount - 1 : kFormatCount); ++i)
    filters << QString::fromLatin1(kFormats[i].filter);
  files->setNameFilter(filters.join(QStringLiteral(";;")));
  connect(files, &QFileDialog::accepted, this, &Dialog_SaveAs::on_dialog_accepted);
  connect(files, &QFileDialog::rejected, this, &Dialog_SaveAs::close);
  connect(files, &QFileDialog::filterSelected, this, &Dialog_SaveAs::on_filterSelected);

  m_format = qBound(0, getConfigInt("saveAs", "suffix", 0), kLastStoredFormat);
  files->selectNameFilter(filters.at(m_format));
  ui->btn_option->setEnabled(offersCompression(m_format));
  ui->cbox_subFolder->setChecked(getConfigBool("saveAs", "subFolderByTime", false));
  ui->label_ocrType->hide();
  ui->comboBox_ocrType->hide();
}

Dialog_SaveAs::~Dialog_SaveAs() = default;

void Dialog_SaveAs::setDirectory(const QString& folder) { ui->fileDialog->setDirectory(folder); }

SaveParam Dialog_SaveAs::getSaveParam() const {
  // Read from the configuration at the time of the call, so values stored through the option
  // button are included.
  SaveParam param = readSaveParam();
  param.ocr = isOcr();
  return param;
}

void Dialog_SaveAs::on_filterSelected(const QString& filter) {
  // The plain and the OCR entries for PDF and OFD have different texts, so the search tells 7 from
  // 10 although both write ".pdf".
  m_format = ui->fileDialog->nameFilters().indexOf(filter);
  ui->btn_option->setEnabled(offersCompression(m_format));
}

void Dialog_SaveAs::on_btn_option_clicked() {
  // The settings dialog stores its values itself on OK; cancelling the save-as dialog afterwards
  // does not undo them.
  Dialog_WriteSettings settings(m_format, this);
  settings.exec();
}

void Dialog_SaveAs::on_dialog_accepted() {
  const QString suffix =
      m_format >= 0 && m_format < kFormatCount ? QString::fromLatin1(kFormats[m_format].suffix) : QString();
  const QString chosen = ui->fileDialog->selectedFiles().value(0);
  const int slash = chosen.lastIndexOf(QLatin1Char('/'));
  // The folder keeps its final slash, so the date can be appended directly: "/a/b/x" splits into
  // "/a/b/" and "x".
  QString folder = chosen.left(slash + 1);
  const QString name = chosen.mid(slash + 1);
  if (ui->cbox_subFolder->isChecked()) {
    folder += QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd hh.mm.ss"));
    QDir().mkpath(folder);
  }
  // The suffix test respects case: "Page1.JPG" becomes "Page1.JPG.jpg".
  m_fileName = standardiseFileName(folder + "/" + name + (name.endsWith(suffix) ? QString() : suffix));
  setConfigInt("saveAs", "suffix", m_format);
  setConfigBool("saveAs", "subFolderByTime", ui->cbox_subFolder->isChecked());
  accept();
}
