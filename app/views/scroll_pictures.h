// The program's pictures for the painted scroll bars of the strip and the viewer.
#pragma once

#include <QImage>
#include <QString>

#include "views/KxScrollBars.h"

// Gives owner (KxImgThumb or KxImgView) the bar pictures of
// ":images/image_rsc/scroll/": corner, tracks, the four buttons and the two
// sliders in their Normal, Hot and Push looks, the sliders with their fixed
// ends of 4 pixels. Call before the owner holds content.
template <class Owner>
void setScrollPictures(Owner& owner) {
  auto picture = [](const QString& name) {
    return QImage(QStringLiteral(":images/image_rsc/scroll/") + name + QStringLiteral(".png"));
  };
  auto looks = [&](const QString& stem, QImage out[3]) {
    out[0] = picture(stem + QStringLiteral("_Normal"));
    out[1] = picture(stem + QStringLiteral("_Hot"));
    out[2] = picture(stem + QStringLiteral("_Push"));
  };
  const QImage corner = picture(QStringLiteral("nullScrollImage"));
  owner.setNullScrollImage(&corner);
  const QImage hTrack = picture(QStringLiteral("hScrollImage"));
  const QImage vTrack = picture(QStringLiteral("vScrollImage"));
  owner.setHScrollImage(&hTrack, nullptr);
  owner.setVScrollImage(&vTrack, nullptr);
  QImage left[3], right[3], top[3], bottom[3], hSlider[3], vSlider[3];
  looks(QStringLiteral("left"), left);
  looks(QStringLiteral("right"), right);
  looks(QStringLiteral("top"), top);
  looks(QStringLiteral("bottom"), bottom);
  owner.setLeftButtonImages(&left[0], &left[1], &left[2]);
  owner.setRightButtonImages(&right[0], &right[1], &right[2]);
  owner.setTopButtonImages(&top[0], &top[1], &top[2]);
  owner.setBottomButtonImages(&bottom[0], &bottom[1], &bottom[2]);
  looks(QStringLiteral("hScrollSlider"), hSlider);
  looks(QStringLiteral("vScrollSlider"), vSlider);
  const KxRect hCentre{4, 0, 196, 16};
  const KxRect vCentre{0, 4, 16, 196};
  owner.setHScrollSliderImages(&hSlider[0], &hCentre, &hSlider[1], &hCentre, &hSlider[2], &hCentre);
  owner.setVScrollSliderImages(&vSlider[0], &vCentre, &vSlider[1], &vCentre, &vSlider[2], &vCentre);
}
