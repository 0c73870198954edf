// The automatic crop dialog: crop, skew correction and black-frame filling with their parameters and example pictures.
#pragma once

#include <QDialog>

#include <memory>

class QAbstractButton;
class QButtonGroup;

namespace Ui {
class Dialog_ImgProc_AutoCrop;
}

// What the user chose; filled only when the dialog is accepted.
struct AutoCropChoice {
  bool crop = false;
  bool deskew = false;
  bool fillBlank = false;
  bool convex = true;     // the frame follows the page's convex outline (else its own)
  bool autoColor = true;  // fill with the page's background colour (else white)
  bool useAdvancedParam = false;
  int threshold = 40;
  int noise = 8;
  int indent = 5;
};

// Shows the choices stored in "[autoCrop]" of "config.ini" and stores them
// on OK. While the pointer rests on an option a before/after pair of example
// pictures illustrates it. Does no image work. GUI thread only.
class Dialog_ImgProc_AutoCrop : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_ImgProc_AutoCrop(QWidget* parent = nullptr);
  ~Dialog_ImgProc_AutoCrop() override;

  const AutoCropChoice& choice() const { return m_choice; }
  // The illustration on show (0 to 6), -1 before the first.
  int exampleShown() const { return m_exampleShown; }

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void on_buttonBox_accepted();
  void on_buttonBox_clicked(QAbstractButton* button);

 private:
  // The example for the pointer at p (dialog coordinates).
  void chooseExample(QPoint p);
  void showExample(int example);
  bool over(const QWidget* control, QPoint p) const;

  std::unique_ptr<Ui::Dialog_ImgProc_AutoCrop> ui;
  int m_exampleShown = -1;
  QButtonGroup* m_shapeGroup;
  QButtonGroup* m_colourGroup;
  AutoCropChoice m_choice;
};
