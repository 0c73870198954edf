// The full-screen view: construction, page and file navigation, and the fading controls.
#include "views/Dialog_FullScreen.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include "ui_Dialog_FullScreen.h"
#include "views/KxImgView.h"
#include "views/image_pages.h"

namespace {

constexpr double kShownOpacity = 0.7;

// The effect is the animation's parent and so deletes it. The dialog's fade pointers therefore own
// nothing.
QPropertyAnimation* fadeOut(QGraphicsOpacityEffect* effect) {
  auto* fade = new QPropertyAnimation(effect, "opacity", effect);
  fade->setStartValue(kShownOpacity);
  fade->setEndValue(0.0);
  fade->setDuration(4000);
  return fade;
}

}  // namespace

Dialog_FullScreen::Dialog_FullScreen(const QStringList& fileNames, int fileIndex, int pageIndex)
    : ui(std::make_unique<Ui::Dialog_FullScreen>()),
      m_fileNames(fileNames),
      m_fileIndex(fileIndex),
      m_pageIndex(pageIndex) {
  ui->setupUi(this);
  ui->btn_exit->setText(tr("Exit fullscreen"));
  ui->btn_exit->setStyleSheet(
      QStringLiteral("color: rgb(255, 255, 255); background-color: rgb(0, 0, 0);"));
  QFont font = ui->btn_exit->font();
  font.setPointSize(35);
  font.setWeight(75);
  ui->btn_exit->setFont(font);
  ui->btn_exit->adjustSize();
  m_hideTimer.setSingleShot(true);
  connect(&m_hideTimer, &QTimer::timeout, this, &Dialog_FullScreen::on_hide);
  connect(ui->view, &KxImgView::escape, this, &Dialog_FullScreen::on_escape);
  connect(ui->view, &KxImgView::mousePos, this, &Dialog_FullScreen::on_mousePos);
  // The controls are placed by the view's size, not the dialog's, so its resize events are
  // watched. The filter goes in before the window is shown, so that the resizing done by showing
  // it already places them.
  ui->view->installEventFilter(this);

  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  setWindowState(windowState() | Qt::WindowFullScreen);
  // Without a window manager the full-screen state alone does not size the
  // window: it is given the screen's size itself.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
  showFullScreen();
  ui->view->setFocus();

  // setGraphicsEffect hands each effect to its widget, and an effect can serve only one widget,
  // hence the two pairs. They must exist before showPage below, which reaches them through
  // showControls.
  m_barOpacity = new QGraphicsOpacityEffect(ui->contrlWidget);
  ui->contrlWidget->setGraphicsEffect(m_barOpacity);
  m_exitOpacity = new QGraphicsOpacityEffect(ui->btn_exit);
  ui->btn_exit->setGraphicsEffect(m_exitOpacity);
  m_barFade = fadeOut(m_barOpacity);
  m_exitFade = fadeOut(m_exitOpacity);

  // With no file chosen the page count stays 0, which keeps both page buttons disabled.
  if (!m_fileNames.isEmpty() && m_fileIndex != -1) {
    m_currentFile = m_fileNames.value(m_fileIndex);
    m_pageCount = imagePageCount(m_currentFile);
  }
  showPage();
}

Dialog_FullScreen::~Dialog_FullScreen() = default;

// The controls float inside the view: the exit button centred at the top,
// the bar centred at the bottom.
bool Dialog_FullScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->view && event->type() == QEvent::Resize) placeControls();
  return QDialog::eventFilter(watched, event);
}

// Sizes are adjusted first because the centring uses them: in a view 1920 wide, a bar 400 wide
// goes to x = 760.
void Dialog_FullScreen::placeControls() {
  const QSize area = ui->view->size();
  ui->btn_exit->adjustSize();
  ui->btn_exit->move((area.width() - ui->btn_exit->width()) / 2, 0);
  ui->contrlWidget->adjustSize();
  ui->contrlWidget->move((area.width() - ui->contrlWidget->width()) / 2,
                         area.height() - ui->contrlWidget->height());
}

// The view clones what setImage gets, so the loaded page is destroyed here at once. A page that
// fails to load clears the view, so the page before it does not linger under the new index.
void Dialog_FullScreen::showPage() {
  if (m_fileIndex != -1 && m_pageIndex != -1) {
    if (KxImage image = loadImagePage(m_currentFile, m_pageIndex)) {
      ui->view->setImage(image);
      KxBase_DestroyImage(image);
    } else {
      ui->view->clearImage();
    }
  }
  showControls();
  const int last = m_fileNames.size() - 1;
  const bool haveFile = m_fileIndex != -1;
  // While no file is chosen (-1), both file buttons are enabled for a non-empty list, since either
  // one then opens file 0. In a list of three at index 2, next is off (2 < 2 fails) and previous
  // is on.
  ui->btn_prePage->setEnabled(!m_fileNames.isEmpty() && (m_fileIndex == -1 || m_fileIndex >= 1));
  ui->btn_nextPage->setEnabled(!m_fileNames.isEmpty() && (m_fileIndex == -1 || m_fileIndex < last));
  ui->btn_pre->setEnabled(haveFile && m_pageCount >= 1 && m_pageIndex >= 1);
  ui->btn_next->setEnabled(haveFile && m_pageCount >= 1 && m_pageIndex != -1 &&
                           m_pageIndex < m_pageCount - 1);
  ui->btn_exit->setEnabled(true);
}

// The fades are stopped first, or a running one would overwrite the opacity set here at its next
// step. Starting the timer again restarts its full second.
void Dialog_FullScreen::showControls() {
  m_barFade->stop();
  m_exitFade->stop();
  m_barOpacity->setOpacity(kShownOpacity);
  m_exitOpacity->setOpacity(kShownOpacity);
  m_hideTimer.start(1000);
}

void Dialog_FullScreen::on_hide() {
  m_barFade->start();
  m_exitFade->start();
}

void Dialog_FullScreen::on_mousePos(int, int) { showControls(); }

void Dialog_FullScreen::on_escape() { emit exitFullScreen(); }

void Dialog_FullScreen::on_btn_exit_clicked() { emit exitFullScreen(); }

// The page count is read before showPage, which derives the page buttons from it.
void Dialog_FullScreen::openFile(int index) {
  m_fileIndex = index;
  m_currentFile = m_fileNames.value(index);
  m_pageCount = imagePageCount(m_currentFile);
  m_pageIndex = 0;
  showPage();
}

// This button steps through files, not pages; on_btn_next_clicked steps through pages.
void Dialog_FullScreen::on_btn_nextPage_clicked() {
  if (m_fileNames.isEmpty()) return;
  if (m_fileIndex == -1)
    openFile(0);
  else if (m_fileIndex < m_fileNames.size() - 1)
    openFile(m_fileIndex + 1);
}

void Dialog_FullScreen::on_btn_prePage_clicked() {
  if (m_fileNames.isEmpty()) return;
  if (m_fileIndex == -1)
    openFile(0);
  else if (m_fileIndex > 0)
    openFile(m_fileIndex - 1);
}

// Together with on_btn_pre_clicked this keeps the page index from 0 to m_pageCount - 1: at the
// last or first page a click changes nothing.
void Dialog_FullScreen::on_btn_next_clicked() {
  if (m_fileIndex == -1 || m_pageCount == 0) return;
  if (m_pageIndex != -1 && m_pageIndex < m_pageCount - 1) {
    ++m_pageIndex;
    showPage();
  }
}

void Dialog_FullScreen::on_btn_pre_clicked() {
  if (m_fileIndex == -1 || m_pageCount == 0) return;
  if (m_pageIndex > 0) {
    --m_pageIndex;
    showPage();
  }
}
