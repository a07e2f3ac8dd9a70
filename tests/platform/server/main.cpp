// The loopback platform API server as a program, for the demo of ./run: it signs with
// the keys of the packaged operator configuration and answers every request type.
//   pavo-test-api-server [--port N] [--fixtures DIR]
// Port 8060 is the neutral configuration's server address; the replies come from the
// fixtures folder beside this file unless another is named. "/serverlist" answers the
// enciphered address list naming this server, for the client's server detection.
#include "TestApiServer.h"

#include "platform/Resources.h"

#include <QVariantMap>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int)
{
    stopRequested = 1;
}
} // namespace

int main(int argc, char** argv)
{
    int port = 8060;
    std::string fixtures = PAVO_TEST_SERVER_FIXTURES;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--fixtures") == 0 && i + 1 < argc)
            fixtures = argv[++i];
    }
    const QVariantMap security =
        Resources::propertyList("OEMConfigure").toMap().value("ios_server_security").toMap();
    pavo::test::ApiServerKeys keys;
    for (const QVariant& k : security.value("sign_keys").toList())
        keys.signKeys.push_back(k.toString().toStdString());
    keys.getNumSignKey = security.value("getnum_sign_key").toString().toStdString();
    if (keys.signKeys.size() != 14) {
        std::fprintf(stderr, "the operator configuration holds no complete signing key table\n");
        return 1;
    }
    pavo::test::TestApiServer server(keys);
    if (!server.start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    const int loaded = server.loadFixtures(fixtures);
    const std::string listKey = security.value("address_list_key").toString().toStdString();
    if (!listKey.empty()) {
        const std::string list = "{\"urls\":[\"" + server.baseUrl() + "\"]}";
        server.serveFile("/serverlist", pavo::test::TestApiServer::hexUpper(pavo::test::TestApiServer::rc4(list, listKey)));
    }
    std::printf("%d fixtures from %s\n", loaded, fixtures.c_str());
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("platform API server on %s\n", server.baseUrl().c_str());
    std::fflush(stdout);
    while (!stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server.stop();
    return 0;
}
