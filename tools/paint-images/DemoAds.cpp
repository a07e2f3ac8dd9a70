// Paints the demo operator's ad pictures and the picture of its system message, as
// JPEG (banners) and PNG files: one banner per ad of each slot, at twice the points the
// client shows it at. Run by hand after changing a drawing; the output is committed under
// localplatform/demo/fixtures/files/img.
//
//   pavo-paint-demo-ads FOLDER
#include "Picture.h"
#include "ui/PicturePalette.h"
#include "ui/StyleSheet.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Turns a table of banner rows into JPEG files and adds one PNG gift card. For each row of
// banners(), main opens a painter on a fresh image and scales it so that drawing code works in
// points; paintBanner then lays down the background, the disc with its sign, the two texts and the
// pill, in that order, later layers covering earlier ones. drawSign serves both the banners and
// the gift card. The rows hold the differences between banners, while the layout is derived from
// the height and the band flag.
enum class Sign { Gift, Handset, Globe, Calendar, People, Cloud, Coin, Star, Headset };

// Rows in banners() fill this by position, so a new field belongs at the end with a default, as
// band has; rows that leave band out get false.
struct Banner {
    const char* file;  // without extension
    QSizeF size;       // points
    QColor from, to;   // the background's gradient, left to right
    Sign sign;
    const char* title;
    const char* line;
    // Must not be null: paintBanner takes its strlen.
    const char* action;  // the pill's text, or "" for none
    // Shown both as a strip of this height and as a 60-point carousel page (slot "000001"):
    // everything that counts stays in the middle band that the page shows.
    bool band = false;
};

// Draws a sign around c. The shapes are written in units around the origin with y pointing down,
// and 20 units become r. The pen scales with them: on a 60-point banner r is about 13.4, so the
// 2.6 stroke comes out about 1.7 points wide.
void drawSign(QPainter& p, Sign sign, QPointF c, double r, const QColor& ink)
{
    // Paired with the restore at the end: the shift, scale, pen and brush set here would otherwise
    // carry over into the caller's title and pill.
    p.save();
    p.translate(c);
    p.scale(r / 20.0, r / 20.0);
    p.setPen(QPen(ink, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Covers each value of Sign and has no default; a value added without a case here would draw
    // an empty disc.
    switch (sign) {
    case Sign::Gift:
        p.drawRect(QRectF(-11, -3, 22, 14));
        p.drawRect(QRectF(-13, -8, 26, 5));
        p.drawLine(QPointF(0, -8), QPointF(0, 11));
        p.drawEllipse(QRectF(-9, -15, 8, 7));
        p.drawEllipse(QRectF(1, -15, 8, 7));
        break;
    case Sign::Handset: {
        QPainterPath h;
        h.moveTo(-10, -12);
        h.cubicTo(-15, -2, -4, 12, 8, 13);
        h.lineTo(12, 7);
        h.lineTo(5, 2);
        h.lineTo(1, 5);
        h.cubicTo(-3, 2, -6, -2, -6, -5);
        h.lineTo(-3, -9);
        h.lineTo(-7, -15);
        h.closeSubpath();
        // This silhouette is filled, unlike the outlined signs; the final restore drops the brush
        // again.
        p.setBrush(ink);
        p.drawPath(h);
        break;
    }
    case Sign::Globe:
        p.drawEllipse(QPointF(0, 0), 13, 13);
        p.drawEllipse(QPointF(0, 0), 6, 13);
        p.drawLine(QPointF(-13, 0), QPointF(13, 0));
        p.drawLine(QPointF(-11, -6), QPointF(11, -6));
        p.drawLine(QPointF(-11, 6), QPointF(11, 6));
        break;
    case Sign::Calendar:
        p.drawRoundedRect(QRectF(-12, -10, 24, 22), 3, 3);
        p.drawLine(QPointF(-12, -3), QPointF(12, -3));
        p.drawLine(QPointF(-6, -14), QPointF(-6, -7));
        p.drawLine(QPointF(6, -14), QPointF(6, -7));
        p.drawPolyline(QPolygonF{QPointF(-6, 4), QPointF(-1, 8), QPointF(7, 0)});
        break;
    case Sign::People:
        p.drawEllipse(QPointF(-4, -6), 5, 5);
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so 0 to 180
        // * 16 is the upper half of the box: the shoulders under the head.
        p.drawArc(QRectF(-13, 1, 18, 16), 0, 180 * 16);
        p.drawEllipse(QPointF(8, -4), 4, 4);
        p.drawArc(QRectF(3, 3, 12, 12), 0, 180 * 16);
        break;
    case Sign::Cloud: {
        QPainterPath cl;
        cl.moveTo(-10, 8);
        // arcTo takes whole degrees, and a negative sweep runs clockwise. 270 is the bottom of
        // this box, (-10, 8), which is where moveTo put the pen. The next arcs are joined on by
        // short lines, and the last ends at the bottom of its box, (9, 8), so closing the path
        // draws a flat base at y = 8.
        cl.arcTo(QRectF(-16, -2, 12, 10), 270, -180);
        cl.arcTo(QRectF(-9, -11, 16, 16), 180, -150);
        cl.arcTo(QRectF(3, -4, 12, 12), 100, -190);
        cl.closeSubpath();
        p.drawPath(cl);
        p.drawLine(QPointF(0, 12), QPointF(0, 2));
        p.drawPolyline(QPolygonF{QPointF(-4, 6), QPointF(0, 2), QPointF(4, 6)});
        break;
    }
    case Sign::Coin:
        p.drawEllipse(QPointF(0, 0), 13, 13);
        p.drawPolyline(QPolygonF{QPointF(-6, -8), QPointF(0, -1), QPointF(6, -8)});
        p.drawLine(QPointF(0, -1), QPointF(0, 9));
        p.drawLine(QPointF(-6, 1), QPointF(6, 1));
        p.drawLine(QPointF(-6, 5), QPointF(6, 5));
        break;
    case Sign::Star: {
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            // Ten corners 36 degrees apart, starting straight up because y points down; even
            // corners lie 14 units out and odd ones 6, which gives five points.
            const double a = -M_PI / 2 + i * M_PI / 5;
            const double rr = i % 2 ? 6 : 14;
            star << QPointF(std::cos(a) * rr, std::sin(a) * rr);
        }
        p.setBrush(ink);
        p.drawPolygon(star);
        break;
    }
    case Sign::Headset:
        p.drawArc(QRectF(-12, -13, 24, 24), 0, 180 * 16);
        p.drawRoundedRect(QRectF(-14, -2, 6, 11), 2, 2);
        p.drawRoundedRect(QRectF(8, -2, 6, 11), 2, 2);
        // Only the lower right quarter of the box, from (4, 14) up to (12, 8): the microphone's
        // arm, ending below the right ear piece.
        p.drawArc(QRectF(-4, 2, 16, 12), 270 * 16, 90 * 16);
        break;
    }
    p.restore();
}

namespace pal = style::pictures::demoAds;

// Paints in points with the origin at the banner's top left corner; the caller has already scaled
// the painter. It leaves pen, brush and font changed, so the painter should not be reused without
// setting them.
void paintBanner(QPainter& p, const Banner& b)
{
    const QSizeF s = b.size;
    const double h = s.height();
    // The gradient's axis goes from corner to corner, so the colour also shifts from top to
    // bottom.
    QLinearGradient g(0, 0, s.width(), h);
    g.setColorAt(0, b.from);
    g.setColorAt(1, b.to);
    p.fillRect(QRectF(QPointF(0, 0), s), g);
    // Soft rings for depth.
    p.setPen(Qt::NoPen);
    p.setBrush(style::white.withAlpha(28));
    // The centre lies above the top edge, so only the lower part shows, down to 0.7 of the height;
    // the image's edge cuts off the rest. The next two circles are cut in the same way.
    p.drawEllipse(QPointF(s.width() * 0.82, -h * 0.2), h * 0.9, h * 0.9);
    p.setBrush(style::white.withAlpha(20));
    p.drawEllipse(QPointF(s.width() * 0.62, h * 1.15), h * 0.7, h * 0.7);
    p.setBrush(style::black.withAlpha(18));
    p.drawEllipse(QPointF(-h * 0.1, h * 0.9), h * 0.5, h * 0.5);

    // The content: the whole height, or the middle band a carousel page shows.
    const double ch = b.band ? 60 : h;
    // For a 143-point strip with band set, ch is 60 and ct is 41.5, so the content lies between
    // 41.5 and 101.5. Without band, ct is 0.
    const double ct = (h - ch) / 2;
    if (b.band) {
        // A light rule above and below the band, so that the strip reads as one design.
        p.setBrush(style::white.withAlpha(40));
        p.drawRect(QRectF(0, ct - 10, s.width(), 2));
        // The offset is 8, not 10, because the rule is 2 thick: both outer edges end up 10 points
        // from the band, at 31.5 and 111.5 on a 143-point strip.
        p.drawRect(QRectF(0, ct + ch + 8, s.width(), 2));
    }
    // The sign in a white disc on the left.
    const double disc = std::min(ch * 0.62, 46.0);
    const QPointF centre(14 + disc / 2, ct + ch / 2);
    p.setBrush(style::white.withAlpha(235));
    p.drawEllipse(centre, disc / 2, disc / 2);
    // Uses a darker shade of the gradient's end colour, so the sign follows the banner's palette
    // and still shows on the white disc.
    drawSign(p, b.sign, centre, disc * 0.36, b.to.darker(115));

    // Title and line.
    const double left = centre.x() + disc / 2 + 12;
    // Chosen by the content's height, not the banner's: a 143-point strip with band set gets 17,
    // like a 60-point banner, while 80 gives 21 and 150 gives 26.
    const double titlePx = ch >= 120 ? 26 : ch >= 80 ? 21 : 17;
    const double linePx = ch >= 120 ? 15 : ch >= 80 ? 13 : 11.5;
    p.setPen(Qt::white);
    p.setFont(paint::pictureFont(titlePx, true));
    const double block = titlePx + 8 + linePx;
    // Centres the two texts as one block. With 60 points of content the block is 17 + 8 + 11.5 =
    // 36.5 high and starts 11.75 below ct. The boxes below are a little taller than the text but
    // stay 2 points apart.
    const double top = ct + (ch - block) / 2;
    p.drawText(QRectF(left, top - 2, s.width() - left - 10, titlePx + 6), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(b.title));
    p.setPen(style::white.withAlpha(225));
    p.setFont(paint::pictureFont(linePx));
    p.drawText(QRectF(left, top + titlePx + 6, s.width() - left - 10, linePx + 6), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(b.line));

    // The pill, clear of the page dots at the bottom right.
    if (std::strlen(b.action) > 0) {
        p.setFont(paint::pictureFont(linePx, true));
        const QString text = QString::fromUtf8(b.action);
        // Measured with the bold font set just above, so the font has to be set first. The 18
        // leaves 9 points on each side of the text.
        const double w = QFontMetricsF(p.font()).horizontalAdvance(text) + 18;
        const double ph = linePx + 9;
        // In a band the pill sits 6 points above the middle; otherwise it hangs from the top, 14
        // points down on banners of 80 or more and 8 on lower ones.
        const QRectF pill(s.width() - w - 12, b.band ? ct + (ch - ph) / 2 - 6 : ch >= 80 ? 14 : 8, w, ph);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(pill, ph / 2, ph / 2);
        p.setPen(b.to.darker(125));
        p.drawText(pill, Qt::AlignCenter, text);
    }
}

// The picture inside the demo's marked-up system message: a small gift card.
void paintMessagePicture(QPainter& p, QSizeF s)
{
    // A gradient brush on a rounded rectangle leaves the corners unpainted, so the caller's
    // transparent background shows there.
    QLinearGradient g(0, 0, s.width(), s.height());
    g.setColorAt(0, pal::giftCardFrom);
    g.setColorAt(1, pal::giftCardTo);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(QPointF(0, 0), s), 8, 8);
    drawSign(p, Sign::Gift, QPointF(s.width() / 2, s.height() / 2), s.width() * 0.34, Qt::white);
}

// Each row's first field becomes the output file's name, so it must be unique: a repeated name
// would overwrite the earlier picture.
const std::vector<Banner>& banners()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Banner> list = {
        // The message centre.
        {"301001_1", {320, 60}, pal::orange1, pal::orange2, Sign::Gift, "新用户专享", "首次充值 额外再送30分钟", "看优惠"},
        {"301001_2", {320, 60}, pal::green1, pal::green2, Sign::People, "邀请好友", "每邀请一位好友 双方各得10分钟", "去邀请"},
        {"301001_3", {320, 60}, pal::blue1, pal::blue2, Sign::Globe, "国际长途", "低至0.12元/分钟 清晰稳定", "看资费"},
        // The dial pad's strip and the call log.
        {"000001_1", {320, 143}, pal::orange1, pal::orange2, Sign::Coin, "充值有礼", "充100送100分钟 充200送250分钟", "去充值", true},
        {"000001_2", {320, 143}, pal::teal1, pal::teal2, Sign::Handset, "回拨更省钱", "回拨通话 每分钟0.08元", "看回拨", true},
        {"000001_3", {320, 143}, pal::purple1, pal::purple2, Sign::Calendar, "每日签到", "连续签到7天 再送10分钟", "去签到", true},
        // The contacts tab.
        {"100001_1", {320, 60}, pal::blue1, pal::blue2, Sign::Cloud, "通讯录备份", "换机不丢联系人 一键恢复", "去备份"},
        {"100001_2", {320, 60}, pal::rose1, pal::rose2, Sign::Star, "常用联系人", "拨号盘上一键呼叫常用联系人", ""},
        // The call screen.
        {"000301_1", {320, 60}, pal::green1, pal::green2, Sign::Handset, "直拨通话", "通话清晰 按分钟计费", ""},
        {"000301_2", {320, 60}, pal::orange1, pal::orange2, Sign::Gift, "通话送分钟", "本月通话满100分钟 再送20分钟", ""},
        // The dial assistant.
        {"000201_1", {320, 60}, pal::teal1, pal::teal2, Sign::Headset, "拨号助手", "自动加拨区号 来电显示号码", "去设置"},
        {"000201_2", {320, 60}, pal::purple1, pal::purple2, Sign::Star, "拨号小技巧", "按拼音首字母快速找到联系人", ""},
        // The guides.
        {"400001_1", {320, 60}, pal::blue1, pal::blue2, Sign::Calendar, "新手攻略", "三步学会省钱打电话", "看攻略"},
        {"400001_2", {320, 60}, pal::rose1, pal::rose2, Sign::Coin, "省钱秘笈", "签到 邀请 充值 三种方式赚分钟", ""},
        // The recharge tab.
        {"200001_1", {320, 150}, pal::orange1, pal::orange2, Sign::Coin, "充100送100", "充200送250分钟 本月有效", "立即充值"},
        {"200001_2", {320, 150}, pal::rose1, pal::rose2, Sign::Gift, "月卡特惠", "每月30元 国内通话1000分钟", "了解详情"},
        {"200001_3", {320, 150}, pal::blue1, pal::blue2, Sign::Globe, "国际套餐", "美国 加拿大 0.12元/分钟", "看资费"},
        // The More tab.
        {"300001_1", {320, 80}, pal::green1, pal::green2, Sign::People, "邀请有奖", "好友注册即送10分钟", "去邀请"},
        {"300001_2", {320, 80}, pal::purple1, pal::purple2, Sign::Calendar, "签到领分钟", "每天签到 天天有奖励", "去签到"},
        // Further ads of the slots, each leading to a page of its own.
        {"000001_4", {320, 143}, pal::blue1, pal::blue2, Sign::Headset, "拨号助手", "查余额 查资费 设区号 一站搞定", "去看看", true},
        {"000001_5", {320, 143}, pal::green1, pal::green2, Sign::Star, "使用帮助", "回拨 直拨 充值 常见问题一看就懂", "看帮助", true},
        {"100001_3", {320, 60}, pal::orange1, pal::orange2, Sign::Star, "消息中心", "系统公告 优惠活动 早知道", "去看看"},
        {"100001_4", {320, 60}, pal::teal1, pal::teal2, Sign::Headset, "拨号助手", "余额 资费 区号 一站查询", "去看看"},
        {"300001_3", {320, 80}, pal::blue1, pal::blue2, Sign::Handset, "绑定手机", "绑定后可用手机号登录、找回密码", "去绑定"},
        {"300001_4", {320, 80}, pal::teal1, pal::teal2, Sign::Handset, "来电显示", "开通后对方看到您的手机号", "去开通"},
        {"300001_5", {320, 80}, pal::rose1, pal::rose2, Sign::People, "绑定QQ", "绑定QQ账号 一键登录还送话费", "去绑定"},
        {"301001_4", {320, 60}, pal::teal1, pal::teal2, Sign::Coin, "余额查询", "余额 套餐 优惠券 一目了然", "去查询"},
        {"301001_5", {320, 60}, pal::purple1, pal::purple2, Sign::Calendar, "账户明细", "每一笔充值和消费都清清楚楚", "去查看"},
        {"000201_3", {320, 60}, pal::blue1, pal::blue2, Sign::Globe, "资费说明", "国内通话低至0.01元/分钟", "看资费"},
        {"000201_4", {320, 60}, pal::orange1, pal::orange2, Sign::Calendar, "话单查询", "本月通话记录 逐条可查", "去查询"},
        {"200001_4", {320, 150}, pal::purple1, pal::purple2, Sign::Handset, "充话费送手机", "充值满500元 送千元智能手机", "去看看"},
        {"200001_5", {320, 150}, pal::green1, pal::green2, Sign::Coin, "免费赚话费", "下载应用 邀请好友 免费赚分钟", "去赚话费"},
        {"200001_6", {320, 150}, pal::rose1, pal::rose2, Sign::Gift, "限时特惠", "50元套餐 含2000分钟", "立即充值"},
        // The recharge tab's ad over its goods.
        {"recharge_ad", {320, 60}, pal::orange1, pal::orange2, Sign::Handset, "充话费送手机", "充值满500元 送千元智能手机", "去看看"},
    };
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    const char* usage = "usage: pavo-paint-demo-ads FOLDER\n"
                        "  paints the demo operator's ad banners (JPEG) and its message picture (PNG) into\n"
                        "  FOLDER (localplatform/demo/fixtures/files/img)\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    // argv[1] is read only once argc is known to be 2. A leading dash counts as an option, so a
    // folder named that way has to be given as ./-name.
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "pavo-paint-demo-ads: %s\n%s",
                     argc < 2 ? "no output folder" : argc > 2 ? "too many arguments" : "unknown option", usage);
        return 64;
    }
    // Has to come before the application object, which picks its platform plugin when constructed;
    // offscreen lets the tool run without a display. It replaces a value set by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders too, and succeeds when the folder already exists.
    if (!QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "pavo-paint-demo-ads: cannot make %s\n", argv[1]);
        return 1;
    }
    int count = 0;
    for (const Banner& b : banners()) {
        // Twice the points: 320 x 60 becomes 640 x 120 pixels. The new image's pixels are
        // uninitialised, which is fine because paintBanner first fills the whole area; the format
        // has no alpha, nor does JPEG.
        QImage img((b.size * 2).toSize(), QImage::Format_RGB32);
        {
            // The inner scope ends the painter before the image is saved.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.scale(2, 2);
            paintBanner(p, b);
        }
        // The first failure ends the run with status 1; banners written before it stay in the
        // folder.
        if (!img.save(dir.filePath(QString::fromLatin1(b.file) + ".jpg"), "JPG", 88)) {
            std::fprintf(stderr, "pavo-paint-demo-ads: cannot write %s\n", b.file);
            return 1;
        }
        ++count;
    }
    QImage gift(QSize(96, 96), QImage::Format_ARGB32_Premultiplied);
    // Needed because a new QImage holds undefined pixels and the card's rounded corners are never
    // painted; PNG keeps them transparent.
    gift.fill(Qt::transparent);
    {
        QPainter p(&gift);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        paintMessagePicture(p, QSizeF(48, 48));
    }
    if (!gift.save(dir.filePath(QStringLiteral("message_gift.png")), "PNG")) {
        std::fprintf(stderr, "pavo-paint-demo-ads: cannot write message_gift.png\n");
        return 1;
    }
    // The extra one is the gift card, which the loop does not count.
    std::printf("%d pictures in %s\n", count + 1, qPrintable(dir.path()));
    return 0;
}
