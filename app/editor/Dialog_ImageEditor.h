// The image editor: the page in a view over the annotation scene, the tools, colour, widths, undo and zoom.
#pragma once

#include <QDialog>
#include <QImage>
#include <QSize>

#include <memory>

class GraphicsScene;
class QPushButton;

namespace Ui {
class Dialog_ImageEditor;
}

// Given the page with setImage and run modally; when accepted, getImage gives
// the page with its annotations. GUI thread only.
class Dialog_ImageEditor : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog_ImageEditor(QWidget* parent = nullptr);
  ~Dialog_ImageEditor() override;

  // Puts the picture under the annotations and fits it into the view.
  void setImage(const QImage& image);
  // The picture with the annotations in effect, 24-bit RGB of the given
  // picture's size and resolution.
  QImage getImage() const;

  GraphicsScene* scene() const { return m_scene; }
  int zoomIndex() const { return m_zoomIndex; }
  bool fitMode() const { return m_fitMode; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private slots:
  void on_btn_rect_clicked(bool checked);
  void on_btn_ellipse_clicked(bool checked);
  void on_btn_line_clicked(bool checked);
  void on_btn_text_clicked(bool checked);
  void on_btn_arrow_clicked(bool checked);
  void on_btn_pen_clicked(bool checked);
  void on_btn_mask_clicked(bool checked);
  void on_btn_color_clicked();
  void on_comboBox_lineWidth_currentIndexChanged(int index);
  void on_comboBox_textSize_currentIndexChanged(int index);
  void on_btn_undo_clicked();
  void on_btn_redo_clicked();
  void on_btn_clear_clicked();
  // Connected to the scene's itemChanged() in the constructor.
  void on_itemChanged();
  void on_btn_ok_clicked();
  void on_btn_cancel_clicked();
  void on_btn_fit_clicked();
  void on_btn_zoomIn_clicked();
  void on_btn_zoomOut_clicked();
  void on_btn_zoom_clicked();

 private:
  // Checking a tool button unchecks the others; unchecking it leaves no tool.
  void chooseTool(QPushButton* button, bool checked, int drawType);
  void updateUndoButtons();
  void zoomTo(int index);
  void updateZoomButtons();

  std::unique_ptr<Ui::Dialog_ImageEditor> ui;
  GraphicsScene* m_scene;
  QSize m_imageSize;
  int m_dotsPerMeterX = 0;
  int m_dotsPerMeterY = 0;
  int m_zoomIndex = 7;
  bool m_fitMode = true;
};
