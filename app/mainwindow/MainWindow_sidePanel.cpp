// The main window's adjustment side panel: made at construction, slid in and out at the right edge, its preview and its result.
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>

#include "editor/Widget_Imgproc_SideBar.h"
#include "editor/page_adjust.h"
#include "mainwindow/MainWindow.h"
#include "views/KxImgView.h"

namespace {

constexpr int kSlideMs = 600;

QPropertyAnimation* slideOf(QWidget* widget) {
  auto* slide = new QPropertyAnimation(widget, "geometry", widget);
  slide->setEasingCurve(QEasingCurve::InOutSine);
  slide->setDuration(kSlideMs);
  return slide;
}

void slide(QPropertyAnimation* animation, QWidget* widget, QPoint from, QPoint to) {
  animation->stop();
  animation->setStartValue(QRect(from, widget->size()));
  animation->setEndValue(QRect(to, widget->size()));
  animation->start();
}

}  // namespace

void MainWindow::addSidePanel() {
  m_pbtn_push = new QPushButton(QStringLiteral("<<"), this);
  m_pbtn_push->setObjectName(QStringLiteral("m_pbtn_push"));
  m_pbtn_push->hide();
  m_pbtn_push->setGeometry(0, 0, 25, 50);
  m_sideBar = new Widget_Imgproc_SideBar(this);
  m_sideBar->setObjectName(QStringLiteral("m_sideBar"));
  connect(m_pbtn_push, &QPushButton::clicked, this, &MainWindow::on_m_pbtn_push_clicked);
  connect(m_sideBar, &Widget_Imgproc_SideBar::applyToImage, this, &MainWindow::on_dialog_sideBar_applyToImage);
  connect(m_sideBar, &Widget_Imgproc_SideBar::finish, this, &MainWindow::on_dialog_sideBar_finish);
  m_sideBarSlide = slideOf(m_sideBar);
  m_pushSlide = slideOf(m_pbtn_push);
  placeSidePanel();
}

// Slid out: the panel just beyond the right edge, its button at the edge.
void MainWindow::placeSidePanel() {
  const int w = width(), h = height();
  m_sideBar->move(w, h / 2 - m_sideBar->height() / 2);
  m_pbtn_push->move(w - m_pbtn_push->width(), h / 2 - m_pbtn_push->height() / 2);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (!m_sideBar) return;
  // A slide under way would end where the old size put it.
  m_sideBarSlide->stop();
  m_pushSlide->stop();
  if (!m_sideBarShown) {
    placeSidePanel();
    return;
  }
  const int w = width(), h = height(), pw = m_sideBar->width();
  m_sideBar->move(w - pw, h / 2 - m_sideBar->height() / 2);
  m_pbtn_push->move(w - pw - m_pbtn_push->width(), h / 2 - m_pbtn_push->height() / 2);
}

void MainWindow::on_m_pbtn_push_clicked() {
  const int w = width(), h = height(), pw = m_sideBar->width(), bw = m_pbtn_push->width();
  const int panelY = h / 2 - m_sideBar->height() / 2, buttonY = h / 2 - m_pbtn_push->height() / 2;
  const QPoint panelIn(w - pw, panelY), panelOut(w, panelY);
  const QPoint buttonIn(w - pw - bw, buttonY), buttonOut(w - bw, buttonY);
  if (m_sideBarShown) {
    slide(m_sideBarSlide, m_sideBar, panelIn, panelOut);
    slide(m_pushSlide, m_pbtn_push, buttonIn, buttonOut);
    m_pbtn_push->setText(QStringLiteral("<<"));
  } else {
    m_sideBar->raise();
    m_pbtn_push->raise();
    slide(m_sideBarSlide, m_sideBar, panelOut, panelIn);
    slide(m_pushSlide, m_pbtn_push, buttonOut, buttonIn);
    m_pbtn_push->setText(QStringLiteral(">>"));
  }
  m_sideBarShown = !m_sideBarShown;
  updateCommandStates();
}

void MainWindow::giveSidePanelThePage() {
  KxImage page = nullptr;
  if (m_view->getImage(&page) == KXBASE_ERR_OK && page) m_sideBar->setImage(page);
  // Its reset to the defaults may have previewed; that is not an edit.
  m_sideBar->setOkButtonEnabled(false);
  m_sideBarPreview = false;
}

void MainWindow::on_dialog_sideBar_applyToImage(KxImage image, int brightness, int contrast, double gamma,
                                                bool enhanceText) {
  if (!image) return;  // a control moved before any page came
  const OwnedImage preview = adjustedCopy(image, brightness, contrast, gamma, enhanceText);
  if (!preview) return;
  m_view->setImage(preview.get());
  m_sideBar->setOkButtonEnabled(m_pageCount == 1);
  m_sideBarPreview = true;
  updateCommandStates();
  updateImageInfo();
}

void MainWindow::on_dialog_sideBar_finish(bool ok) {
  // Cancel has shown the panel's page again; an earlier edit of it (a turn
  // not yet saved) stays marked.
  if (ok) m_modified = true;
  m_sideBarPreview = false;
  updateCommandStates();
  if (ok) {
    KxImage page = nullptr;
    if (m_view->getImage(&page) == KXBASE_ERR_OK && page) m_sideBar->setImage(page);
    if (m_autoSave) on_act_save_triggered();
  }
  m_sideBar->setOkButtonEnabled(false);
  m_pbtn_push->click();
}
