/*
 * Checks how the listening address is read from two environment variables and the text rules this
 * relies on. Values pass through a lookup function, which lets a fake environment stand in for the
 * real one and record the names asked for. The host is read first and an invalid one ends the
 * reading; surrounding white space is dropped, and a variable that is unset or not UTF-8 falls
 * back to its default. The remaining tests take the address parsers, the trimming, the UTF-8 check
 * and the address output one by one.
 */
#include "service/config.h"

#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace oreth::service::config {
namespace {

/// An environment made of the given variables; records which names were looked up.
struct FakeEnvironment {
    // std::less<> lets find() take the string_view directly, without building a string for each
    // lookup.
    std::map<std::string, std::string, std::less<>> vars;
    std::vector<std::string> asked;

    // The returned function keeps a pointer to this object, so the environment must stay alive and
    // in place while the function is in use.
    Lookup lookup() {
        return [this](std::string_view name) -> std::optional<std::string> {
            // Recorded before the search, so that names without a value count as asked for too.
            asked.emplace_back(name);
            const auto it = vars.find(name);
            if (it == vars.end()) return std::nullopt;
            return it->second;
        };
    }
};

// One text field for both results lets a table row state its expectation as a string and a flag.
struct Outcome {
    std::string text;  // the listening address, or the failure message
    bool ok;
};

Outcome run(std::optional<std::string> host, std::optional<std::string> port) {
    FakeEnvironment env;
    // No value leaves the variable out of the map, which is different from an empty string: unset
    // gives the default, while empty is an error.
    if (host) env.vars["ORETH_HOST"] = *host;
    if (port) env.vars["ORETH_PORT"] = *port;
    const auto r = read(env.lookup());
    if (r) return {endpoint_text(*r), true};
    return {r.error(), false};
}

TEST(ReadConfig, FollowsTheEnvironmentRules) {
    using S = std::optional<std::string>;
    struct Case {
        S host, port;
        const char* text;
        bool ok;
    };
    // Trimming affects what is parsed but not what is reported: " 9000 " gives 9000, while the
    // message for " 8 0 " shows the value with its spaces. A port may have one leading plus and
    // any number of leading zeros, so its length says nothing about its range; 65535 is the
    // largest value accepted. Address texts come out in canonical form, whatever form they had in
    // the variable.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "127.0.0.1:8091", true},
        {" 0.0.0.0 ", std::nullopt, "0.0.0.0:8091", true},
        {"::1", std::nullopt, "[::1]:8091", true},
        {"\t\u00a0\u3000::\u2003\n", std::nullopt, "[::]:8091", true},
        {"2001:DB8:0:0:1:0:0:1", std::nullopt, "[2001:db8::1:0:0:1]:8091", true},
        {"::ffff:192.0.2.1", std::nullopt, "[::ffff:192.0.2.1]:8091", true},
        {"255.255.255.255", "0", "255.255.255.255:0", true},
        {"localhost", std::nullopt, "ORETH_HOST='localhost' is not valid", false},
        {"[::1]", std::nullopt, "ORETH_HOST='[::1]' is not valid", false},
        {"127.0.0.01", std::nullopt, "ORETH_HOST='127.0.0.01' is not valid", false},
        {"", std::nullopt, "ORETH_HOST='' is not valid", false},
        {"   ", std::nullopt, "ORETH_HOST='   ' is not valid", false},
        {"fe80::1%eth0", std::nullopt, "ORETH_HOST='fe80::1%eth0' is not valid", false},
        {"127.0.0.1:80", std::nullopt, "ORETH_HOST='127.0.0.1:80' is not valid", false},
        // a bad port at the same time is not reported: the host comes first and stops reading
        {"localhost", "-1", "ORETH_HOST='localhost' is not valid", false},
        {std::nullopt, "+8080", "127.0.0.1:8080", true},
        {std::nullopt, " 9000 ", "127.0.0.1:9000", true},
        {std::nullopt, "08091", "127.0.0.1:8091", true},
        {std::nullopt, "000000000000000000000065535", "127.0.0.1:65535", true},
        {std::nullopt, "0", "127.0.0.1:0", true},
        {std::nullopt, "-1", "ORETH_PORT='-1' is not valid", false},
        {std::nullopt, "-0", "ORETH_PORT='-0' is not valid", false},
        {std::nullopt, "65536", "ORETH_PORT='65536' is not valid", false},
        {std::nullopt, "99999999999999999999", "ORETH_PORT='99999999999999999999' is not valid", false},
        {std::nullopt, "80a", "ORETH_PORT='80a' is not valid", false},
        {std::nullopt, "0x50", "ORETH_PORT='0x50' is not valid", false},
        {std::nullopt, "+", "ORETH_PORT='+' is not valid", false},
        {std::nullopt, "++80", "ORETH_PORT='++80' is not valid", false},
        {std::nullopt, "", "ORETH_PORT='' is not valid", false},
        {std::nullopt, " 8 0 ", "ORETH_PORT=' 8 0 ' is not valid", false},
        {std::nullopt, "\u0668\u0660", "ORETH_PORT='\u0668\u0660' is not valid", false},  // Arabic-Indic digits
        // values that are not UTF-8 count as unset
        {std::string("\xff"), std::string("\xc0\xaf"), "127.0.0.1:8091", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.value_or("<unset>") + " / " + c.port.value_or("<unset>"));
        const Outcome o = run(c.host, c.port);
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.text, c.text);
    }
}

TEST(ReadConfig, ReadsHostCompletelyBeforePortAndStopsOnBadHost) {
    FakeEnvironment env;
    env.vars["ORETH_HOST"] = "nowhere";
    env.vars["ORETH_PORT"] = "x";
    ASSERT_FALSE(read(env.lookup()).ok());
    // Both variables are bad, yet the port's name never appears in the list: the reading ended at
    // the host.
    EXPECT_EQ(env.asked, std::vector<std::string>{"ORETH_HOST"});

    // An empty environment is valid, as both values have defaults, and it shows the full order of
    // the lookups.
    FakeEnvironment good;
    ASSERT_TRUE(read(good.lookup()).ok());
    EXPECT_EQ(good.asked, (std::vector<std::string>{"ORETH_HOST", "ORETH_PORT"}));
}

TEST(ParseIpv4, AcceptsOnlyStrictDottedDecimal) {
    for (const char* s : {"0.0.0.0", "1.2.3.4", "10.0.0.255", "199.99.9.0"}) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(parse_ipv4(s));
        // Going back to text must give the input again, so the accepted form is also the one
        // printed.
        EXPECT_EQ(parse_ipv4(s)->to_string(), s);
    }
    // Each number needs one to three digits, no sign and no leading zero, so "01" and "00" fail
    // while a lone "0" passes. Trailing spaces fail as well: trimming is not the parser's task.
    for (const char* s : {"", "1.2.3", "1.2.3.4.5", "256.0.0.1", "01.2.3.4", "1.2.3.00", "1..2.3", "1.2.3.4.",
                          ".1.2.3", "0000.1.2.3", "1.2.3.-4", "+1.2.3.4", "1.2.3.4 ", "0x7f.0.0.1", "1e1.0.0.1"}) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(parse_ipv4(s));
    }
}

TEST(ParseIpv6, AcceptsTextFormsAndRejectsBracketsZonesAndBadGroups) {
    struct Case {
        const char* in;
        const char* canonical;
    };
    for (const Case& c : {Case{"::", "::"}, Case{"::1", "::1"}, Case{"1::", "1::"},
                          Case{"0:0:0:0:0:0:0:1", "::1"}, Case{"1:0:0:2:0:0:0:3", "1:0:0:2::3"},
                          Case{"1:0:0:2:2:0:0:3", "1::2:2:0:0:3"}, Case{"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
                          Case{"1:2:3:4:5:6::8", "1:2:3:4:5:6:0:8"}, Case{"ABCD:EF01::", "abcd:ef01::"},
                          Case{"0001:0002::0003", "1:2::3"}, Case{"::1.2.3.4", "::102:304"},
                          Case{"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
                          Case{"::ffff:10.0.0.1", "::ffff:10.0.0.1"}}) {
        SCOPED_TRACE(c.in);
        const auto a = parse_ipv6(c.in);
        ASSERT_TRUE(a);
        EXPECT_EQ(ipv6_text(*a), c.canonical);
        EXPECT_EQ(a->scope_id(), 0u);
    }
    // "::" has to stand for at least one group, so it fails beside eight written ones, and it may
    // occur once. A dotted tail counts as two groups and must come last: after seven groups it
    // would make nine.
    for (const char* s : {"", ":", ":::", "1:::2", "::1::", "1::2::3", ":1::2", "1::2:", "1:2:3:4:5:6:7",
                          "1:2:3:4:5:6:7:8:9", "1:2:3:4:5:6:7::8", "1:2:3:4::5:6:7:8", "12345::", "g::",
                          "[::1]", "::1%1", "fe80::1%lo", "1.2.3.4::", "::1.2.3", "::01.2.3.4",
                          "1:2:3:4:5:6:7:1.2.3.4", "::1.2.3.4:5", " ::1"}) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(parse_ipv6(s));
    }
}

TEST(TrimUnicode, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
    // The space between x and y stays, as trimming stops at the first character from each end that
    // is not white space.
    EXPECT_EQ(trim_unicode(" \t\r\n\v\f x y \u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000"), "x y");
    EXPECT_EQ(trim_unicode("\u200b1\u200b"), "\u200b1\u200b");  // zero-width space is not white space
    EXPECT_EQ(trim_unicode("  "), "");
    EXPECT_EQ(trim_unicode(""), "");
}

TEST(IsUtf8, RejectsOverlongSurrogatesAndTruncatedSequences) {
    EXPECT_TRUE(is_utf8("plain \u00e9 \u20ac \U0001F600"));
    // In order: a stray continuation byte, overlong forms of two and three bytes, a surrogate, a
    // value above U+10FFFF, a sequence that ends too early and a byte that UTF-8 never uses.
    for (const char* s : {"\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\xff"}) {
        SCOPED_TRACE(s);
        EXPECT_FALSE(is_utf8(s));
    }
}

TEST(EndpointText, BracketsIpv6AndKeepsPortZero) {
    namespace ip = boost::asio::ip;
    EXPECT_EQ(endpoint_text({ip::address_v4::loopback(), 8091}), "127.0.0.1:8091");
    // The brackets keep the colons of the address apart from the one before the port. Port 0 is
    // printed like any other and not left out.
    EXPECT_EQ(endpoint_text({ip::address_v6::loopback(), 0}), "[::1]:0");
}

}  // namespace
}  // namespace oreth::service::config
