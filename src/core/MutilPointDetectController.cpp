/*
 * Finds a working server address and remembers it. When the app becomes active with a network, it
 * downloads an encrypted address list, decrypts it into candidates and, after a short delay, tests
 * one picked at random. The test's outcome comes back as a notification, not as a return value:
 * success stores the address, failure drops the candidate and tries another until none is left. A
 * failed test outside such a search pings known hosts instead, to tell a dead network from a dead
 * server. The current index, address and request state link each test to its reply.
 */
#include "core/MutilPointDetectController.h"

#include "core/NotificationNames.h"
#include "core/PublicFunction.h"
#include "core/ReplyValue.h"
#include "core/ServerSecurity.h"
#include "core/WebServerController.h"
#include "core/pavo_rc4.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/Resources.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

Q_LOGGING_CATEGORY(lcDetect, "pavo.detect")

MutilPointDetectController& MutilPointDetectController::shareInstance()
{
    static MutilPointDetectController* instance = new MutilPointDetectController;  // lives for the process
    return *instance;
}

MutilPointDetectController::MutilPointDetectController()
{
    reloadConfiguration();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kAppDidBecomeActive, [this](const Notification&) { appActivedAction(); });
    center.addObserver(this, notificationNames::updateVersionFinish,
                       [this](const Notification& n) { receiveTestHttpServerData(n.userInfo); });
}

MutilPointDetectController::~MutilPointDetectController() { NotificationCenter::defaultCenter().removeObserver(this); }

void MutilPointDetectController::setAddressListUrl(const QString& url)
{
    listUrlOverride_ = url;
    reloadConfiguration();
}

QString MutilPointDetectController::configuredListUrl() const
{
    // Null means no override, while an empty but non-null text does count as one: it leaves
    // reloadConfiguration() without a list address, so testConnection() does nothing.
    if (!listUrlOverride_.isNull())
        return listUrlOverride_;
    const QVariant config = Resources::propertyList("OEMConfigure");
    if (!config.isValid())
        return QString();
    return ReplyValue::text(
        ReplyValue::map(config.toMap().value("ios_software_info")).value("ios_software_mutilAddress"));
}

void MutilPointDetectController::reloadConfiguration()
{
    addressMuArray_.clear();
    const QString url = configuredListUrl();
    if (!url.isEmpty())
        addressMuArray_ << url;
    addRandomIndex_ = 0;
    testNetHostNameArray_ = ServerSecurity::current().netTestHosts;
}

void MutilPointDetectController::reset()
{
    // The pending download and timer go first, since either could otherwise refill the candidates
    // or start a test after the state is cleared.
    HttpClient::shared().cancel(listRequest_);
    listRequest_ = 0;
    if (searchTimer_)
        Scheduler::shared().cancel(searchTimer_);
    searchTimer_ = 0;
    mutilPointAddress_.clear();
    mainHttpServer_.clear();
    currentRequestState_ = 0;
    RandomIndex_ = 0;
    addressPingHelper_.reset();
    reloadConfiguration();
}

void MutilPointDetectController::appActivedAction()
{
    handleAppActivedAction();
}

void MutilPointDetectController::handleAppActivedAction()
{
    if (PublicFunction::getCurrentPhoneNetType() != 0) {
        // HttpClient requests are started on the main thread, so the download is moved there.
        Scheduler::shared().runOnMainAndWait([this] { testConnection(); });
    } else if (delegate_) {
        delegate_->appDidCloseWeb();
    }
}

void MutilPointDetectController::testConnection()
{
    // The configuration must be readable even when an override supplies the list address.
    if (addressMuArray_.isEmpty() || !Resources::propertyList("OEMConfigure").isValid())
        return;
    // A repeated activation replaces a download still under way, so two lists are never awaited at
    // once.
    HttpClient::shared().cancel(listRequest_);
    const QUrl url(addressMuArray_.value(addRandomIndex_));
    listRequest_ = HttpClient::shared().get(url, kListTimeoutMs, true, [this](const HttpResponse& r) {
        // Cleared before the reply is handled: listDownloaded() may call testConnection(), whose
        // new request id would be wiped by a later reset.
        listRequest_ = 0;
        listDownloaded(r);
    });
}

QStringList MutilPointDetectController::candidatesOfList(const QByteArray& body, const QString& key)
{
    if (key.isEmpty())
        return {};
    const QString hex = QString::fromUtf8(body).trimmed();
    const QString plain = pavo_rc4::RC4Decrypt(hex, key);
    if (plain.isEmpty())
        return {};
    // Text that is no valid JSON object gives an empty document and so an empty list, not an
    // error.
    const QJsonDocument doc = QJsonDocument::fromJson(plain.toLatin1());
    QStringList out;
    for (const QJsonValue& v : doc.object().value("urls").toArray()) {
        // toString() gives an empty text for entries that are not strings, so these are skipped
        // below.
        const QString address = v.toString();
        if (!address.isEmpty())
            out << address;
    }
    return out;
}

void MutilPointDetectController::listDownloaded(const HttpResponse& response)
{
    qCInfo(lcDetect).noquote() << QString("----%1_%2").arg(response.status).arg(response.error);
    if (response.failed())
        return;  // the next activation tries again
    if (response.body.isEmpty()) {
        // An empty reply uses up the list address, whereas a failed request keeps it. Each round
        // removes one, so the repeated testConnection() comes to an end.
        if (addRandomIndex_ < addressMuArray_.size())
            addressMuArray_.removeAt(addRandomIndex_);
        testConnection();
        return;
    }
    const QStringList found = candidatesOfList(response.body, ServerSecurity::current().addressListKey);
    if (found.isEmpty()) {
        qCWarning(lcDetect) << "address list gave no servers";
        return;
    }
    mutilPointAddress_ << found;
    qCInfo(lcDetect).noquote() << "接入地址列表 =" << mutilPointAddress_.join(", ");
    findValidHttpServer();
}

void MutilPointDetectController::findValidHttpServer()
{
    // Restarting the delay makes several calls in quick succession end in a single search.
    if (searchTimer_)
        Scheduler::shared().cancel(searchTimer_);
    searchTimer_ = Scheduler::shared().after(kSearchDelayMs, [this] {
        searchTimer_ = 0;
        handleFindValidHttpServer();
    });
}

void MutilPointDetectController::handleFindValidHttpServer()
{
    if (mutilPointAddress_.isEmpty())
        return;
    pickAndTest();
}

void MutilPointDetectController::pickAndTest()
{
    const int n = int(mutilPointAddress_.size());
    // A pick_ function, when set, decides instead of chance; a result outside 0 to n-1 falls back
    // to the first candidate.
    int i = pick_ ? pick_(n) : int(QRandomGenerator::global()->bounded(n));
    if (i < 0 || i >= n)
        i = 0;
    RandomIndex_ = i;
    mainHttpServer_ = mutilPointAddress_.at(i);
    if (delegate_)
        delegate_->startDetectPoint(i);
    testHttpServerAction(1);
}

void MutilPointDetectController::testHttpServerAction(int state)
{
    // State 1 marks a test that belongs to a search; receiveTestHttpServerData() reads it to
    // choose between the next candidate and the network check.
    currentRequestState_ = state;
    qCInfo(lcDetect).noquote() << "date start =" << Clock::shared().now().toString(Qt::ISODate);
    WebServerController::sharedInstance().requestHttpServer(0, 43, {{"mainHttpServer", mainHttpServer_}});
}

void MutilPointDetectController::receiveTestHttpServerData(const QVariantMap& reply)
{
    // A server that refuses the account's signature answers: it is no outage. The account's
    // refusal goes its own way (the signature-error notification that follows this reply).
    const bool success = ReplyValue::resultIs(reply, 0) || ReplyValue::resultIs(reply, kSignatureRefused);
    if (success) {
        qCInfo(lcDetect).noquote() << "date end =" << Clock::shared().now().toString(Qt::ISODate);
        // Without a picked address there is nothing to remember, and the stored one stays as it
        // is.
        if (!mainHttpServer_.isEmpty())
            PublicFunction::setLocalDataString(mainHttpServer_, "kMainServerAddress");
        if (currentRequestState_ == 1) {
            if (delegate_)
                delegate_->endDetectPoint(RandomIndex_, 1);
        } else {
            qCInfo(lcDetect) << "http server normal";
        }
        return;
    }
    qCInfo(lcDetect) << "http server failed";
    if (currentRequestState_ == 1) {
        if (delegate_)
            delegate_->endDetectPoint(RandomIndex_, 0);
        findNextValidHttpServer();
    } else {
        testNetState();
    }
}

void MutilPointDetectController::stopTestHttpServer()
{
    // A search still waiting for its delay is dropped too, or it would start a new test after the
    // stop.
    if (searchTimer_) {
        Scheduler::shared().cancel(searchTimer_);
        searchTimer_ = 0;
    }
    WebServerController::sharedInstance().stopRequestWithType(43);
}

void MutilPointDetectController::findNextValidHttpServer()
{
    // The failed candidate leaves the list, so the search must end: with three candidates and
    // index 1 failing, the next pick is between the remaining two.
    if (RandomIndex_ >= 0 && RandomIndex_ < mutilPointAddress_.size())
        mutilPointAddress_.removeAt(RandomIndex_);
    if (!mutilPointAddress_.isEmpty()) {
        pickAndTest();
        return;
    }
    // Without a delegate the search ends quietly and the list address is kept for the next
    // activation.
    if (!delegate_)
        return;
    if (addRandomIndex_ < addressMuArray_.size())
        addressMuArray_.removeAt(addRandomIndex_);
    if (!addressMuArray_.isEmpty()) {
        testConnection();
        return;
    }
    PublicFunction::ShowMessageBox(0, QString::fromUtf8("提示"), QString::fromUtf8("当前网络接入不可用,请联系客服"),
                                   QString::fromUtf8("确定"), nullptr);
    // The list address is used up: activations find nothing to download, and no search
    // follows in this run.
    delegate_->failedDetectPoint();
}

void MutilPointDetectController::testNetState()
{
    testNetIndex_ = 0;
    if (testNetHostNameArray_.isEmpty())
        return;
    addressPingHelper_ = std::make_unique<AddressPingHelper>();
    addressPingHelper_->setDelegate(this);
    addressPingHelper_->pingHostName(testNetHostNameArray_.first());
}

void MutilPointDetectController::testNetDidAbnormal()
{
    // Hosts are pinged one at a time until one is normal. With two hosts, the first failure pings
    // index 1; the second makes the index 2 and ends the check.
    ++testNetIndex_;
    if (testNetIndex_ < testNetHostNameArray_.size()) {
        addressPingHelper_ = std::make_unique<AddressPingHelper>();
        addressPingHelper_->setDelegate(this);
        addressPingHelper_->pingHostName(testNetHostNameArray_.at(testNetIndex_));
        return;
    }
    qCInfo(lcDetect) << "net abnormal";
}

void MutilPointDetectController::testNetDidNormal()
{
    qCInfo(lcDetect) << "net normal";
    if (delegate_)
        delegate_->netDidNormal();
}

void MutilPointDetectController::testNetDidUnknown()
{
    qCInfo(lcDetect) << "net state unknown: no ICMP probe possible here";
}

bool MutilPointDetectController::isHttpAddress(const QString& text)
{
    static const QRegularExpression numeric("^(http[s]?://)?([0-9]{1,3}.){3}[0-9]{1,3}(:[0-9]{0,4})?$");
    static const QRegularExpression named(
        "^(https?://)?([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?\\.)+[A-Za-z]{2,}(:[0-9]{1,5})?(/[^\\s]*)?$");
    return numeric.match(text).hasMatch() || named.match(text).hasMatch();
}
