#pragma once

#include "platform/QQSignIn.h"

#include <QString>
#include <QStringList>

// What the account screens that sign in with QQ share, without a view: who the client is
// with the provider and where the provider is, the permissions each asks for, the texts of
// the sign-in's failures, what is stored after an authorisation and the data of the
// platform's requests that carry the QQ identity (types 31 and 32).
namespace QQSignInFlow {

// Literal texts of the client for the sign-in's answers, each in an alert with kAlertButton.
inline constexpr char kEmptyTokenText[] = "登录失败！";
inline constexpr char kCancelledText[] = "用户取消登录";
inline constexpr char kFailedText[] = "登录失败";
inline constexpr char kNoNetworkText[] = "无网络连接，请设置网络";
inline constexpr char kAlertButton[] = "确定";
inline constexpr char kOpenType[] = "qq";

// The client's registered application id (the packaged "ios_share_qq_app_id"); the account
// group sets it at start-up.
void setAppId(const QString& appId);
QString appId();

// The application id with the provider's addresses the server's configuration gave.
QQSignInConfig config();

QStringList loginPermissions();  // "get_simple_userinfo", "get_vip_info", "add_share"
QStringList bindPermissions();   // "get_simple_userinfo", "get_vip_info"

// The alert's text for an answer that is no sign-in.
QString notLoggedInText(bool cancelled);

// After an authorisation with a token: the open id, the token (both into the credential
// store) and the expiry date, each when present.
void storeAuthorization(const QQSignIn& signIn);

// The nickname of a user-information answer; null unless the answer succeeded.
QString nicknameOf(const QQUserInfoResponse& response);

// Request type 31's data: "opentype=qq&appid=..&openid=..&accesstoken=..&device_id=..&ptype=..".
QString loginData(const QString& openId, const QString& accessToken);
// Request type 32's data: "appid=..&opentype=qq&openid=..&accesstoken=..".
QString bindData(const QString& openId, const QString& accessToken);

} // namespace QQSignInFlow
