#pragma once

#include <QString>

#include <memory>

namespace ui {

class WebView;
class WebViewBackend;

// Web pages shown by a process of the client's own (the web-page program, `program`): the
// web engine and its memory live there, never in the client. The process starts with the
// first web page and ends with the last one; each page's view in the client draws the
// frames the process sends and hands the process the person's mouse, wheel and keys (Esc
// and Alt+Left stay the window's: back). Every address a page goes to is put to the web
// view's delegate before the page goes there, as with a web view of the client's own, so the
// client's own links (the wallet's return, the sign-in's redirect) are caught. Works on any
// Qt platform the client runs on (the process draws offscreen).
void setWebPageProgram(const QString& program);
std::unique_ptr<WebViewBackend> makeRemoteWebBackend(WebView* web);

// The web-page process's id while it runs, else 0 (for the benchmark and tests).
qint64 remoteWebProcessId();

} // namespace ui
