// fake_wallet: the wallet program of the tests, registered for "alipay:" addresses in a
// test's private XDG folders. It reads the payment from the address it is opened with,
// writes what it saw (one JSON line) to the log, checks the order's signature with the
// partner's public key, reports a completed payment to the order's notify address when
// asked, and returns to the client's scheme through the desktop's handler for it, with a
// result signed by the wallet's own key.
//
//   fake_wallet --log FILE --partner-key PEMFILE --wallet-key PEMFILE [--status CODE]
//               [--notify] URL
#include "platform/WalletService.h"
#include "platform/XdgApplications.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

namespace {

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A GET that waits for its answer (5 s at most); true for a 200.
bool get(const QUrl& url)
{
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    const bool ok = reply->isFinished() && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    reply->deleteLater();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString log, partnerKey, walletKey, url;
    int status = 9000;
    bool notify = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == "--log" && i + 1 < args.size())
            log = args[++i];
        else if (a == "--partner-key" && i + 1 < args.size())
            partnerKey = readFile(args[++i]);
        else if (a == "--wallet-key" && i + 1 < args.size())
            walletKey = readFile(args[++i]);
        else if (a == "--status" && i + 1 < args.size())
            status = args[++i].toInt();
        else if (a == "--notify")
            notify = true;
        else
            url = a;
    }
    const auto payment = WalletService::paymentOfWalletURL(url);
    QJsonObject seen{{"url", url}};
    QString order;
    bool signatureOk = false;
    if (payment) {
        const QString& text = payment->first;
        const qsizetype at = text.indexOf(QLatin1String("&sign=\""));
        order = at < 0 ? text : text.left(at);
        const auto fields = WalletOrder::fieldsOf(text);
        signatureOk = fields && WalletCrypto::verify(order, fields->value("sign").toString(), partnerKey);
        seen.insert("scheme", payment->second);
        seen.insert("order", order);
        seen.insert("signature_ok", signatureOk);
        if (fields)
            seen.insert("fields", QJsonObject::fromVariantMap(*fields));
    }
    bool notified = false;
    if (payment && notify && status == 9000 && signatureOk) {
        const auto fields = WalletOrder::fieldsOf(order).value_or(QVariantMap());
        QUrl n(fields.value("notify_url").toString());
        QUrlQuery q;
        q.addQueryItem("out_trade_no", fields.value("out_trade_no").toString());
        q.addQueryItem("trade_status", "TRADE_SUCCESS");
        n.setQuery(q);
        notified = get(n);
    }
    seen.insert("notified", notified);
    QFile out(log);
    if (out.open(QIODevice::Append))
        out.write(QJsonDocument(seen).toJson(QJsonDocument::Compact) + "\n");
    out.close();
    if (!payment)
        return 2;
    WalletResult result;
    result.statusCode = signatureOk ? status : 4000;
    result.statusMessage = result.statusCode == 9000 ? "" : QString::fromUtf8("订单支付失败");
    result.resultString = order + "&success=\"true\"";
    result.signString = WalletCrypto::sign(result.resultString, walletKey);
    QString why;
    if (!XdgApplications::openUrl(result.returnURL(payment->second), &why)) {
        fprintf(stderr, "fake_wallet: %s\n", qPrintable(why));
        return 3;
    }
    return 0;
}
