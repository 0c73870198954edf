// The main window's scanning: source choice, settings, the scan commands and their checks, and the intake of pages.
#include <QDate>
#include <QMessageBox>
#include <QPushButton>

#include "KxBase.h"
#include "config/app_config.h"
#include "dialogs/Dialog_AquireInto.h"
#include "dialogs/Dialog_InsertIndex.h"
#include "mainwindow/MainWindow.h"
#include "scanning/DeviceUser.h"
#include "scanning/DeviceUserMgr.h"
#include "scanning/insert_renaming.h"
#include "scanning/scan_checks.h"
#include "twain/twain_types.h"
#include "thumbnails/KxImgThumb.h"
#include "ui_MainWindow.h"
#include "views/Widget_StatusBar.h"

namespace {

// What the user reads when a device fault ended the scan.
QString faultText(uint32_t condition) {
  switch (condition) {
    case Twpp::TWCC_PAPERJAM:
      return MainWindow::tr("Scanning stopped: paper jam.");
    case Twpp::TWCC_PAPERDOUBLEFEED:
      return MainWindow::tr("Scanning stopped: double feed.");
    case Twpp::TWCC_CHECKDEVICEONLINE:
      return MainWindow::tr("Scanning stopped: the scanner is offline.");
    default:
      return MainWindow::tr("Scanning stopped by a device fault (code %1).").arg(condition);
  }
}

// The debug lines around one step of the intake, the second with the seconds it took.
class StepTiming {
 public:
  StepTiming(const char* step, const std::atomic<int>& count) : m_step(step), m_count(count) {
    KxBase_GetTickCount(&m_start);
    KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "%s start, m_currScanCount=%d", m_step, m_count.load());
  }
  ~StepTiming() {
    uint64_t end = 0;
    double seconds = 0;
    KxBase_GetTickCount(&end);
    KxBase_GetIntervalSeconds(m_start, end, &seconds);
    KxBase_WriteInfo(KXBASE_INFOTYPE_DEBUG, "%s end, m_currScanCount=%d, seconds=%f", m_step, m_count.load(),
                     seconds);
  }
  StepTiming(const StepTiming&) = delete;
  StepTiming& operator=(const StepTiming&) = delete;

 private:
  const char* m_step;
  const std::atomic<int>& m_count;
  uint64_t m_start = 0;
};

}  // namespace

void MainWindow::initScanning() {
  m_aquireIntoParam.startIndex = -1;
  connect(m_acquireInto2, &QAction::triggered, this, &MainWindow::on_AcquireInto2);
  // Queued: the names are taken from the intake on the GUI thread.
  connect(this, &MainWindow::post_new_image, this, [this] {
    for (const QString& file : m_intake.takeFinishedFiles()) on_post_new_image(file);
  });
  m_devMgr = std::make_unique<DeviceUserMgr>(this);
  // No box at start-up when there is no source: the status text tells it.
  std::unique_ptr<DeviceUser> device(m_devMgr->createDefaultDS(false));
  if (!device || device->openDS() != 0) return;
  setDevice(device.release());
}

// The source becomes current: its name in the status bar, its three signals connected.
void MainWindow::setDevice(DeviceUser* device) {
  m_devUser.reset(device);
  m_statusBar->setStatusText(tr("Device %1 is open").arg(m_devUser->getDSDeviceName()), false);
  connect(device, &DeviceUser::newImage, this, &MainWindow::on_newImage, Qt::DirectConnection);
  connect(device, &DeviceUser::scanWorkingEvent, this, &MainWindow::on_scanWorkingEvent, Qt::QueuedConnection);
  connect(device, &DeviceUser::scanFinishEvent, this, &MainWindow::on_scanFinishEvent, Qt::QueuedConnection);
  updateCommandStates();
}

void MainWindow::dropDevice() {
  if (!m_devUser) return;
  disconnect(m_devUser.get(), nullptr, this, nullptr);
  m_devUser->logoutDS();
  m_devUser.reset();
  m_statusBar->setStatusText(tr("Please go to 'Menu Bar ->Scan' to select a device"), false);
  updateCommandStates();
}

void MainWindow::on_act_selectDevice_triggered() {
  // The open source closes first, so a cancelled list leaves none.
  dropDevice();
  setEnabled(false);
  m_canClose = false;
  std::unique_ptr<DeviceUser> device(m_devMgr->createSelectedDS());
  if (device && device->openDS() == 0) {
    // The device is logged in only while the administrator is signed in.
    if (m_admin) device->loginDS();
    setDevice(device.release());
  }
  setEnabled(true);
  m_canClose = true;
}

void MainWindow::on_act_scannerSettings_triggered() {
  if (!m_devUser) return;
  const int rc = m_devUser->enableDSUIOnly();
  if (rc != KXTWAIN_ERR_DEVICEOFFLINE && rc != KXTWAIN_ERR_FAIL) return;
  QMessageBox::information(this, tr("Prompt"),
                           rc == KXTWAIN_ERR_DEVICEOFFLINE ? tr("Device is offline") : tr("Open failed"));
  dropDevice();
}

bool MainWindow::checkFolderWritable(int kind) {
  const QString folder = kind == 1 ? getCachePath() : m_aquireIntoParam.aquireIntoPath;
  if (folderWritable(folder)) return true;
  const QString text = (kind == 1 ? tr("cache path folder limit:%1") : tr("aquireinto folder limit:%1")).arg(folder);
  QMessageBox::critical(this, tr("error"), text);
  m_statusBar->setStatusText(text, true);
  return false;
}

bool MainWindow::checkDiskSpace(const QString& path) {
  if (enoughDiskSpace(path)) return true;
  KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "disk space is unsufficient!");
  return QMessageBox::warning(this, tr("tips"),
                              tr("Detected that there is less than 1GB of disk space. Do you want to continue?"),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool MainWindow::askClearBeforeScan() {
  if (pageCount() == 0) return true;
  QMessageBox box(QMessageBox::Question, tr("Question"), tr("Already exist images in image list.\nDo you want to clear?"),
                  QMessageBox::NoButton, this);
  QPushButton* clear = box.addButton(tr("Clear, then start scan"), QMessageBox::YesRole);
  box.addButton(tr("Do NOT clear, then start scan"), QMessageBox::NoRole);
  box.addButton(QMessageBox::Cancel)->setText(tr("cancel"));
  box.exec();
  if (box.clickedButton() == clear) {
    if (!m_scanning) {
      askSaveModified(this);
      m_thumb->removeAllItems(0);
      m_schemeFiles.clear();
      m_lastSavePath.clear();
    }
    return true;
  }
  return box.clickedButton() != box.button(QMessageBox::Cancel);
}

// Modes 3 and 4: the scheme of the run, from the dialog or the stored current scheme.
bool MainWindow::takeOverScheme(bool showDialog) {
  Dialog_AquireInto dialog(showDialog ? m_aquireIntoParam.startIndex : -1, this);
  // Schemes made, renamed or deleted in the dialog show in the tool bar's list at once.
  connect(&dialog, &Dialog_AquireInto::reloadAcquireIntoCfg, this, &MainWindow::on_reloadAcquireIntoCfg);
  if (showDialog && dialog.exec() != QDialog::Accepted) return false;
  m_aquireIntoParam = dialog.getParam();
  if (m_aquireIntoParam.subFolderByTime)
    m_aquireIntoParam.aquireIntoPath = standardiseFileName(
        m_aquireIntoParam.aquireIntoPath + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + "/");
  return true;
}

// The common steps before the enable call, for a mode whose checks passed.
void MainWindow::startScan(uint32_t mode) {
  m_scanMode = mode;
  if (mode == 3 || mode == 4) m_intake.beginScheme(m_aquireIntoParam);
  // What the transfer thread reads is taken now; the GUI thread does not
  // change it until the scan has ended.
  m_intake.beginRun({mode, m_insertIndex != -1, getCachePath(), ColourFolderNames::translated()});
  m_currScanCount = 0;
  m_intake.takeFailedPages();
  enableForScan();
}

void MainWindow::enableForScan() {
  if (!m_devUser) return;
  const int rc = m_scanMode == 2 ? m_devUser->enableDSWithSingleScan() : m_devUser->enableDS();
  // Scanning from now on: no second command may change the intake while the
  // transfer thread writes pages, even before the start event arrives.
  if (rc == 0) {
    m_scanning = true;
    updateCommandStates();
  }
}

void MainWindow::on_act_acquire_triggered() {
  if (!checkFolderWritable(1) || !checkDiskSpace(getCachePath()) || m_scanning || !askClearBeforeScan()) return;
  m_insertIndex = -1;
  startScan(1);
}

void MainWindow::on_act_acquireSingle_triggered() {
  if (!checkFolderWritable(1) || m_scanning || !askClearBeforeScan()) return;
  m_insertIndex = -1;
  startScan(2);
}

void MainWindow::on_act_acquireInto_triggered() {
  if (m_scanning || !askClearBeforeScan() || !takeOverScheme(true) || !checkFolderWritable(2)) return;
  m_insertIndex = -1;
  startScan(3);
}

void MainWindow::on_AcquireInto2() {
  if (m_scanning || !askClearBeforeScan() || !takeOverScheme(false) || !checkFolderWritable(2) ||
      !checkDiskSpace(m_aquireIntoParam.aquireIntoPath))
    return;
  m_insertIndex = -1;
  startScan(3);
}

void MainWindow::on_act_insertFromScanner_triggered() {
  if (!checkFolderWritable(1) || m_scanning) return;
  Dialog_InsertIndex position(this);
  if (position.exec() != QDialog::Accepted || !takeOverScheme(false) || !checkFolderWritable(2)) return;
  const int count = pageCount();
  const int current = m_currentIndex;
  int index = -1;
  if (position.insertType == 0 && count > 0) index = 0;
  if (position.insertType == 1 && current >= 0) index = current;
  if (position.insertType == 2 && current >= 0 && current + 1 < count) index = current + 1;
  m_insertIndex = index;
  startScan(4);
}

void MainWindow::on_scanWorkingEvent() {
  m_scanning = true;
  updateCommandStates();
  if (m_aquireIntoParam.ocr && (m_scanMode == 3 || m_scanMode == 4)) m_ocrQueue.start(this);
}

void MainWindow::on_newImage(void* image) {
  const StepTiming timing("on_newImage", m_currScanCount);
  m_intake.takePage(static_cast<KxImage>(image));
  emit post_new_image();
}

void MainWindow::on_post_new_image(const QString& fileName) {
  {
    const StepTiming timing("on_post_new_image", m_currScanCount);
    if (m_insertIndex == -1) {
      m_thumb->addItem(fileName, false);
      m_lastAddedIndex = pageCount() - 1;
    } else {
      m_thumb->insertItem(fileName, m_insertIndex, false);
      m_lastAddedIndex = m_insertIndex++;
    }
    const QString name = pageFileName(m_lastAddedIndex);
    if (m_scanMode == 3 || (m_scanMode == 4 && !m_intake.run().insertMode)) m_schemeFiles << name;
    if (m_scanMode == 4 && m_intake.run().insertMode) m_insertedFiles << name;
  }
  ++m_currScanCount;
  // Refused, and nothing done, when no OCR queue runs.
  m_ocrQueue.post(fileName);
}

void MainWindow::on_scanFinishEvent() {
  m_scanning = false;
  updateCommandStates();
  const QString lastFile = m_intake.closeOpenFile();
  if (!lastFile.isEmpty()) on_post_new_image(lastFile);
  m_ocrQueue.stop();
  const uint32_t condition = m_devUser ? m_devUser->endCondition() : 0;
  const int failed = m_intake.takeFailedPages();
  QStringList problems;
  if (condition != 0) problems << faultText(condition);
  if (failed > 0) problems << tr("%1 page(s) could not be written.").arg(failed);
  if (!problems.isEmpty()) m_statusBar->setStatusText(problems.join(QLatin1Char(' ')), true);
  const QMessageBox::StandardButton answer =
      QMessageBox::information(this, tr("Prompt"), tr("This scan is complete. Do you want to continue scanning?"),
                               QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes && m_devUser) {
    m_intake.takeFailedPages();
    enableForScan();
    return;
  }
  if (m_lastAddedIndex >= 0 && m_lastAddedIndex < pageCount()) m_thumb->setCurrentItem(m_lastAddedIndex);
  finishInsertMode();
  // The next acquire-into dialog proposes the number after the last file.
  if (m_scanMode == 3 || m_scanMode == 4) m_aquireIntoParam.startIndex = m_intake.param().startIndex;
}

void MainWindow::finishInsertMode() {
  if (m_insertedFiles.isEmpty()) return;
  const PageNames pages{[this] { return pageCount(); }, [this](int i) { return pageFileName(i); },
                        [this](const QString& oldName, const QString& newName) {
                          m_thumb->setItemFileName(oldName, newName, false);
                        }};
  ::finishInsertMode(pages, m_insertIndex, m_schemeFiles, m_insertedFiles, m_intake.param());
}

int MainWindow::pageCount() const {
  int count = 0;
  m_thumb->getItemCount(&count);
  return count;
}

QString MainWindow::pageFileName(int index) const {
  QString name;
  m_thumb->getItemFileName(index, &name);
  return name;
}
