// The property lists shipped in the application package: the operator configuration and
// the string table. Screens and services read them by key and fall back silently (an
// empty setting, the key shown as text), so a missing or mistyped entry would otherwise
// only show up on a handset.

#include "platform/Resources.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QVariantMap configuration()
{
    return Resources::propertyList("OEMConfigure").toMap();
}

QVariantMap section(const QString& name)
{
    return configuration().value(name).toMap();
}

QVariantMap stringTable()
{
    return Resources::propertyList("Localizable").toMap();
}

} // namespace

TEST(PackagedResources, ConfigurationHoldsTheEntriesTheClientReads)
{
    struct Entry {
        const char* section;
        const char* key;
        bool mayBeEmpty;
    };
    // Seeded into the settings at launch, used in request URLs, shown in titles, or
    // handed to the wallet; an empty brand id or server address breaks every request.
    const Entry entries[] = {
        {"ios_software_info", "ios_software_name", false},
        {"ios_software_info", "ios_software_brandid", false},
        {"ios_software_info", "ios_software_server_address", false},
        {"ios_software_info", "ios_software_server_key", false},
        {"ios_software_info", "ios_software_website", false},
        {"ios_software_info", "ios_software_mutilAddress", false},
        {"ios_software_info", "ios_software_service_phone", false},
        {"ios_software_info", "ios_software_service_qq", false},
        {"ios_software_info", "ios_appstore_paysource", false},
        {"ios_software_info", "ios_software_app_contact_name", false},
        {"ios_software_info", "ios_software_app_contact_numlist", false},
        {"ios_software_info", "ios_software_invite_id", true},
        {"ios_software_info", "ios_software_version", false},
        {"ios_software_info", "ios_software_copyright", false},
        {"ios_software_info", "ios_software_directcall_fee", false},
        {"ios_software_info", "ios_software_backcall_fee", false},
        {"ios_function_start", "ios_function_open", false},
        {"ios_function_start", "ios_start_page_count", false},
        {"ios_function_call", "ios_call_default_type", false},
        {"ios_function_register", "ios_function_open", false},
        {"ios_alipay_info", "ios_alipay_partner", false},
        {"ios_alipay_info", "ios_alipay_seller", false},
        {"ios_alipay_info", "ios_alipay_public_key", false},
    };
    ASSERT_FALSE(configuration().isEmpty());
    // The wallet signer's private key is the operator's secret: it comes with the
    // operator's own configuration file, never in the package.
    EXPECT_FALSE(section("ios_alipay_info").contains("ios_alipay_private_key"));
    for (const Entry& e : entries) {
        const QVariant v = section(e.section).value(e.key);
        // The sections hold texts: readers compare with "1" or take the text as is.
        ASSERT_EQ(v.typeId(), QMetaType::QString) << e.section << " / " << e.key;
        if (!e.mayBeEmpty) {
            EXPECT_FALSE(v.toString().isEmpty()) << e.section << " / " << e.key;
        }
    }
}

TEST(PackagedResources, FunctionSwitchesAreTextOneUnderTheirFunctionKeys)
{
    const QVariantMap more = section("ios_function_more");
    struct Switch {
        const char* function;
        const char* flag;
    };
    const Switch switches[] = {
        {"ios_system_notice", "ios_function_open"},
        {"ios_service_call", "ios_function_open"},
        {"ios_reward_sign", "ios_function_open"},
        {"ios_lasted_discount", "ios_function_open"},
        {"ios_lasted_activity", "ios_function_open"},
        {"ios_outing_display", "ios_function_open"},
        {"ios_query_balance", "ios_function_open"},
        {"ios_query_balance", "ios_balance_tariff"},
        {"ios_query_balance", "ios_balance_limit"},
        {"ios_query_balance", "ios_balance_vipLimit"},
        {"ios_query_balance", "ios_package_leftTime"},
        {"ios_query_balance", "ios_balance_ticket"},
        {"ios_query_balance", "ios_balance_tipsView"},
        {"ios_reward_setting", "ios_function_open"},
        {"ios_reward_setting", "ios_outing_display"},
        {"ios_reward_setting", "ios_calltype_setup"},
        {"ios_reward_setting", "ios_app_update"},
        {"ios_reward_setting", "ios_app_about"},
        {"ios_reward_setting", "ios_app_website"},
        {"ios_reward_setting", "ios_app_logout"},
        {"ios_reward_invite", "ios_function_open"},
        {"ios_app_helpcenter", "ios_function_open"},
    };
    for (const Switch& s : switches) {
        const QVariant fn = more.value(s.function);
        ASSERT_EQ(fn.typeId(), QMetaType::QVariantMap) << s.function;
        const QVariant flag = fn.toMap().value(s.flag);
        ASSERT_EQ(flag.typeId(), QMetaType::QString) << s.function << " / " << s.flag;
        EXPECT_EQ(flag.toString(), "1") << s.function << " / " << s.flag;
    }
    EXPECT_EQ(section("ios_function_start").value("ios_start_page_count").toString().toInt(), 3);
}

TEST(PackagedResources, ConfiguredAddressesStayOnLoopback)
{
    const QVariantMap info = section("ios_software_info");
    for (const char* key : {"ios_software_server_address", "ios_software_website", "ios_software_mutilAddress"}) {
        const QUrl url(info.value(key).toString());
        ASSERT_TRUE(url.isValid()) << key;
        EXPECT_EQ(url.scheme(), "http") << key;
        EXPECT_TRUE(QHostAddress(url.host()).isLoopback()) << key << ": " << qPrintable(url.host());
    }
    // Request URLs are "%@/..." of the server address: a trailing slash would double it.
    EXPECT_FALSE(info.value("ios_software_server_address").toString().endsWith('/'));
}

TEST(PackagedResources, StringTableHoldsTheTextsScreensLookUp)
{
    const char* keys[] = {
        "me_know", "sure", "canner", "tip", "back", "waiting", "net_error", "data_input",
        "directCall_tip_title", "net_not_contact", "tip_Scroll_Text", "un_charge_account_bindNumber",
        "active_now", "updata_wait", "updata_now", "Contact_search_tips", "dial_call_error",
        "dial_call_no_number", "dial_call_low_number", "dialplate_no_input", "call_net_error",
        "dial_assistant_call_type_back", "dial_assistant_call_type_direct", "contact_detail_unknow_att",
        "call_state_startcall", "call_state_calling", "call_state_failed", "callDetail_time_hour",
        "callDetail_time_minute", "callDetail_time_second", "calllist_clear_record",
        "Tabbar_title_contact", "Tabbar_title_more", "contact_backup_error", "open_addressBook_tips",
        "contact_send_message_err", "login", "regist", "input_pwd", "input_right_pwd", "logining",
        "login_successed", "auto_login", "section_account", "recharge_suucess_tip", "recharge_success_tip",
        "Query_balance", "no_network", "tip_Format", "coupon_use_condition", "checkin_success_desc",
        "signNotice_set_desc", "Setup", "Logout", "logout_tip", "HelpCenter", "Feedback",
        "Your contact information",
    };
    const QVariantMap table = stringTable();
    ASSERT_FALSE(table.isEmpty());
    for (const char* key : keys) {
        const QVariant v = table.value(key);
        ASSERT_EQ(v.typeId(), QMetaType::QString) << key;
        EXPECT_FALSE(v.toString().trimmed().isEmpty()) << key;
        // A missing key shows as the key itself; a found one never does.
        EXPECT_NE(Resources::localizedString(key), QString(key)) << key;
    }
}

TEST(PackagedResources, FormatTextsCarryTheirPlaceholdersAndNothingElse)
{
    struct Format {
        const char* key;
        int placeholders;
    };
    const Format formats[] = {
        {"call_net_error", 1},          {"open_addressBook_tips", 1}, {"Contact_search_tips", 1},
        {"section_account", 1},         {"input_right_china_account", 1},
        {"forceUpdata_Message", 2},     {"unforceUndata_Message", 2}, {"tip_Format", 4},
        {"coupon_use_condition", 1},    {"checkin_success_desc", 3},  {"signNotice_set_desc", 1},
        {"call_customer_type", 2},      {"call_customer_pavo_type", 1}, {"server_QQ_tip", 1},
        {"display_phone_head_text", 1}, {"charge_from_balanceAccount", 1}, {"free_charge", 1},
        {"charge_from_baseAccount", 1}, {"dial_back_tip", 1},         {"direct_dial_tip", 1},
        {"dial_assistant_call_type_des", 1}, {"invite_sub_title", 3}, {"award_top_text", 1},
        {"award_mid_text", 1},
    };
    const QVariantMap table = stringTable();
    for (const Format& f : formats)
        EXPECT_EQ(table.value(f.key).toString().count("%@"), f.placeholders) << f.key;

    // Texts are filled with "%@" only (never used as printf formats), so any other "%"
    // sequence would be shown to the subscriber as is.
    const QRegularExpression strayPercent("%(?!@)");
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        EXPECT_FALSE(strayPercent.match(it.value().toString()).hasMatch()) << qPrintable(it.key());

    EXPECT_EQ(Resources::fillTemplate(Resources::localizedString("call_net_error"), {"Pavo电话"}).count("Pavo电话"), 1);
}

TEST(PackagedResources, WalletSuccessTextMatchesTheWalletsVerifiedAnswer)
{
    // The pay-type screen shows its success box only when the wallet's answer for a
    // verified payment equals this text.
    EXPECT_EQ(Resources::localizedString("recharge_suucess_tip"),
              QString::fromUtf8("正在为您核实支付情况，请在2分钟后查询余额"));
}
