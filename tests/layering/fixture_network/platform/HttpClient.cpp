// The one client may use Qt's network classes.
#include <QNetworkAccessManager>
#include <QNetworkReply>
