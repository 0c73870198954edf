// The work of an export: reading the pages of source files and writing them one per file, as one multi-page file, as a GIF or as OCR documents.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

#include "saving/image_saving.h"

// What the export dialog chose: the target (folder ending in "/", name,
// suffix with its dot), the page layout, the save parameters (param.ocr:
// recognised documents) and the source files in export order.
struct ExportJob {
  QString folder;
  QString name;
  QString suffix;
  bool saveAsMulti = false;
  SaveParam param;
  QStringList files;
};

// Writes the job's pages and answers 0 or the first failing call's code
// (1 when there was nothing to write). progress is called with a file's index
// before that file is read; stop is read between pages and ends the run early
// with what was written so far (a multi-page file then holds the pages
// gathered). Runs on any thread; touches nothing but its arguments.
int exportPages(const ExportJob& job, const std::atomic<int>& stop, const std::function<void(int)>& progress);
