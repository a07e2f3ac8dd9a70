#pragma once

namespace ui {

// Makes every WebView show its pages with Qt WebEngine. Call once at start-up, before the
// first web view (and set Qt::AA_ShareOpenGLContexts before the application object).
void installWebEngineBackend();

} // namespace ui
