// The download dialog of an upgrade: worker, progress and stop.
#include "update/Dialog_updateProgress.h"

#include <QFile>

#include <string>

#include "KxBase.h"
#include "config/app_config.h"
#include "ui_Dialog_updateProgress.h"
#include "update/VersionDll.h"

namespace {

// What a detached signature may weigh.
constexpr uint64_t kSignatureLimit = 4096;

// Carries only a pointer to the dialog's m_stop, so a stop pressed while the signature is coming
// in ends that transfer too.
struct SignatureDownload {
  const std::atomic<bool>* stop;
};

// Judges the bytes received and ignores the announced total: 4096 returns 0 and lets the transfer
// go on, 4097 returns 1 and ends it.
int signatureProgress(uint64_t, uint64_t now, void* param) {
  return static_cast<SignatureDownload*>(param)->stop->load() || now > kSignatureLimit ? 1 : 0;
}

}  // namespace

Dialog_updateProgress::Dialog_updateProgress(VersionDll* versionDll, const QString& url, const QString& fileName,
                                             uint64_t sizeLimit, QWidget* parent)
    : QDialog(parent),
      ui(std::make_unique<Ui::Dialog_updateProgress>()),
      m_versionDll(versionDll),
      m_url(url),
      m_fileName(fileName),
      m_sizeLimit(sizeLimit) {
  ui->setupUi(this);
  ui->progressBar->setValue(0);
  // Both signals are emitted on the worker thread; the queued connection runs their slots in the
  // dialog's thread, where its widgets must be used.
  connect(this, &Dialog_updateProgress::updateProgress, this, &Dialog_updateProgress::on_updateProgress,
          Qt::QueuedConnection);
  connect(this, &Dialog_updateProgress::finish, this, &Dialog_updateProgress::on_finish, Qt::QueuedConnection);
  // Started last: a finish emitted before its connection would be lost, and the dialog would stay
  // open.
  m_worker = std::thread(&Dialog_updateProgress::threadFunc, this);
}

Dialog_updateProgress::~Dialog_updateProgress() {
  // The flag comes first, or the join would wait for the whole download. The join is needed
  // because destroying a joinable std::thread terminates the program, and the worker still uses
  // the members.
  m_stop = true;
  if (m_worker.joinable()) m_worker.join();
}

void Dialog_updateProgress::threadFunc() {
  const std::string url = toLocalStdString(m_url);
  const std::string file = toLocalStdString(m_fileName);
  const std::string signature = file + ".sig";
  const int result = m_versionDll->HttpDownload(url.c_str(), file.c_str(),
                                                &Dialog_updateProgress::downloadProgressFunc, this);
  if (result != 0) {
    ::remove(file.c_str());
    KxBase_WriteInfo(KXBASE_INFOTYPE_ERROR, "UpgradeHttpDownload:%u", static_cast<unsigned>(result));
  } else {
    // A package without its signature stays, to be refused by the caller with a reason.
    SignatureDownload param{&m_stop};
    if (m_versionDll->HttpDownload((url + ".sig").c_str(), signature.c_str(), signatureProgress, &param) != 0)
      ::remove(signature.c_str());
  }
  emit finish();
}

int Dialog_updateProgress::downloadProgressFunc(uint64_t total, uint64_t now, void* param) {
  auto* self = static_cast<Dialog_updateProgress*>(param);
  if (self->m_stop || (self->m_sizeLimit != 0 && now > self->m_sizeLimit)) return 1;
  // A total of 0 gives no percentage to show; 75000 of 300000 bytes emits 25.
  if (total != 0) emit self->updateProgress(static_cast<int>(double(now) / double(total) * 100));
  return 0;
}

void Dialog_updateProgress::on_updateProgress(int value) { ui->progressBar->setValue(value); }

void Dialog_updateProgress::on_finish() { accept(); }

// Closing a visible QDialog ends in reject(), which sets the stop flag.
void Dialog_updateProgress::on_pushButton_clicked() { close(); }

// Every way of closing before the end (stop, the close button, Escape) comes here.
void Dialog_updateProgress::reject() {
  m_stop = true;
  QDialog::reject();
}
