/*
 * Builds the chooser that lets a worker thread ask the user for files or a folder to import. The
 * returned function queues the dialog onto the application's thread and blocks on a future, which
 * the dialog's finished handler fulfils. It must run off the main thread, since waiting there
 * would stop the event loop that has to show the dialog.
 */
#include "file_chooser.hpp"

#include <QApplication>
#include <QFileDialog>
#include <future>
#include <memory>

namespace corvessa {

dialog::Chooser qtImportChooser(QPointer<QWidget> window) {
  return [window](const dialog::PickRequest& request) -> std::optional<std::vector<fs::path>> {
    const bool directory = request.directory;
    const QString title = QString::fromStdString(request.title);
    using Answer = std::optional<std::vector<fs::path>>;
    // Shared because the finished handler needs the promise long after the queued lambda has
    // returned.
    auto reply = std::make_shared<std::promise<Answer>>();
    auto answer = reply->get_future();
    bool queued = QMetaObject::invokeMethod(
        qApp,
        [window, directory, title, reply] {
          // The QPointer is read only here, on the main thread: if the window is already gone it
          // is null and the dialog opens without a parent.
          auto* dialog = new QFileDialog(window.data(), title);
          dialog->setAttribute(Qt::WA_DeleteOnClose);
          dialog->setFileMode(directory ? QFileDialog::Directory : QFileDialog::ExistingFiles);
          if (!directory) {
            dialog->setNameFilters({QStringLiteral("Xiangqi games (*.pgn *.xqf *.cbl *.cbr *.fen *.txt)"),
                                    QStringLiteral("All files (*)")});
          }
          QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, reply](int result) {
            if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return reply->set_value(std::nullopt);
            std::vector<fs::path> paths;
            for (const QString& f : dialog->selectedFiles()) paths.emplace_back(f.toStdString());
            reply->set_value(std::move(paths));
          });
          // open() returns at once, so the event loop keeps running; the result comes through
          // finished.
          dialog->open();
        },
        Qt::QueuedConnection);
    if (!queued) return std::nullopt;
    try {
      // The user takes as long as they like; a window closed meanwhile drops
      // the dialog and with it the promise, which ends the wait as a cancel.
      return answer.get();
    } catch (const std::future_error&) {
      return std::nullopt;
    }
  };
}

}  // namespace corvessa
