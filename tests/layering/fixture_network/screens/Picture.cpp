// A screen that reads a reply itself; and one that only talks through the client.
#include "platform/HttpClient.h"

void shown(QNetworkReply* reply) { (void)reply; }
