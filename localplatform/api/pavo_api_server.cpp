// The loopback platform API server as a program, for the demo: it signs with the keys of
// the packaged operator configuration and answers every request type.
//   pavo-api-server [--port N] [--fixtures DIR]
// Port 8060 is the neutral configuration's server address (--port 0: any free port); the
// replies come from the local platform's fixtures unless another folder is named.
// "/serverlist" answers the enciphered address list naming this server, for the client's
// server detection.
#include "localplatform/LocalPlatform.h"
#include "localplatform/api/ApiServer.h"

#include "platform/Resources.h"

#include <QVariantMap>

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void usage(FILE* to)
{
    std::fprintf(to, "usage: pavo-api-server [--port N] [--fixtures DIR]\n"
                     "  Serves the platform API on 127.0.0.1:N (default 8060, the packaged configuration's\n"
                     "  address; 0: any free port) with the replies of DIR (default: the local platform's\n"
                     "  fixtures), until interrupted.\n");
}

} // namespace

int main(int argc, char** argv)
{
    int port = 8060;
    std::string fixtures = localplatform::api_fixtures();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if ((a == "--port" || a == "--fixtures") && i + 1 >= argc) {
            std::fprintf(stderr, "pavo-api-server: %s needs a value\n", a.c_str());
            usage(stderr);
            return 64;
        }
        if (a == "--port") {
            char* end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || v < 0 || v > 65535) {
                std::fprintf(stderr, "pavo-api-server: --port %s: not a port number (0 to 65535)\n", argv[i]);
                return 64;
            }
            port = int(v);
        } else if (a == "--fixtures") {
            fixtures = argv[++i];
        } else {
            std::fprintf(stderr, "pavo-api-server: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 64;
        }
    }
    // Interrupts are taken synchronously below, once the server runs.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    const QVariantMap security =
        Resources::propertyList("OEMConfigure").toMap().value("ios_server_security").toMap();
    localplatform::ApiServerKeys keys;
    for (const QVariant& k : security.value("sign_keys").toList())
        keys.signKeys.push_back(k.toString().toStdString());
    keys.getNumSignKey = security.value("getnum_sign_key").toString().toStdString();
    if (keys.signKeys.size() != 14) {
        std::fprintf(stderr, "the operator configuration holds no complete signing key table\n");
        return 1;
    }
    if (!std::filesystem::is_directory(fixtures)) {
        std::fprintf(stderr, "pavo-api-server: --fixtures %s: not a folder\n", fixtures.c_str());
        return 64;
    }
    localplatform::ApiServer server(keys);
    if (!server.start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    const int loaded = server.loadFixtures(fixtures);
    const std::string listKey = security.value("address_list_key").toString().toStdString();
    if (!listKey.empty()) {
        const std::string list = "{\"urls\":[\"" + server.baseUrl() + "\"]}";
        server.serveFile("/serverlist",
                         localplatform::ApiServer::hexUpper(localplatform::ApiServer::rc4(list, listKey)));
    }
    std::printf("%d fixtures from %s\n", loaded, fixtures.c_str());
    std::printf("platform API server on %s\n", server.baseUrl().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    server.stop();
    return 0;
}
