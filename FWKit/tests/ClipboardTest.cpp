#include <FWKit/Clipboard.h>

#include <QTest>

#include <optional>

using namespace FWKit;
using namespace Qt::StringLiterals;

using MaybeString = std::optional<QString>;
Q_DECLARE_METATYPE(MaybeString)

namespace {
QByteArray describe(const MaybeString &value)
{
    return value ? "returned " + value->toUtf8() : QByteArray("returned nothing");
}
} // namespace

class ClipboardTest : public QObject
{
    Q_OBJECT

private slots:
    void trimsWhiteSpace_data();
    void trimsWhiteSpace();
    void acceptsWebLinksAsTyped_data();
    void acceptsWebLinksAsTyped();
    void rejects_data();
    void rejects();
};

void ClipboardTest::trimsWhiteSpace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString link = QStringLiteral("https://example.com/a?b=c#d");
    QTest::newRow("spaces") << "  " + link + "   " << link;
    QTest::newRow("tabs and newlines") << "\t\n" + link + "\r\n\t" << link;
    QTest::newRow("vertical tab, form feed, NEL") << "\v\f\u0085" + link + "\u0085" << link;
    QTest::newRow("no-break space") << "\u00a0" + link + "\u00a0" << link;
    QTest::newRow("line and paragraph separators") << "\u2028" + link + "\u2029" << link;
    QTest::newRow("ideographic and thin spaces") << "\u3000\u2009" + link + "\u202f" << link;
}

void ClipboardTest::trimsWhiteSpace()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const MaybeString result = Clipboard::validatedURLString(text);
    QVERIFY2(result == expected, describe(result).constData());
}

void ClipboardTest::acceptsWebLinksAsTyped_data()
{
    QTest::addColumn<QString>("text");

    // Returned exactly as typed: no normalisation of case, escapes, dots or trailing slash.
    QTest::newRow("host only") << "https://example.com";
    QTest::newRow("http") << "http://example.com";
    QTest::newRow("path, query, fragment") << "https://Example.COM/a/../B/?q=1&r=%2F#Frag/?";
    QTest::newRow("port") << "http://example.com:8080/x";
    QTest::newRow("empty port") << "http://example.com:/x";
    QTest::newRow("userinfo") << "https://user:p%40ss@example.com/";
    QTest::newRow("IPv4") << "http://192.168.0.1/";
    QTest::newRow("IPv6 literal") << "http://[::1]:8080/x";
    QTest::newRow("IPv6 full") << "http://[2001:db8:0:0:0:0:2:1]/";
    QTest::newRow("IPv6 with IPv4 tail") << "http://[::ffff:192.0.2.1]/";
    QTest::newRow("IPv6 trailing gap") << "http://[1:2:3:4:5:6:7::]/";
    QTest::newRow("IPvFuture") << "http://[v1.fe:x]/";
    QTest::newRow("sub-delimiters in host") << "http://a!$&'()*+,;=b/";
    QTest::newRow("percent-escaped host") << "https://ex%41mple.com/";
    QTest::newRow("punycode host") << "https://xn--e1afmkfd.xn--p1ai/";
    QTest::newRow("empty query and fragment") << "https://example.com/?#";
    QTest::newRow("slashes and colons in path") << "https://example.com//a:b@c/";
}

void ClipboardTest::acceptsWebLinksAsTyped()
{
    QFETCH(QString, text);
    const MaybeString result = Clipboard::validatedURLString(text);
    QVERIFY2(result == text, describe(result).constData());
}

void ClipboardTest::rejects_data()
{
    QTest::addColumn<MaybeString>("text");

    QTest::newRow("no text") << MaybeString();
    QTest::newRow("empty") << MaybeString(u""_s);
    QTest::newRow("spaces and newlines only") << MaybeString(u" \n\t\r\n \u00a0"_s);
    QTest::newRow("plain word") << MaybeString(u"example.com"_s);
    QTest::newRow("relative reference") << MaybeString(u"//example.com/x"_s);
    QTest::newRow("mailto") << MaybeString(u"mailto:someone@example.com"_s);
    QTest::newRow("file") << MaybeString(u"file:///etc/passwd"_s);
    QTest::newRow("ftp") << MaybeString(u"ftp://example.com/file"_s);
    QTest::newRow("similar scheme") << MaybeString(u"httpx://example.com"_s);
    QTest::newRow("capital scheme") << MaybeString(u"HTTPS://example.com"_s);
    QTest::newRow("no host, path only") << MaybeString(u"https:///path"_s);
    QTest::newRow("no slashes") << MaybeString(u"http:example.com"_s);
    QTest::newRow("scheme and separator only") << MaybeString(u"https://"_s);
    QTest::newRow("userinfo, no host") << MaybeString(u"http://user@/x"_s);
    QTest::newRow("port, no host") << MaybeString(u"https://:80/"_s);
    QTest::newRow("space inside") << MaybeString(u"https://example.com/a b"_s);
    QTest::newRow("tab inside") << MaybeString(u"https://example.com/a\tb"_s);
    QTest::newRow("no-break space inside") << MaybeString(u"https://example.com/a\u00a0b"_s);
    QTest::newRow("zero-width space") << MaybeString(u"https://example.com/\u200b"_s);
    QTest::newRow("non-ASCII path") << MaybeString(u"https://example.com/\u00c4pfel"_s);
    QTest::newRow("non-ASCII host") << MaybeString(u"https://ex\u00e4mple.com/"_s);
    QTest::newRow("bad escape") << MaybeString(u"https://example.com/%zz"_s);
    QTest::newRow("cut-off escape") << MaybeString(u"https://example.com/%4"_s);
    QTest::newRow("bare percent") << MaybeString(u"https://example.com/100%"_s);
    QTest::newRow("bad escape in host") << MaybeString(u"https://ex%zzample.com/"_s);
    QTest::newRow("angle brackets") << MaybeString(u"https://example.com/<x>"_s);
    QTest::newRow("braces, pipe, caret") << MaybeString(u"https://example.com/{a|b^c}"_s);
    QTest::newRow("backslash") << MaybeString(u"https://example.com\\path"_s);
    QTest::newRow("bracket in path") << MaybeString(u"https://example.com/[x]"_s);
    QTest::newRow("bracket in query") << MaybeString(u"https://example.com/?q=[x]"_s);
    QTest::newRow("second hash") << MaybeString(u"https://example.com/#a#b"_s);
    QTest::newRow("second at sign") << MaybeString(u"https://a@b@example.com/"_s);
    QTest::newRow("port not digits") << MaybeString(u"http://example.com:http/"_s);
    QTest::newRow("two ports") << MaybeString(u"http://example.com:80:81/"_s);
    QTest::newRow("unclosed IPv6") << MaybeString(u"http://[::1/"_s);
    QTest::newRow("empty IP literal") << MaybeString(u"http://[]/"_s);
    QTest::newRow("IPv6 two gaps") << MaybeString(u"http://[1::2::3]/"_s);
    QTest::newRow("IPv6 too many pieces") << MaybeString(u"http://[1:2:3:4:5:6:7:8:9]/"_s);
    QTest::newRow("IPv6 too few pieces") << MaybeString(u"http://[1:2:3:4:5:6:7]/"_s);
    QTest::newRow("IPv6 gap with eight pieces") << MaybeString(u"http://[1:2:3:4::5:6:7:8]/"_s);
    QTest::newRow("IPv6 long piece") << MaybeString(u"http://[12345::1]/"_s);
    QTest::newRow("IPv6 bad IPv4 tail") << MaybeString(u"http://[::ffff:256.0.0.1]/"_s);
    QTest::newRow("IPv6 IPv4 before gap") << MaybeString(u"http://[1.2.3.4::]/"_s);
    QTest::newRow("IPv6 zone") << MaybeString(u"http://[fe80::1%25eth0]/"_s);
    QTest::newRow("text after IP literal") << MaybeString(u"http://[::1]x/"_s);
    QTest::newRow("IPvFuture without address") << MaybeString(u"http://[v1.]/"_s);
}

void ClipboardTest::rejects()
{
    QFETCH(MaybeString, text);
    const MaybeString result = Clipboard::validatedURLString(text);
    QVERIFY2(!result, describe(result).constData());
}

QTEST_GUILESS_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
