// The watch on by-name slots: Qt's warning about an unmatched on_… slot fails the test.
#include "slot_name_watch.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QString>
#include <QtGlobal>

namespace apptest {
namespace {

// Names of slots that begin with "on_" but which the program connects by hand.
// Add a slot here only when its connection is made in code.
const QSet<QString>& connectedByHand() {
  static const QSet<QString> names = {
      "on_AcquireInto2",
      "on_act_English_triggered",
      "on_brightness_change",
      "on_act_moveTo_triggered",
      "on_act_simpCN_triggered",
      "on_act_thumbGrid_triggered",
      "on_clearCache",
      "on_contrast_change",
      "on_currItemChanged",
      "on_dialog_adjust_applyToImage",
      "on_dialog_accepted",
      "on_dialog_multirotate_refreshImgFile",
      "on_dialog_sideBar_applyToImage",
      "on_dialog_sideBar_finish",
      "on_escape",
      "on_file_dialog_returnPressed",
      "on_file_dialog_textChanged",
      "on_finish",
      "on_filterSelected",
      "on_gamma_change",
      "on_hide",
      "on_itemCountChanged",
      "on_itemDoubleClicked",
      "on_itemSelectingChanged",
      "on_keyDeleteDown",
      "on_m_acquireIntoCfg_changed",
      "on_m_pbtn_push_clicked",
      "on_mousePos",
      "on_multiPageLineEditFinished",
      "on_newImage",
      "on_ocrFinish",
      "on_post_new_image",
      "on_page_rbtn_clicked",
      "on_rbtn_clicked",
      "on_reloadAcquireIntoCfg",
      "on_rotation_rbtn_clicked",
      "on_scanFinishEvent",
      "on_scanWorkingEvent",
      "on_thumbContextMenu",
      "on_thumbDrop",
      "on_updateImageFile",
      "on_updateProgress",
      "on_viewerDblClick",
      "on_viewerDrop",
      "on_viewerMousePos",
      "on_viewerScale",
  };
  return names;
}

QtMessageHandler g_previous = nullptr;

void watch(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  static const QString prefix =
      QStringLiteral("QMetaObject::connectSlotsByName: No matching signal for ");
  if (message.startsWith(prefix) &&
      !connectedByHand().contains(message.mid(prefix.size()).section(QLatin1Char('('), 0, 0)))
    ADD_FAILURE() << message.toStdString()
                  << " (a slot named on_<object>_<signal> that connects to nothing)";
  g_previous(type, context, message);
}

}  // namespace

void installSlotNameWatch() { g_previous = qInstallMessageHandler(watch); }

}  // namespace apptest
