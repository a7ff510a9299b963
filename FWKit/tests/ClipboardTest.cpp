#include <FWKit/Clipboard.h>

#include <QTest>

#include <optional>

using namespace FWKit;
using namespace Qt::StringLiterals;
using MaybeString = std::optional<QString>;

class ClipboardTest : public QObject
{
    Q_OBJECT

private slots:
    void validatedURLString_data()
    {
        QTest::addColumn<MaybeString>("text");
        QTest::addColumn<MaybeString>("expected");
        const auto accept = [](const char *name, const QString &link) {
            QTest::newRow(name) << MaybeString(link) << MaybeString(link);
        };
        const auto reject = [](const char *name, const QString &text) {
            QTest::newRow(name) << MaybeString(text) << MaybeString();
        };
        const auto trim = [](const char *name, const QString &before, const QString &after) {
            const QString link = u"https://example.com/a"_s;
            QTest::newRow(name) << MaybeString(before + link + after) << MaybeString(link);
        };

        trim("ASCII white space trimmed", u"\t\n "_s, u" \r\n"_s);
        trim("Unicode white space trimmed", u"\u00a0\u2028"_s, u"\u3000"_s);
        QTest::newRow("no text") << MaybeString() << MaybeString();

        // Returned as typed: no normalisation of case, escapes, dots or trailing slash.
        accept("host only", u"https://example.com"_s);
        accept("path, query, fragment", u"https://Example.COM/a/../B:c@d/?q=1&r=%2F#Frag/?"_s);
        accept("port", u"http://example.com:8080/x"_s);
        accept("userinfo", u"https://user:p%40ss@example.com/"_s);
        accept("percent-escaped host", u"https://ex%41mple.com/"_s);
        accept("IPv6", u"http://[::1]:8080/x"_s);
        accept("IPv6 full", u"http://[2001:db8:0:0:0:0:2:1]/"_s);
        accept("IPv6 seven pieces and a gap", u"http://[1:2:3:4:5:6:7::]/"_s);
        accept("IPv6 with IPv4 tail", u"http://[::ffff:192.0.2.1]/"_s);
        accept("IPvFuture", u"http://[v1.fe:x]/"_s);

        // What the fuzz target's properties cannot judge; its seeds hold the rest.
        reject("bracket in query", u"https://example.com/?q=[x]"_s);
        reject("second hash", u"https://example.com/#a#b"_s);
        reject("port not digits", u"http://example.com:http/"_s);
        reject("text after IP literal", u"http://[::1]x/"_s);
        reject("unclosed IPv6", u"http://[::1/"_s);
        reject("IPv6 seven pieces", u"http://[1:2:3:4:5:6:7]/"_s);
        reject("IPv6 eight pieces and a gap", u"http://[1:2:3:4::5:6:7:8]/"_s);
        reject("IPv6 long piece", u"http://[12345::1]/"_s);
        reject("IPv6 bad IPv4 tail", u"http://[::ffff:256.0.0.1]/"_s);
    }

    void validatedURLString()
    {
        QFETCH(MaybeString, text);
        QFETCH(MaybeString, expected);
        const MaybeString result = Clipboard::validatedURLString(text);
        QVERIFY2(result == expected, qPrintable(result.value_or(u"nothing"_s)));
    }
};

QTEST_GUILESS_MAIN(ClipboardTest)
#include "ClipboardTest.moc"
