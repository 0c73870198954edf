// The status bar panel: its form, the value formats, the message colour and the double click.
#include "views/Widget_StatusBar.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>

#include "ui_Widget_StatusBar.h"

// Builds the panel and turns the values it is handed into label text. The form supplies the labels
// for message, page, size and mouse position, while the zoom label sits in a tool bar created here
// between the two actions. Each setter overwrites one label, so they can be called in any order.
// Double clicks on the message label arrive through an event filter and leave as a signal.
Widget_StatusBar::Widget_StatusBar(QAction* first, QAction* second, QStatusBar* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Widget_StatusBar>()) {
  ui->setupUi(this);
  auto* tools = new QToolBar(this);
  tools->setFixedHeight(20);
  tools->addAction(first);
  m_zoom = new QLabel(QStringLiteral("0%"), tools);
  m_zoom->setFixedWidth(40);
  m_zoom->setAlignment(Qt::AlignCenter);
  tools->addWidget(m_zoom);
  tools->addAction(second);
  ui->horizontalLayout->addWidget(tools);

  ui->lbl_page->setText(tr("page"));
  ui->lbl_size->setText(tr("size"));
  ui->lbl_mousePos->setText(tr("mousePos"));
  m_zoom->setText(tr("zoom"));
  ui->lbl_devSts->installEventFilter(this);
}

// Defined here because the unique_ptr needs the complete form type, which the header only
// declares.
Widget_StatusBar::~Widget_StatusBar() = default;

void Widget_StatusBar::setStatusText(const QString& text, bool error) {
  QPalette palette = ui->lbl_devSts->palette();
  palette.setColor(QPalette::WindowText, error ? Qt::red : Qt::black);
  // palette() returned a copy, so the new colour shows only once it is set back.
  ui->lbl_devSts->setPalette(palette);
  ui->lbl_devSts->setText(text);
}

void Widget_StatusBar::setPageInfo(int count, int current) {
  ui->lbl_page->setText(QStringLiteral("%1/%2").arg(current + 1).arg(count));
}

void Widget_StatusBar::setImageSize(int width, int height, int bitsPerPixel) {
  ui->lbl_size->setText(QStringLiteral("%1*%2*%3").arg(width).arg(height).arg(bitsPerPixel));
}

void Widget_StatusBar::setMousePos(int x, int y) {
  ui->lbl_mousePos->setText(QStringLiteral("X:%1, Y:%2").arg(x).arg(y));
}

void Widget_StatusBar::setZoom(double scale) {
  m_zoom->setText(QStringLiteral("%1%").arg(static_cast<int>(scale * 100)));
}

bool Widget_StatusBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui->lbl_devSts && event->type() == QEvent::MouseButtonDblClick) {
    emit statusInfoDblClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
