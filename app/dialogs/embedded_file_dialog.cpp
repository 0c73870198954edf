// Qt's file dialog placed inside one of the program's dialogs as a save pane.
#include "dialogs/embedded_file_dialog.h"

#include <QFileDialog>

void embedSaveFileDialog(QFileDialog* files) {
  files->setAcceptMode(QFileDialog::AcceptSave);
  files->setOption(QFileDialog::DontUseNativeDialog);
  files->setOption(QFileDialog::ReadOnly);
  files->setSizeGripEnabled(false);
  files->setWindowFlags(files->windowFlags() & ~Qt::WindowType_Mask);
}
