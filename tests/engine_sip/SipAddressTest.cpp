/*
 * Checks the SIP address functions through their C interface: parsing text, reading the parts
 * back, changing them, printing and comparing. Each address is created by make and held by a
 * unique_ptr whose deleter calls linphone_address_destroy, so a test that stops early still
 * releases it. Text that cannot be parsed comes back as an empty pointer. The tests share no
 * state, but inside a test the steps build on one another, because the setters change the same
 * object that later lines print.
 */
#include "engine/sip/sip_address.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Deleter {
    void operator()(LinphoneAddress* a) const { linphone_address_destroy(a); }
};
using Address = std::unique_ptr<LinphoneAddress, Deleter>;

Address make(const char* text) { return Address(linphone_address_new(text)); }

TEST(SipAddress, ParseAndPrintTable)
{
    struct Row {
        const char* in;
        const char* display;
        const char* user;
        const char* domain;
        int port;
        const char* printed;
        const char* uri;
    };
    // The first row gives no port: the getter still reports 5060 while the printed forms leave the
    // port out. The next two rows write :5060 in the text, and there it must survive printing. An
    // empty quoted name reads as null and is not printed.
    const Row rows[] = {
        {"\"Alice\" <sip:alice@example.org>", "Alice", "alice", "example.org", 5060,
         "\"Alice\" <sip:alice@example.org>", "sip:alice@example.org"},
        {"   <sip:1001@1.2.3.4:5060>", nullptr, "1001", "1.2.3.4", 5060, "<sip:1001@1.2.3.4:5060>",
         "sip:1001@1.2.3.4:5060"},
        {"\"\"<sip:1001@1.2.3.4:5060>", nullptr, "1001", "1.2.3.4", 5060, "<sip:1001@1.2.3.4:5060>",
         "sip:1001@1.2.3.4:5060"},
        {"sip:1.2.3.4:5070", nullptr, nullptr, "1.2.3.4", 5070, "<sip:1.2.3.4:5070>", "sip:1.2.3.4:5070"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        Address a = make(r.in);
        ASSERT_TRUE(a);
        // Null matches only null, so a missing user is not mistaken for an empty one. The null
        // tests come first because std::string must not be built from a null pointer.
        auto eq = [](const char* x, const char* y) { return (x == nullptr) ? y == nullptr : (y && std::string(x) == y); };
        EXPECT_TRUE(eq(linphone_address_get_display_name(a.get()), r.display));
        EXPECT_TRUE(eq(linphone_address_get_username(a.get()), r.user));
        EXPECT_TRUE(eq(linphone_address_get_domain(a.get()), r.domain));
        EXPECT_EQ(linphone_address_get_port_int(a.get()), r.port);
        EXPECT_EQ(linphone_address_as_string(a.get()), r.printed);
        EXPECT_EQ(linphone_address_as_string_uri_only(a.get()), r.uri);
    }
    EXPECT_FALSE(make("not a sip address <<<"));
    EXPECT_FALSE(make(""));
    EXPECT_FALSE(make(nullptr));
}

TEST(SipAddress, PortsParamsCleanAndWeakEquality)
{
    Address a = make("<sip:1001@1.2.3.4:5060>");
    Address b = make("<sip:1001@1.2.3.4>");
    EXPECT_TRUE(linphone_address_weak_equal(a.get(), b.get())) << "5060 and no port are the same";
    // Setting 5060 by number drops the port from the printed URI, although the same port was kept
    // when it came from the parsed text.
    linphone_address_set_port_int(a.get(), 5060);
    EXPECT_EQ(linphone_address_as_string_uri_only(a.get()), "sip:1001@1.2.3.4");
    linphone_address_set_port_int(a.get(), 5061);
    EXPECT_EQ(linphone_address_as_string_uri_only(a.get()), "sip:1001@1.2.3.4:5061");
    EXPECT_FALSE(linphone_address_weak_equal(a.get(), b.get()));

    Address t = make("<sip:bob@host;transport=TCP>;tag=abc");
    EXPECT_EQ(linphone_address_get_transport(t.get()), SalTransportTCP);
    linphone_address_set_uri_param(t.get(), "transport", "tls");
    EXPECT_EQ(linphone_address_get_transport(t.get()), SalTransportTLS);
    // A parameter with a null value prints as a bare name, here ";lr" without an equals sign.
    linphone_address_set_uri_param(t.get(), "lr", nullptr);
    EXPECT_EQ(linphone_address_as_string_uri_only(t.get()), "sip:bob@host;transport=tls;lr");
    // Cleaning removes the URI parameters as well as the tag after the bracket.
    linphone_address_clean(t.get());
    EXPECT_EQ(linphone_address_as_string(t.get()), "<sip:bob@host>");

    linphone_address_set_display_name(t.get(), "Bob");
    EXPECT_EQ(linphone_address_as_string(t.get()), "\"Bob\" <sip:bob@host>");
    // An empty name clears the display name, so the getter returns null rather than "".
    linphone_address_set_display_name(t.get(), "");
    EXPECT_EQ(linphone_address_get_display_name(t.get()), nullptr);
    linphone_address_set_username(t.get(), "13800138000");
    linphone_address_set_domain(t.get(), "10.0.0.1");
    EXPECT_EQ(linphone_address_as_string_uri_only(t.get()), "sip:13800138000@10.0.0.1");
}

TEST(SipAddress, TransportNames)
{
    EXPECT_EQ(sal_transport_parse("TCP"), SalTransportTCP);
    EXPECT_EQ(sal_transport_parse("udp"), SalTransportUDP);
    EXPECT_EQ(sal_transport_parse("Dtls"), SalTransportDTLS);
    // Unknown names and null fall back to UDP instead of reporting an error.
    EXPECT_EQ(sal_transport_parse("sctp"), SalTransportUDP);
    EXPECT_EQ(sal_transport_parse(nullptr), SalTransportUDP);
    EXPECT_STREQ(sal_transport_to_string(2), "tls");
    // Numbers outside the known transports, above or below, give null, so a caller must check
    // before using the text.
    EXPECT_EQ(sal_transport_to_string(4), nullptr);
    EXPECT_EQ(sal_transport_to_string(-1), nullptr);
}

} // namespace
