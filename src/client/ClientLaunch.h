#pragma once

#include <QString>

// How the client program starts: its options, where they point it, and the run of the
// application with its delegate. The program's main (main.cpp) and the local demo
// (tools/pavo-demo) share it.
struct ClientOptions {
    // The API server to use instead of the packaged configuration's address; its
    // "/serverlist" is the address list the server detection reads. Written to the
    // settings before the launch, like an address the detection found.
    QString apiServer;
    // The voice proxy "HOST:PORT" to use instead of the server's list until the server
    // names another one.
    QString voiceProxyHost;
    int voiceProxyPort = 0;
    // Prints "first-frame" on stdout once the window's first frame is drawn (for the
    // start-up benchmark).
    bool reportFirstFrame = false;
};

// Reads the command line into `options`. -1 when the program goes on; otherwise its exit
// status (0 after --help, 64 after a bad argument, with the reason on stderr).
int parseClientOptions(int argc, char** argv, ClientOptions* options);
QString clientUsage();

// Writes what the options point at into the settings store.
void applyClientOptions(const ClientOptions& options);

// Process-wide set-up once the QApplication exists: the window's alerts, the web engine
// (which starts with the first web page), and the screens' registration.
void prepareClientProcess();

// Prints "first-frame" once `window` has drawn its first frame.
class QWidget;
void reportFirstFrame(QWidget* window);

// The whole client: options applied, process prepared, the delegate launched and the
// main loop run until the window closes (or the client terminates itself); then the
// orderly shutdown. Returns the process's exit status.
int runClient(const ClientOptions& options);
