#pragma once

// The QQ provider's sign-in page as a subscriber's web view would take it, for the screens
// that sign in with QQ: it loads the demo provider's asking page, follows its allow or deny
// link and hands back the provider's redirect (so the provider's own code checks what the
// client sends); or the subscriber closes it; or it cannot load.
#include "platform/QQSignIn.h"
#include "platform/Scheduler.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <memory>

namespace account_test {

// The application id the tests register with the demo provider.
inline constexpr char kQQAppId[] = "100000001";

class BrowsingPage final : public QQAuthorizationPage {
public:
    enum class Act { Allow, Deny, Close, FailToLoad };
    Act act = Act::Allow;
    int opened = 0;

    std::unique_ptr<Handle> open(const QUrl& url, const QString&, QObject*, Finish finish) override
    {
        ++opened;
        if (act == Act::Close || act == Act::FailToLoad) {
            const Outcome outcome = act == Act::Close ? Outcome::Closed : Outcome::LoadFailed;
            Scheduler::shared().runOnMain([finish, outcome] { finish(outcome, QUrl()); });
            return std::make_unique<Handle>();
        }
        QNetworkReply* page = net.get(QNetworkRequest(url));
        const QString linkId = act == Act::Allow ? QStringLiteral("allow") : QStringLiteral("deny");
        QObject::connect(page, &QNetworkReply::finished, page, [this, page, url, linkId, finish] {
            page->deleteLater();
            const QString html = QString::fromUtf8(page->readAll());
            const auto m = QRegularExpression(QStringLiteral("id='%1' href='([^']+)'").arg(linkId)).match(html);
            if (!m.hasMatch()) {
                finish(Outcome::LoadFailed, QUrl());
                return;
            }
            QString link = m.captured(1);
            QNetworkRequest follow(url.resolved(QUrl(link.replace(QStringLiteral("&amp;"), QStringLiteral("&")))));
            follow.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply* answer = net.get(follow);
            QObject::connect(answer, &QNetworkReply::finished, answer, [answer, finish] {
                answer->deleteLater();
                const QUrl to(QString::fromUtf8(answer->rawHeader("Location")));
                finish(to.isValid() && !to.isEmpty() ? Outcome::Redirected : Outcome::LoadFailed, to);
            });
        });
        return std::make_unique<Handle>();
    }

    QNetworkAccessManager net;
};

} // namespace account_test
