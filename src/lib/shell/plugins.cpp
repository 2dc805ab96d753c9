/*
 * Answers the page's "plugin:" calls by comparing the whole command name. The version and address
 * branches respond before call() returns, while the file picker keeps the responder and uses it
 * once its dialog finishes.
 */
#include "plugins.hpp"

#include <QFileDialog>
#include <QUrl>

#include "app_context.hpp"
#include "web_page.hpp"

namespace corvessa {

void Plugins::call(const std::string& name, std::optional<Json> payload, Respond respond) {
  Args args(name, payload);
  if (name == "plugin:app|version") {
    respond(Reply::ok(context_.version.toStdString()));
  } else if (name == "plugin:opener|open_url") {
    // A missing or malformed argument shows up in failed(), so that is checked before the address
    // is used.
    auto url = args.text("url");
    if (args.failed()) return respond(args.failure());
    // Only web, mail and phone addresses; never files or other programs.
    if (!externallyOpenable(QString::fromStdString(url))) {
      return respond(Reply::failure("url " + url + " is not allowed to be opened"));
    }
    openExternally(QUrl(QString::fromStdString(url)));
    respond(Reply::ok());
  } else if (name == "plugin:dialog|open") {
    // Without an object payload the picker gets an empty one, so the option lookups find nothing
    // and it picks a single file.
    openFileDialog(payload && payload->is_object() ? *payload : Json::object(), std::move(respond));
  } else {
    // handles() checks only the prefix, so unknown plugin names end here.
    respond(Reply::failure("Command " + name + " not allowed by ACL"));
  }
}

// Options: {title?, defaultPath?, multiple?, directory?, filters?: [{name, extensions: [..]}]}.
// Answers the chosen path (or paths when multiple), or null when cancelled.
// Options of the wrong shape are ignored: the page still gets a plain picker.
void Plugins::openFileDialog(const Json& options, Respond respond) {
  auto text = [&](const char* key) {
    auto it = options.find(key);
    return it != options.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
  };
  auto flag = [&](const char* key) {
    auto it = options.find(key);
    return it != options.end() && it->is_boolean() && it->get<bool>();
  };
  const bool multiple = flag("multiple"), directory = flag("directory");
  QStringList filters;
  if (auto it = options.find("filters"); it != options.end() && it->is_array()) {
    for (const Json& f : *it) {
      // Indexing a const object requires the key to exist, so contains() has to come first. One
      // malformed filter is skipped and the others stay.
      if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array()) continue;
      QStringList patterns;
      for (const Json& e : f["extensions"]) {
        if (e.is_string()) patterns << "*." + QString::fromStdString(e.get<std::string>());
      }
      QString label = f.contains("name") && f["name"].is_string() ? QString::fromStdString(f["name"]) : QString();
      // For example, name "Games" with extensions "pgn" and "xqf" becomes "Games (*.pgn *.xqf)".
      filters << QString("%1 (%2)").arg(label, patterns.join(' '));
    }
  }
  auto* dialog = new QFileDialog(window_, text("title"), text("defaultPath"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Directory wins over multiple here, but multiple alone shapes the answer: with both set, the
  // user picks one folder and the page gets an array holding one path.
  dialog->setFileMode(directory  ? QFileDialog::Directory
                      : multiple ? QFileDialog::ExistingFiles
                                 : QFileDialog::ExistingFile);
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  // The handler runs after this method has returned, so it captures copies; the options reference
  // may be gone by then.
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, multiple, respond](int result) {
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return respond(Reply::ok(nullptr));
    if (!multiple) return respond(Reply::ok(dialog->selectedFiles().first().toStdString()));
    Json paths = Json::array();
    for (const QString& f : dialog->selectedFiles()) paths.push_back(f.toStdString());
    respond(Reply::ok(paths));
  });
  dialog->open();
}

}  // namespace corvessa
