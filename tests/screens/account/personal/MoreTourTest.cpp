// The More group's tour steps, run over the screen-test harness as the tour runs them on the
// real client: the loopback API server answers the bound phone, the password change and the
// sign-in as the demo operator does (its DemoAccountChanges, whose texted code the steps
// read), and the picker has no desktop chooser, so the photo's path is typed into it.
#include "screens/more/MoreScreensTestSupport.h"

#include "core/SettingKeys.h"
#include "localplatform/demo/DemoAccountChanges.h"
#include "localplatform/demo/DemoOperator.h"
#include "platform/media/ImagePicker.h"
#include "screens/more/tab/UserHeadStore.h"
#include "tools/pavo-tour/walk/MoreWalkTourSteps.h"

#include <QFile>

using namespace more_test;

namespace {

struct Context {
    QString account, password;
    std::function<QString(const QString& number)> smsCodeTo;
};

std::string field(const localplatform::ReceivedRequest& r, const char* name)
{
    const auto it = r.form.find(name);
    return it == r.form.end() ? std::string() : it->second;
}

// The demo operator's account changes answer on the server's threads: as members they outlive
// the server, which the base fixture's tear-down stops, so a request still on its way when
// the steps end finds them.
class MoreTour : public MoreScreenTest {
protected:
    const std::string key = "test-server-key";
    const localplatform::DemoAccount demo;
    localplatform::DemoSubscribers subscribers{key, {demo.mobile}};
    localplatform::DemoAccountChanges changes{demo, subscribers, key};
};

} // namespace

TEST_F(MoreTour, TheMoreTourStepsPass)
{
    settings::publicKey.setValue(QString::fromStdString(key));
    settings::isRechargedAccount.setValue(true);
    QFile::remove(UserHeadStore::pathFor(QStringLiteral("10001")));
    ImagePicker::install(std::make_shared<RecordingImagePicker>());

    localplatform::ApiServer& server = api.server();
    server.setPasswordSource([&](const std::string& uid) { return changes.passwordOf(uid); });
    server.setHandler("user/bind_req", [&](const localplatform::ReceivedRequest& r) {
        return changes.bindRequest(field(r, "uid"), field(r, "data"));
    });
    server.setHandler("user/bind_submit", [&](const localplatform::ReceivedRequest& r) {
        return changes.bindSubmit(field(r, "uid"), field(r, "data"));
    });
    server.setHandler("user/change_pwd", [&](const localplatform::ReceivedRequest& r) {
        return changes.changePassword(field(r, "uid"), field(r, "data"));
    });
    server.setHandler("account/nobind_login", [&](const localplatform::ReceivedRequest& r) {
        return changes.demoLogin(field(r, "data"), R"({"result":0,"reason":"登录成功","uid":"10001","mobile":"13800138000",)"
                                                   R"("email":"","basicbalance":"25.80","first":"0"})");
    });

    const Context context{QString::fromStdString(demo.mobile), QString::fromStdString(demo.password),
                          [&](const QString& number) {
                              return QString::fromStdString(subscribers.lastCodeSentTo(number.toStdString()));
                          }};
    pavo::test::HarnessTour tour(s.h, app->pavoTabBarController().get());
    EXPECT_TRUE(moreTourSteps(tour, context));
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
    EXPECT_EQ(tour.passed.size(), 13) << tour.lines.join('\n').toStdString();
    EXPECT_EQ(changes.demoPassword(), "654321");
    EXPECT_EQ(changes.demoMobile(), "13922223333");
    ImagePicker::install(nullptr);
}
