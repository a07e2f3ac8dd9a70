#pragma once

#include <memory>

namespace ui {

class WebView;
class WebViewBackend;

// A Qt WebEngine backend for one web view (what installWebEngineBackend's factory makes).
std::unique_ptr<WebViewBackend> makeWebEngineBackend(WebView* web);

// Makes every WebView show its pages with Qt WebEngine. Call once at start-up, before the
// first web view (and set Qt::AA_ShareOpenGLContexts before the application object).
void installWebEngineBackend();

} // namespace ui
