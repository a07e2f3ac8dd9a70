#pragma once
// A person's long session with the signed-in client, worked through XTest: every tab, a
// direct call (with a voice proxy), ten web pages, the message centre, a store purchase, the
// settings, then 10 s left alone. startup_call_driver runs it twice in one client and tells
// its resident memory after each.

#include <QString>

#include <cstdio>
#include <functional>

class XTestInput;

struct LongSessionOptions {
    QString account;  // the number typed on the dial plate for the call
    bool call = false;  // a voice proxy is there: the call is placed
    std::FILE* out = stdout;  // one line per step: "session N step NAME: ok|FAILED (why)"
};

struct LongSessionOutcome {
    int steps = 0;
    int failed = 0;
    int webPages = 0;  // web pages opened and loaded
};

// Runs one session on the client the program launched (a ClientSession); `round` names it in
// the lines.
LongSessionOutcome runLongSession(const LongSessionOptions& options, int round);
