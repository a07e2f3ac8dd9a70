// The feedback screen through the window of the real application delegate on virtual time,
// opened by page 537 through the router, against the demo operator's feedback service on
// loopback: a message typed and sent with the account's details (the contact details
// entered are shown, never sent), the support's reply on the left and the subscriber's own on the right, one post
// for two taps, a refused post keeping the text, the contact row on the first display
// only, a pull past the top and F5 fetching again, and a fetch that never ends stopping
// the header by its deadline.
#include "core/SettingKeys.h"
#include "screens/more/MoreScreensTestSupport.h"

#include "localplatform/api/HostileHttpServer.h"
#include "localplatform/demo/DemoFeedback.h"
#include "platform/FeedbackService.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "screens/more/feedback/FeedbackConversationCell.h"
#include "screens/more/feedback/FeedbackFlow.h"
#include "screens/more/feedback/FeedbackViewController.h"
#include "ui/ProgressHUD.h"
#include "ui/TextMetrics.h"
#include "ui/TextView.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPicture>

using namespace more_test;
using localplatform::DemoFeedback;

namespace {

QString text(const char* key) { return Resources::localizedString(QString::fromLatin1(key)); }

class FeedbackScreenTest : public MoreScreenTest {
protected:
    void SetUp() override
    {
        MoreScreenTest::SetUp();
        FeedbackService::install(nullptr);  // a new client for each test
        const QString appKey = PavoClientDelegate::clientConfigurationWithKey(QStringLiteral("ios_share_info"))
                                   .value(QStringLiteral("ios_share_app_key"))
                                   .toString();
        ASSERT_FALSE(appKey.isEmpty());
        service = std::make_unique<DemoFeedback>(appKey.toStdString());
        ASSERT_TRUE(service->start());
        settings::feedbackUrl.setValue(QString::fromStdString(service->baseUrl()));
    }
    void TearDown() override
    {
        MoreScreenTest::TearDown();
        service->stop();
        FeedbackService::install(nullptr);
    }

    FeedbackViewController* open()
    {
        auto* screen = openPage<FeedbackViewController>("537");
        if (screen)
            pumpUntil([&] { return !FeedbackService::shared().isFetching(); });
        return screen;
    }
    // Lets a fetch end and the header leave its loading state.
    void settleFetch(FeedbackViewController* screen)
    {
        ASSERT_TRUE(pumpUntil([&] { return !FeedbackService::shared().isFetching() && !FeedbackService::shared().isPosting(); }));
        s.h.advance(FeedbackFlow::kDoneLoadingDelayMs);
        s.h.finishAnimations();
        EXPECT_FALSE(screen->isReloading());
    }
    void send(FeedbackViewController* screen, const QString& message)
    {
        typeInto(screen->textField(), message);
        s.h.tap(screen->sendButton());
        s.h.settle();
    }
    FeedbackConversationCell* row(FeedbackViewController* screen, int index)
    {
        const QRectF rect = screen->tableView()->rectForRowAtIndexPath({0, index});
        screen->tableView()->scrollRectToVisible(rect, false);
        s.h.settle();
        return dynamic_cast<FeedbackConversationCell*>(screen->tableView()->cellForRowAtIndexPath({0, index}));
    }

    std::unique_ptr<DemoFeedback> service;
};

} // namespace

TEST_F(FeedbackScreenTest, AMessageGoesWithTheAccountAndItsReplyShowsOnTheLeft)
{
    FeedbackViewController* screen = open();
    ASSERT_TRUE(screen) << "page 537 opens the feedback screen";
    auto* title = dynamic_cast<ui::Label*>(screen->navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), text("Feedback"));
    settleFetch(screen);
    EXPECT_EQ(service->fetches(), 1) << "the appearance fetches once";
    EXPECT_TRUE(screen->feedbackData().isEmpty());

    send(screen, QStringLiteral("拨号后听不到声音"));
    s.h.tap(screen->sendButton());  // a second tap while the message is on its way
    settleFetch(screen);
    ASSERT_EQ(service->received().size(), 1u) << "two taps, one post";
    const DemoFeedback::Received got = service->received()[0];
    EXPECT_EQ(got.content, "拨号后听不到声音");
    const QJsonObject contact = QJsonDocument::fromJson(QByteArray::fromStdString(got.contactJson)).object();
    EXPECT_EQ(contact.value(QStringLiteral("uid")).toString(), QStringLiteral("10001"));
    EXPECT_EQ(contact.value(QStringLiteral("手机号")).toString(), QStringLiteral("13800138000"));
    const QJsonObject remark = QJsonDocument::fromJson(QByteArray::fromStdString(got.remarkJson)).object();
    EXPECT_EQ(remark.value(QStringLiteral("mac地址")).toString(), PublicFunction::getDeviceID());
    EXPECT_TRUE(screen->textField()->text().isEmpty()) << "a post that went empties the field";
    EXPECT_EQ(analytics->count("FeedBack_SendClick_btn"), 2);

    // The subscriber's message on the right, the support's reply on the left.
    ASSERT_EQ(screen->feedbackData().size(), 2);
    FeedbackConversationCell* mine = row(screen, 0);
    FeedbackConversationCell* reply = row(screen, 1);
    ASSERT_TRUE(mine && reply);
    EXPECT_EQ(mine->side(), FeedbackConversationCell::Side::Right);
    EXPECT_EQ(reply->side(), FeedbackConversationCell::Side::Left);
    EXPECT_EQ(reply->textLabel()->text(), QString::fromStdString(DemoFeedback::replyTo("拨号后听不到声音")));
    EXPECT_FALSE(reply->timeStampLabel()->text().isEmpty());
    const QRectF mineBubble = ui::viewOf(mine->bubble())->frame();
    const QRectF replyBubble = ui::viewOf(reply->bubble())->frame();
    EXPECT_GT(mineBubble.center().x(), 160) << "own messages right of the middle";
    EXPECT_LT(replyBubble.center().x(), 160) << "replies left of it";
}

TEST_F(FeedbackScreenTest, RowsAreToldApartByTheirTypeAlone)
{
    const struct {
        const char* type;
        FeedbackConversationCell::Side side;
    } cases[] = {{"dev_reply", FeedbackConversationCell::Side::Left},
                 {"user", FeedbackConversationCell::Side::Right},
                 {"", FeedbackConversationCell::Side::Right},
                 {"DEV_REPLY", FeedbackConversationCell::Side::Right}};
    for (const auto& c : cases)
        EXPECT_EQ(FeedbackFlow::isDevReply({{QStringLiteral("type"), QString::fromLatin1(c.type)}}),
                  c.side == FeedbackConversationCell::Side::Left)
            << c.type;
    // A row is its text's height wrapped in 226 points of 14-point type, plus 60.
    EXPECT_EQ(FeedbackConversationCell::heightFor(QString()), 60);
    const double one = FeedbackConversationCell::heightFor(QStringLiteral("好"));
    const double three = FeedbackConversationCell::heightFor(QString(40, QChar(0x597D)));
    EXPECT_GT(one, 60);
    EXPECT_NEAR(three - 60, 3 * (one - 60), 6) << "40 characters of 14 points wrap in three lines of 226";
}

TEST_F(FeedbackScreenTest, ARefusedPostKeepsTheTextAndTheContactDetailsAreShownNeverSent)
{
    FeedbackViewController* screen = open();
    ASSERT_TRUE(screen);
    settleFetch(screen);
    // The first display offers the contact row.
    ASSERT_TRUE(screen->contactView());
    auto* label = dynamic_cast<ui::Label*>(screen->contactView()->viewWithTag(FeedbackViewController::kContactLabelTag));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), text("Your contact information"));

    service->setRefusePosts(true);
    send(screen, QStringLiteral("充值没到账"));
    ASSERT_TRUE(pumpUntil([] { return !FeedbackService::shared().isPosting(); }));
    s.h.settle();
    EXPECT_EQ(screen->textField()->text(), QStringLiteral("充值没到账")) << "the text stays for another try";
    EXPECT_TRUE(screen->feedbackData().isEmpty());

    // Contact details: an empty save changes nothing, a text shows in the row and is never
    // sent.
    s.h.tap(screen->contactView());
    s.h.finishAnimations();
    auto* contact = top<FeedbackContactViewController>();
    ASSERT_TRUE(contact);
    s.h.tap(contact->saveButton());
    s.h.finishAnimations();
    EXPECT_EQ(label->text(), text("Your contact information"));
    if (!top<FeedbackContactViewController>()) {
        s.h.tap(screen->contactView());
        s.h.finishAnimations();
    }
    contact = top<FeedbackContactViewController>();
    ASSERT_TRUE(contact);
    contact->textView()->setText(QStringLiteral("微信 lihua88"));
    s.h.tap(contact->saveButton());
    s.h.finishAnimations();
    EXPECT_EQ(top<FeedbackViewController>(), screen);
    EXPECT_EQ(label->text(), text("Your contact information") + QStringLiteral(" : 微信 lihua88"));

    service->setRefusePosts(false);
    s.h.tap(screen->sendButton());
    settleFetch(screen);
    ASSERT_EQ(service->received().size(), 1u);
    const QJsonObject sent = QJsonDocument::fromJson(QByteArray::fromStdString(service->received()[0].contactJson)).object();
    EXPECT_EQ(sent.keys(), (QStringList{QStringLiteral("uid"), QStringLiteral("手机号")}));
    EXPECT_EQ(service->received()[0].contactJson.find("lihua88"), std::string::npos);
    EXPECT_EQ(service->received()[0].content.find("lihua88"), std::string::npos);
    EXPECT_EQ(label->text(), text("Your contact information") + QStringLiteral(" : 微信 lihua88"));
    EXPECT_TRUE(screen->textField()->text().isEmpty());

    // On the next display the contact row is gone.
    back();
    FeedbackViewController* again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->contactView(), nullptr);
}

TEST_F(FeedbackScreenTest, APullOrF5FetchesAgainAndAFetchThatNeverEndsStopsTheHeader)
{
    FeedbackViewController* screen = open();
    ASSERT_TRUE(screen);
    settleFetch(screen);
    const int fetches = service->fetches();

    // A pull past the top.
    s.h.press(QPointF(160, 120));
    for (int i = 1; i <= 12; ++i)
        s.h.moveTo(QPointF(160, 120 + 210.0 * i / 12));
    s.h.release(QPointF(160, 330));
    s.h.settle();
    EXPECT_TRUE(screen->isReloading());
    settleFetch(screen);
    EXPECT_EQ(service->fetches(), fetches + 1);

    // F5.
    s.h.key(Qt::Key_F5);
    s.h.settle();
    settleFetch(screen);
    EXPECT_EQ(service->fetches(), fetches + 2);

    // A fetch the service holds: the header stops after the deadline.
    service->setHoldFetches(true);
    s.h.key(Qt::Key_F5);
    s.h.settle();
    ASSERT_TRUE(pumpUntil([&] { return service->fetches() == fetches + 3; }));
    EXPECT_TRUE(screen->isReloading());
    s.h.advance(FeedbackService::kRequestTimeoutMs);
    s.h.settle();
    settleFetch(screen);
    EXPECT_FALSE(screen->isReloading());
    service->releaseFetches();
}

namespace {

// The font's own metrics, counting how often a text longer than `longText` is measured.
class CountingMetrics final : public ui::TextMetrics {
public:
    QSizeF size(const QString& text, const QFont& font, QSizeF constraint, ui::LineBreakMode mode) const override
    {
        if (text.size() > kLong)
            ++longMeasures;
        return font_.size(text, font, constraint, mode);
    }
    double lineHeight(const QFont& font) const override { return font_.lineHeight(font); }

    static constexpr qsizetype kLong = 100000;
    mutable int longMeasures = 0;

private:
    ui::FontTextMetrics font_;
};

// What painting `rect` of a view records: the drawing of what lies outside it is waste.
qint64 paintedBytes(QWidget* view, const QRect& rect)
{
    QPicture picture;
    view->render(&picture, QPoint(), QRegion(rect), QWidget::DrawChildren);
    return picture.size();
}

} // namespace

// A message of 900 KB in the conversation: it is measured once, when the list comes, and a
// scroll step paints the lines in sight, not the tens of thousands out of it.
TEST_F(FeedbackScreenTest, AVeryLongMessageIsMeasuredOnceAndPaintedWhereItIsSeen)
{
    auto metrics = std::make_shared<CountingMetrics>();
    ui::TextMetrics::install(metrics);
    const QString sentence = QStringLiteral("通话质量很好，只是偶尔有回声。The echo comes back now and then. ");
    const QString longMessage = sentence.repeated(900 * 1024 / sentence.toUtf8().size());
    FeedbackService::shared().setServiceURL(QUrl(QString::fromStdString(service->baseUrl())));
    FeedbackService::shared().setAppKey(PavoClientDelegate::clientConfigurationWithKey(QStringLiteral("ios_share_info"))
                                            .value(QStringLiteral("ios_share_app_key"))
                                            .toString());
    ASSERT_TRUE(FeedbackService::shared().post(FeedbackFlow::message(longMessage)));
    ASSERT_TRUE(pumpUntil([&] { return !FeedbackService::shared().isPosting(); }));
    ASSERT_EQ(service->received().size(), 1u);

    FeedbackViewController* screen = open();
    ASSERT_TRUE(screen);
    settleFetch(screen);
    ASSERT_EQ(screen->feedbackData().size(), 2);
    EXPECT_EQ(metrics->longMeasures, 1) << "measured once when the list came";

    ui::TableView* table = screen->tableView();
    FeedbackConversationCell* cell = row(screen, 0);
    ASSERT_TRUE(cell);
    ui::Label* label = cell->textLabel();
    const double textHeight = label->frame().height();
    ASSERT_GT(textHeight, 100 * table->frame().height()) << "a text many screens high";
    for (int step = 1; step <= 20; ++step) {
        table->setContentOffset(QPointF(0, step * 1500.0));
        s.h.settle();
    }
    EXPECT_EQ(metrics->longMeasures, 1) << "scrolling measures nothing again";

    // A screen's height of the text paints a screen's worth of lines.
    const int seen = int(table->frame().height());
    const qint64 part = paintedBytes(label, QRect(0, 30000, int(label->frame().width()), seen));
    const qint64 whole = paintedBytes(label, QRect(0, 0, int(label->frame().width()), int(textHeight)));
    EXPECT_LT(part * 50, whole) << part << " bytes painted for a screen of " << whole;
    ui::TextMetrics::install(nullptr);
}

// A fetch whose answer is refused (10 MB where 1 MB is the most taken) leaves the list as
// it was and says why nothing came.
TEST_F(FeedbackScreenTest, AFetchThatBringsNothingSaysWhy)
{
    localplatform::HostileHttpServer hostile;
    ASSERT_TRUE(hostile.start());
    hostile.serveReply("/list", R"({"result":0,"list":[{"content":")" + std::string(10 * 1024 * 1024, 'x') + R"("}]})");
    settings::feedbackUrl.setValue(QString::fromStdString(hostile.baseUrl()));
    FeedbackViewController* screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(pumpUntil([&] { return ui::ProgressHUD::HUDForView(screen->view()) != nullptr; }));
    ui::ProgressHUD* hud = ui::ProgressHUD::HUDForView(screen->view());
    EXPECT_EQ(hud->mode(), ui::HUDMode::Error);
    EXPECT_EQ(hud->labelText(), QString::fromUtf8(FeedbackService::kTooLongText).arg(1));
    EXPECT_TRUE(screen->feedbackData().isEmpty());
    settleFetch(screen);
    hostile.stop();
}

// The tour's feedback steps over the harness, against the demo's feedback service.
#include "screens/more/feedback/FeedbackTourSteps.h"

TEST_F(FeedbackScreenTest, TheFeedbackTourStepsPass)
{
    pavo::test::HarnessTour tour(s.h, app->pavoTabBarController().get());
    EXPECT_TRUE(feedbackTourSteps(tour));
    EXPECT_TRUE(tour.failures.isEmpty()) << tour.failures.join('\n').toStdString();
    EXPECT_EQ(tour.passed.size(), 3);
    ASSERT_EQ(service->received().size(), 1u);
    EXPECT_EQ(service->received()[0].content, "通话有回声");
    EXPECT_EQ(nav()->viewControllers().size(), 1) << "back at the tabs";
}
