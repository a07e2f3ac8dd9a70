// pavo-client: the Pavo client's window.
#include "client/ClientLaunch.h"

#include <QApplication>

int main(int argc, char** argv)
{
    ClientOptions options;
    if (const int status = parseClientOptions(argc, argv, &options); status >= 0)
        return status;
    // No shared OpenGL context here: the first web page makes it (see ClientLaunch.cpp).
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pavo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pavo"));
    return runClient(options);
}
