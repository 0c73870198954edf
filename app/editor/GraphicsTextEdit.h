// The text box the annotation scene opens for typing: it grows with its text and never shrinks.
#pragma once

#include <QColor>
#include <QTextEdit>

// Lives on the scene through a proxy item while the user types; the scene
// turns its plain text into a text item when it is finished. GUI thread only.
class GraphicsTextEdit : public QTextEdit {
  Q_OBJECT

 public:
  explicit GraphicsTextEdit(QWidget* parent = nullptr);

  // The colour new text takes, also after the text was emptied (an empty
  // document forgets its character format).
  QColor textColor() const { return m_textColor; }
  void setDefaultTextColor(const QColor& color);

 private slots:
  // Connected in the constructor.
  void on_textChanged();

 private:
  QColor m_textColor;
};
