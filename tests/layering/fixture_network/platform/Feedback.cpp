// A service with a manager of its own.
#include <QNetworkAccessManager>

void start()
{
    auto* manager = new QNetworkAccessManager;
    (void)manager;
}
