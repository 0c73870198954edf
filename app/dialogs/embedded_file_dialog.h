// Qt's file dialog placed inside one of the program's dialogs as a save pane.
#pragma once

class QFileDialog;

// Makes the form's file dialog a child pane that picks a file to write: Qt's
// own dialog (a native one cannot be embedded), existing files only shown,
// no size grip and no window frame of its own.
void embedSaveFileDialog(QFileDialog* files);
