#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// The card network's payment plug-in: a payment is started with the transaction number
// the platform created, a mode ("00" the live network), the screen that presents the
// plug-in's own pages, and a delegate that the plug-in answers once with a result text,
// of which "success" is a completed payment ("fail" and "cancel" are the others).
class CardPaymentPluginDelegate {
public:
    virtual ~CardPaymentPluginDelegate() = default;
    virtual void paymentResult(const QString& result) = 0;
};

class CardPaymentPlugin {
public:
    static constexpr char kSuccess[] = "success";
    static constexpr char kFail[] = "fail";
    static constexpr char kCancel[] = "cancel";

    virtual ~CardPaymentPlugin() = default;

    // False when the plug-in cannot take the payment (none on this machine, or an empty
    // transaction number); the delegate then hears nothing. The delegate is not owned: it
    // is answered only while it lives.
    virtual bool startPay(const QString& tn, const QString& mode, QObject* presenter,
                          std::weak_ptr<CardPaymentPluginDelegate> delegate) = 0;

    static CardPaymentPlugin& shared();
    // Installs the process-wide plug-in; null: none (every start fails).
    static void install(std::shared_ptr<CardPaymentPlugin> plugin);
};

// Keeps each start, for tests, and answers the delegate when the test says.
class RecordingCardPaymentPlugin final : public CardPaymentPlugin {
public:
    struct Start {
        QString tn, mode;
        QPointer<QObject> presenter;
    };
    bool startPay(const QString& tn, const QString& mode, QObject* presenter,
                  std::weak_ptr<CardPaymentPluginDelegate> delegate) override;
    // Answers the last start's delegate; false when it is gone or nothing was started.
    bool finish(const QString& result);

    bool available = true;
    QList<Start> starts;

private:
    std::weak_ptr<CardPaymentPluginDelegate> delegate_;
};
