// The web engine as a module the client loads with its first web page: Qt WebEngine maps
// tens of megabytes when it is loaded, which a client that shows no web page never needs.
// The module takes the toolkit's web view from the program that loads it.
#include "ui/WebView.h"
#include "ui/webengine/WebEngineBackend.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT ui::WebViewBackend* pavo_make_web_engine_backend(ui::WebView* web)
{
    return ui::makeWebEngineBackend(web).release();
}
