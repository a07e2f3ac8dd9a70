#pragma once

#include "platform/CardPaymentPlugin.h"

// The card network's plug-in on a desktop: the network's web gateway, in the client's web
// view, pushed over the presenting screen. The gateway's address comes with the server's
// configuration ("kUnionPayGateway"); without one the plug-in is missing.
class WebGatewayCardPlugin final : public CardPaymentPlugin {
public:
    static constexpr char kGatewayKey[] = "kUnionPayGateway";
    static constexpr char kReturnHost[] = "uppay";
    static constexpr char kTitle[] = "银联在线支付";

    bool startPay(const QString& tn, const QString& mode, QObject* presenter,
                  std::weak_ptr<CardPaymentPluginDelegate> delegate) override;

    // "<gateway>?tn=..&mode=.." (the gateway's own query kept).
    static QString gatewayURL(const QString& gateway, const QString& tn, const QString& mode);
};
