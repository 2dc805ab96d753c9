/*
 * Carries a signal from its handler into the Qt event loop through a pipe, where a notifier drains
 * it and quits. A signal caught before the notifier exists waits in the pipe.
 */
#include "quit_on_signal.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace corvessa {
namespace {

int pipeFds[2] = {-1, -1};

void onSignal(int sig) {
  unsigned char s = static_cast<unsigned char>(sig);
  [[maybe_unused]] auto n = ::write(pipeFds[1], &s, 1);
}

}  // namespace

void catchQuitSignals() {
  // Non-blocking, so a full pipe cannot stall the handler and the draining loop ends once the pipe
  // is empty.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

void quitOnCaughtSignals() {
  if (pipeFds[0] < 0) return;
  auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    unsigned char buf[16];
    while (::read(pipeFds[0], buf, sizeof buf) > 0) {
    }
    QCoreApplication::quit();
  });
}

}  // namespace corvessa
