// Child program of the image downloads' process-end test: a picture downloading from a peer
// that feeds it a byte now and then, and the program returned from main meanwhile.
//   image_end_probe
// Exit status 3: the download was still under way as exit() began destroying the statics.
#include "core/WebServerController.h"
#include "localplatform/api/HostileHttpServer.h"
#include "support/WaitFor.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Registered once the downloads' owner exists, it runs before exit() destroys the statics
// made before it.
void checkNoDownloadUnderWay()
{
    if (!WebServerController::sharedInstance().imgDownloadEngine().waitUntilIdle(0)) {
        std::fputs("a picture was still downloading as the program's statics went\n", stderr);
        std::_Exit(3);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The peer goes on feeding for as long as the process lives.
    auto* peer = new localplatform::HostileHttpServer;
    peer->serveDrip("/drip.png", 50);
    if (!peer->start())
        return 2;
    PavoImageEngine& engine = WebServerController::sharedInstance().imgDownloadEngine();
    std::atexit(checkNoDownloadUnderWay);
    if (!engine.downloadWithUrl(QString::fromStdString(peer->baseUrl() + "/drip.png"), "000001_1"))
        return 2;
    pavo::test::waitFor([&] { return peer->streaming() > 0; }, 5000, 1);
    return peer->streaming() > 0 ? 0 : 2;
}
