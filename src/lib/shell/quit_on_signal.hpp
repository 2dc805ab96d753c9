#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so
// the web view writes its storage out before the process ends.
namespace corvessa {

// Before the application object exists: catch the signals into a pipe.
void catchQuitSignals();
// Once the application object exists: quit the loop when one arrives.
void quitOnCaughtSignals();

}  // namespace corvessa
