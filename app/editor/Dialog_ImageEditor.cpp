// The image editor dialog: tool choice, colour, widths, undo/redo buttons, fit and zoom, and the returned picture.
#include "editor/Dialog_ImageEditor.h"

#include <QColorDialog>
#include <QGraphicsPixmapItem>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>

#include "editor/GraphicsScene.h"
#include "ui_Dialog_ImageEditor.h"

namespace {

// The steps must stay in ascending order: on_btn_fit_clicked searches them with std::upper_bound,
// and the zoom buttons move one index at a time.
constexpr float kZoomSteps[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.8f,
                                1.0f, 1.2f, 1.5f, 2.0f, 2.5f, 4.0f, 6.0f};
constexpr int kZoomCount = int(std::size(kZoomSteps));
// Widths and text sizes are matched to the combo box entries by position alone. The constructor
// reads one value per entry, so the form may hold at most four line widths and nine text sizes.
constexpr int kLineWidths[] = {1, 3, 5, 8};
constexpr int kTextSizes[] = {20, 26, 36, 48, 72, 96, 128, 160, 200};

}  // namespace

Dialog_ImageEditor::Dialog_ImageEditor(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::Dialog_ImageEditor>()), m_scene(new GraphicsScene) {
  // setupUi also connects the slots named on_object_signal by object name, so renaming a widget or
  // such a slot cuts the link without a compile error.
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  for (int i = 0; i < ui->comboBox_lineWidth->count(); ++i)
    ui->comboBox_lineWidth->setItemData(i, kLineWidths[i]);
  for (int i = 0; i < ui->comboBox_textSize->count(); ++i)
    ui->comboBox_textSize->setItemData(i, kTextSizes[i]);
  m_scene->setColor(Qt::red);
  // Index 2 is text size 36. The item data has to be filled in before this, because a change of
  // index runs the slot that reads it.
  ui->comboBox_textSize->setCurrentIndex(2);
  ui->graphicsView->setScene(m_scene);
  ui->graphicsView->setBackgroundBrush(QBrush(QColor(0xF0, 0xF0, 0xF0), Qt::SolidPattern));
  ui->btn_color->setStyleSheet(QStringLiteral("QPushButton{background-color:red;border:1px solid red;}"));
  connect(m_scene, &GraphicsScene::itemChanged, this, &Dialog_ImageEditor::on_itemChanged);
  updateUndoButtons();
}

// The view does not own its scene, and the scene has no parent, so it is deleted here. The view is
// a child widget that lives until the base destructor runs, hence it lets go of the scene first.
Dialog_ImageEditor::~Dialog_ImageEditor() {
  ui->graphicsView->setScene(nullptr);
  delete m_scene;
}

void Dialog_ImageEditor::setImage(const QImage& image) {
  m_imageSize = image.size();
  m_dotsPerMeterX = image.dotsPerMeterX();
  m_dotsPerMeterY = image.dotsPerMeterY();
  QGraphicsPixmapItem* picture = m_scene->addPixmap(QPixmap::fromImage(image));
  // The page bounds the drawing: a text box near its edge must not widen
  // what getImage renders.
  m_scene->setSceneRect(picture->boundingRect());
  on_btn_fit_clicked();
}

// Renders the scene at the picture's own pixel size and resolution, whatever the zoom of the view.
// Without a picture size the result is a null image, returned before a painter is opened on it.
QImage Dialog_ImageEditor::getImage() const {
  QImage result(m_imageSize, QImage::Format_RGB888);
  if (result.isNull()) return result;
  result.setDotsPerMeterX(m_dotsPerMeterX);
  result.setDotsPerMeterY(m_dotsPerMeterY);
  // A new QImage holds uninitialised pixels; white also shows wherever the picture is transparent.
  result.fill(Qt::white);
  QPainter painter(&result);
  m_scene->render(&painter, QRectF(result.rect()), m_scene->sceneRect(), Qt::KeepAspectRatio);
  return result;
}

// Only a fitted picture follows the window size; a zoom chosen by hand is kept.
void Dialog_ImageEditor::resizeEvent(QResizeEvent* event) {
  if (m_fitMode) on_btn_fit_clicked();
  QDialog::resizeEvent(event);
}

// Keeps at most one tool button down, yet lets the user release the active one, which leaves no
// tool. setChecked does not emit clicked, so releasing the other buttons does not run their slots
// and reset the draw type.
void Dialog_ImageEditor::chooseTool(QPushButton* button, bool checked, int drawType) {
  if (!checked) {
    m_scene->setDrawType(GraphicsScene::None);
    return;
  }
  for (QPushButton* other : {ui->btn_rect, ui->btn_ellipse, ui->btn_line, ui->btn_arrow, ui->btn_pen,
                             ui->btn_text, ui->btn_mask})
    if (other != button) other->setChecked(false);
  m_scene->setDrawType(drawType);
}

void Dialog_ImageEditor::on_btn_rect_clicked(bool checked) {
  chooseTool(ui->btn_rect, checked, GraphicsScene::Rect);
}
void Dialog_ImageEditor::on_btn_ellipse_clicked(bool checked) {
  chooseTool(ui->btn_ellipse, checked, GraphicsScene::Ellipse);
}
void Dialog_ImageEditor::on_btn_line_clicked(bool checked) {
  chooseTool(ui->btn_line, checked, GraphicsScene::Line);
}
void Dialog_ImageEditor::on_btn_text_clicked(bool checked) {
  chooseTool(ui->btn_text, checked, GraphicsScene::Text);
}
void Dialog_ImageEditor::on_btn_arrow_clicked(bool checked) {
  chooseTool(ui->btn_arrow, checked, GraphicsScene::Arrow);
}
void Dialog_ImageEditor::on_btn_pen_clicked(bool checked) {
  chooseTool(ui->btn_pen, checked, GraphicsScene::Pen);
}
void Dialog_ImageEditor::on_btn_mask_clicked(bool checked) {
  chooseTool(ui->btn_mask, checked, GraphicsScene::Mask);
}

void Dialog_ImageEditor::on_btn_color_clicked() {
  QColorDialog dialog(this);
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  // Cancelling returns before either change, so the button and the scene keep the same colour.
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor color = dialog.selectedColor();
  ui->btn_color->setStyleSheet(QStringLiteral("QPushButton{background-color:%1;border:1px solid %2}")
                                   .arg(color.name(), color.name()));
  m_scene->setColor(color);
}

void Dialog_ImageEditor::on_comboBox_lineWidth_currentIndexChanged(int index) {
  m_scene->setPenWidth(ui->comboBox_lineWidth->itemData(index).toInt());
}

void Dialog_ImageEditor::on_comboBox_textSize_currentIndexChanged(int index) {
  m_scene->setTextSize(ui->comboBox_textSize->itemData(index).toInt());
}

void Dialog_ImageEditor::on_btn_undo_clicked() {
  m_scene->undo();
  updateUndoButtons();
}

void Dialog_ImageEditor::on_btn_redo_clicked() {
  m_scene->redo();
  updateUndoButtons();
}

void Dialog_ImageEditor::on_btn_clear_clicked() {
  m_scene->clear();
  updateUndoButtons();
}

void Dialog_ImageEditor::on_itemChanged() { updateUndoButtons(); }

void Dialog_ImageEditor::updateUndoButtons() {
  ui->btn_undo->setEnabled(m_scene->canUndo());
  ui->btn_redo->setEnabled(m_scene->canRedo());
}

void Dialog_ImageEditor::on_btn_ok_clicked() {
  m_scene->setDrawType(GraphicsScene::None);
  accept();
}

void Dialog_ImageEditor::on_btn_cancel_clicked() {
  m_scene->setDrawType(GraphicsScene::None);
  reject();
}

// Takes the smaller of the two ratios so that the whole picture fits. A view of 805 x 605 leaves
// 800 x 600; a picture of 1600 x 2400 gives 0.5 and 0.25, so the scale is 0.25.
void Dialog_ImageEditor::on_btn_fit_clicked() {
  m_fitMode = true;
  // Fit mode is already on at this point, and an empty size would divide by zero below.
  if (m_imageSize.isEmpty()) return;
  const QSize available = ui->graphicsView->size() - QSize(5, 5);
  const float s = std::min(float(available.width()) / float(m_imageSize.width()),
                           float(available.height()) / float(m_imageSize.height()));
  ui->graphicsView->setTransform(QTransform::fromScale(s, s));
  // The index of the first step above the scale: 0.25 gives 2, from where zooming out goes to 0.2.
  // A scale of 6 or more gives kZoomCount, which is no valid step, so the table must not be read
  // with m_zoomIndex unchecked.
  m_zoomIndex = int(std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), s) -
                    std::begin(kZoomSteps));
  updateZoomButtons();
}

// An index outside the table changes nothing. Leaving fit mode keeps the next resize from
// replacing the chosen zoom.
void Dialog_ImageEditor::zoomTo(int index) {
  if (index < 0 || index >= kZoomCount) return;
  m_fitMode = false;
  m_zoomIndex = index;
  ui->graphicsView->setTransform(QTransform::fromScale(kZoomSteps[index], kZoomSteps[index]));
  updateZoomButtons();
}

void Dialog_ImageEditor::on_btn_zoomIn_clicked() { zoomTo(m_zoomIndex + 1); }

void Dialog_ImageEditor::on_btn_zoomOut_clicked() { zoomTo(m_zoomIndex - 1); }

void Dialog_ImageEditor::on_btn_zoom_clicked() {
  m_fitMode = false;
  ui->graphicsView->setTransform(QTransform());
}

// After a fit the index may be 0 for a scale below the smallest step, or kZoomCount for one beyond
// the largest; the button for that direction is then disabled.
void Dialog_ImageEditor::updateZoomButtons() {
  ui->btn_zoomOut->setEnabled(m_zoomIndex > 0);
  ui->btn_zoomIn->setEnabled(m_zoomIndex + 1 < kZoomCount);
}
