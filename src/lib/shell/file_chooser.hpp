#pragma once
// The import dialog of src/dialog through Qt: shown on the main thread over
// the window, for a caller on a worker thread that waits for the answer.
#include <QPointer>
#include <QWidget>

#include "dialog/picked_files.hpp"

namespace corvessa {

dialog::Chooser qtImportChooser(QPointer<QWidget> window);

}  // namespace corvessa
