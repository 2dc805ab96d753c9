#pragma once
// One running copy per profile. Two copies on the same per-user folder would
// each keep their own picture of the stores and overwrite each other's
// records, so a second launch hands over to the first (which comes to the
// front) and ends.
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>

class QLocalServer;

namespace corvessa {

class SingleInstance : public QObject {
 public:
  // Claims `dataDir` for this process: an empty result when another copy
  // holds it (that copy has then been asked to raise its window).
  static std::unique_ptr<SingleInstance> claim(const std::filesystem::path& dataDir);
  ~SingleInstance() override;

  // Runs on the main thread each time a later launch asks for the window.
  std::function<void()> onRaiseRequest;

 private:
  SingleInstance(int lockFd, QLocalServer* server);
  int lockFd_;
  QLocalServer* server_;
};

}  // namespace corvessa
