#pragma once
// The few platform functions the page may use beside the command table:
// the application version, opening outside addresses and the file picker.
// Anything else under the "plugin:" prefix is refused.
#include <QPointer>
#include <QWidget>
#include <string>

#include "core/command_table.hpp"

namespace corvessa {

struct AppContext;

class Plugins {
 public:
  Plugins(const AppContext& context, QWidget* window) : context_(context), window_(window) {}

  static bool handles(const std::string& name) { return name.rfind("plugin:", 0) == 0; }
  void call(const std::string& name, std::optional<Json> payload, Respond respond);

 private:
  void openFileDialog(const Json& options, Respond respond);

  const AppContext& context_;
  QPointer<QWidget> window_;
};

}  // namespace corvessa
