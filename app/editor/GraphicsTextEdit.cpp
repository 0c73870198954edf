// The annotation text box: its look and its growth with the typed text.
#include "editor/GraphicsTextEdit.h"

#include <QFontMetrics>

#include <algorithm>

GraphicsTextEdit::GraphicsTextEdit(QWidget* parent) : QTextEdit(parent) {
  viewport()->setWindowFlags(Qt::FramelessWindowHint);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setContextMenuPolicy(Qt::NoContextMenu);
  // The frame is red whatever the text colour, so the box always stands out.
  setStyleSheet(QStringLiteral("QTextEdit{background-color: transparent; border: 3px solid red;}"));
  connect(this, &QTextEdit::textChanged, this, &GraphicsTextEdit::on_textChanged);
}

void GraphicsTextEdit::setDefaultTextColor(const QColor& color) {
  m_textColor = color;
  setTextColor(color);
}

void GraphicsTextEdit::on_textChanged() {
  const QString text = toPlainText();
  const QFontMetrics metrics(font());
  int w = 0;
  for (const QString& part : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    w = std::max(w, metrics.horizontalAdvance(part));
  const int h = document()->lineCount() * metrics.lineSpacing();
  QSize size = this->size();
  bool grow = false;
  if (size.width() < w + 20) {
    size.setWidth(w + 20);
    grow = true;
  }
  if (size.height() < h + 40) {
    size.setHeight(h + 40);
    grow = true;
  }
  if (grow) resize(size);
  if (text.isEmpty()) setTextColor(m_textColor);
}
