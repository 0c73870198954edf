// The adjustment controls: sliders and boxes kept together, changes reported from the boxes.
#include "editor/Widget_Imgproc_Base.h"

#include <QDebug>

#include <cmath>

#include "ui_Widget_Imgproc_Base.h"

Widget_Imgproc_Base::Widget_Imgproc_Base(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::Widget_Imgproc_Base>()) {
  ui->setupUi(this);
  connect(ui->slider_brightness, &QSlider::valueChanged, ui->spin_brightness, &QSpinBox::setValue);
  connect(ui->slider_contrast, &QSlider::valueChanged, ui->spin_contrast, &QSpinBox::setValue);
}

Widget_Imgproc_Base::~Widget_Imgproc_Base() { qDebug() << "~Widget_Imgproc_Base"; }

void Widget_Imgproc_Base::setBrightness(int value) { ui->spin_brightness->setValue(value); }

void Widget_Imgproc_Base::setContrast(int value) { ui->spin_contrast->setValue(value); }

void Widget_Imgproc_Base::setGamma(double value) { ui->dspin_gamma->setValue(value); }

void Widget_Imgproc_Base::restoreDefaults() {
  setBrightness(0);
  setContrast(0);
  setGamma(1.0);
}

void Widget_Imgproc_Base::on_spin_brightness_valueChanged(int value) {
  ui->slider_brightness->setValue(value);
  emit brightness_change(value);
}

void Widget_Imgproc_Base::on_spin_contrast_valueChanged(int value) {
  ui->slider_contrast->setValue(value);
  emit contrast_change(value);
}

void Widget_Imgproc_Base::on_slider_gamma_valueChanged(int position) {
  // Setting the box to the value it holds would rewrite the text being typed
  // ("0.2" becomes "0.20" and the next digit is refused).
  if (std::lround(ui->dspin_gamma->value() * 100) != position) ui->dspin_gamma->setValue(position / 100.0);
}

void Widget_Imgproc_Base::on_dspin_gamma_valueChanged(double value) {
  ui->slider_gamma->setValue(int(std::lround(value * 100)));
  emit gamma_change(value);
}
