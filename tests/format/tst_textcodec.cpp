/*
 * Checks the conversion between bytes and text in UTF-8 and GBK, both ways, including line ends
 * and the input that must be refused. Qt Test runs each _data() slot before the slot of the same
 * name and then calls that slot once per row, which fetches the row's columns and makes one
 * comparison. The rows hold hand-picked cases; two further tests without rows walk through GBK by
 * brute force, one against the encoder and one against glibc's iconv. A conversion that fails
 * returns an empty optional, which the row-driven tests turn into a marker text so that success
 * and failure share one comparison.
 */
#include "format/textcodec.h"
#include "support/formattext.h"

#include <QTest>

#ifdef __GLIBC__
#include <iconv.h>
#endif

class tst_TextCodec : public QObject
{
    Q_OBJECT

private slots:
    void decodeUtf8_data();
    void decodeUtf8();
    void decodeGbk_data();
    void decodeGbk();
    void encodeUtf8_data();
    void encodeUtf8();
    void encodeGbk_data();
    void encodeGbk();
    void gbkRoundTripsEveryCharacter();
    void gbkAgreesWithIconv();
};

// A decoded text, or the marker that decoding must fail.
static const QString kFails = QStringLiteral("<fails>");

void tst_TextCodec::decodeUtf8_data()
{
    // The values streamed into a row must follow the order and types of these columns, and QFETCH
    // finds them again by name.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("a,b") << QStringLiteral("a,b");
    QTest::newRow("chinese") << QByteArray("\xe4\xb8\xad\xe6\x96\x87") << QStringLiteral("中文");
    QTest::newRow("two-byte") << QByteArray("\xc3\xa9") << QStringLiteral("é");
    QTest::newRow("four-byte") << QByteArray("\xf0\x9f\x98\x80") << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("largest code point") << QByteArray("\xf4\x8f\xbf\xbf") << QString::fromUcs4(U"\U0010FFFF");
    // The literal is split because a hex escape takes in every hex digit that follows: "\xbfa"
    // would be read as one escape, not as BF and the letter a.
    QTest::newRow("byte-order mark kept") << QByteArray("\xef\xbb\xbf"
                                                        "a")
                                          << QStringLiteral("\uFEFFa");
    // The length is given because a literal without it would end at the NUL.
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringLiteral("a\nb\n");
    // The first CR stands alone and gives one LF; the second joins the LF after it and gives
    // another, so three characters become two.
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("LF CR") << QByteArray("a\n\rb") << QStringLiteral("a\n\nb");

    QTest::newRow("lone continuation") << QByteArray("\x80") << kFails;
    // An overlong form spends more bytes than the value needs: C0 AF carries 0x2F, the slash,
    // which fits in one byte. Likewise C1 BF carries 0x7F, E0 80 AF again 0x2F, and F0 8F BF BF
    // 0xFFFF, which fits in three.
    QTest::newRow("overlong two-byte") << QByteArray("\xc0\xaf") << kFails;
    QTest::newRow("overlong C1") << QByteArray("\xc1\xbf") << kFails;
    QTest::newRow("overlong three-byte") << QByteArray("\xe0\x80\xaf") << kFails;
    QTest::newRow("overlong four-byte") << QByteArray("\xf0\x8f\xbf\xbf") << kFails;
    // ED A0 80 works out to 0xD800 and ED BF BF to 0xDFFF, the two ends of the surrogate range,
    // which UTF-8 may not encode.
    QTest::newRow("encoded high surrogate") << QByteArray("\xed\xa0\x80") << kFails;
    QTest::newRow("encoded low surrogate") << QByteArray("\xed\xbf\xbf") << kFails;
    // F4 90 80 80 works out to 0x110000, one past the largest code point; the row F4 8F BF BF
    // above is the last that passes.
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << kFails;
    QTest::newRow("F5 lead") << QByteArray("\xf5\x80\x80\x80") << kFails;
    QTest::newRow("FF byte") << QByteArray("a\xff") << kFails;
    QTest::newRow("cut off at the end") << QByteArray("a\xe4\xb8") << kFails;
    QTest::newRow("cut off by ASCII") << QByteArray("\xe4\xb8"
                                                    "a")
                                      << kFails;
    // D6 announces a two-byte sequence, but D0 is no continuation byte, so GBK text like this is
    // not mistaken for UTF-8.
    QTest::newRow("GBK bytes") << QByteArray("\xd6\xd0\xce\xc4") << kFails;
}

void tst_TextCodec::decodeUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const std::optional<QString> decoded = formattext::decodeUtf8(bytes);
    // An empty text and a failure stay apart here: the row "empty" passes only if decoding
    // succeeds.
    QCOMPARE(decoded.value_or(kFails), text);
}

void tst_TextCodec::decodeGbk_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii") << QByteArray("a,b") << QStringLiteral("a,b");
    QTest::newRow("GB2312 range") << QByteArray("\xd6\xd0\xce\xc4") << QStringLiteral("中文");
    QTest::newRow("ideographic space") << QByteArray("\xa1\xa1") << QStringLiteral("\u3000");
    QTest::newRow("GBK extension, trail below 0x7F") << QByteArray("\x81\x40") << QStringLiteral("\u4E02");
    // 0x7F is no trail byte, so 0x80 comes right after 0x7E; these rows and "trail 0x7F" below
    // catch a table index that forgets the gap.
    QTest::newRow("GBK extension, trail above 0x7F") << QByteArray("\x81\x80") << QStringLiteral("\u4E90");
    QTest::newRow("last pair") << QByteArray("\xfe\x4f") << QStringLiteral("\uFA29");
    QTest::newRow("CR LF and lone CR") << QByteArray("a\r\nb\rc") << QStringLiteral("a\nb\nc");

    QTest::newRow("single 0x80 is no euro sign") << QByteArray("\x80") << kFails;
    QTest::newRow("single 0xFF") << QByteArray("\xff") << kFails;
    QTest::newRow("trail 0x7F") << QByteArray("\x81\x7f") << kFails;
    QTest::newRow("trail 0xFF") << QByteArray("\x81\xff") << kFails;
    QTest::newRow("trail below 0x40") << QByteArray("\x81\x39") << kFails;
    QTest::newRow("user-defined area AAA1") << QByteArray("\xaa\xa1") << kFails;
    QTest::newRow("user-defined area F8A1") << QByteArray("\xf8\xa1") << kFails;
    QTest::newRow("user-defined area A140") << QByteArray("\xa1\x40") << kFails;
    QTest::newRow("lead byte at the end") << QByteArray("a\xd6") << kFails;
    // The second byte, 0x30, lies below the lowest trail byte 0x40, so the four-byte form already
    // fails as a pair.
    QTest::newRow("GB18030 four-byte form") << QByteArray("\x81\x30\x81\x30") << kFails;
}

void tst_TextCodec::decodeGbk()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(formattext::decodeGbk(bytes).value_or(kFails), text);
}

void tst_TextCodec::encodeUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("lineBreak");
    QTest::addColumn<QByteArray>("bytes");
    // The same marker as kFails, as bytes, because the encoders return a QByteArray.
    const QByteArray fails("<fails>");

    QTest::newRow("chinese") << QStringLiteral("中,文") << QByteArray("\n") << QByteArray("\xe4\xb8\xad,\xe6\x96\x87");
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFFa") << QByteArray("\n")
                                     << QByteArray("\xef\xbb\xbf"
                                                   "a");
    QTest::newRow("astral") << QString::fromUcs4(U"\U0001F600") << QByteArray("\n") << QByteArray("\xf0\x9f\x98\x80");
    QTest::newRow("LF as LF") << QStringLiteral("a\nb") << QByteArray("\n") << QByteArray("a\nb");
    QTest::newRow("LF as CR LF") << QStringLiteral("a\nb\n") << QByteArray("\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) << QByteArray("\n") << fails;
    // The + binds tighter than <<, so both characters go into the one text column.
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) + QLatin1Char('a') << QByteArray("\n") << fails;
}

void tst_TextCodec::encodeUtf8()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, lineBreak);
    QFETCH(QByteArray, bytes);
    QCOMPARE(formattext::encodeUtf8(text, lineBreak).value_or("<fails>"), bytes);
}

void tst_TextCodec::encodeGbk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray fails("<fails>");

    // The expected bytes hold CR LF because encodeGbk() passes that line break for each row.
    QTest::newRow("chinese with LF") << QStringLiteral("中\n文") << QByteArray("\xd6\xd0\r\n\xce\xc4");
    QTest::newRow("extension") << QStringLiteral("\u4E02") << QByteArray("\x81\x40");
    // Matches the decoder, which refuses the single byte 0x80.
    QTest::newRow("euro sign") << QStringLiteral("€") << fails;
    QTest::newRow("byte-order mark") << QStringLiteral("\uFEFF") << fails;
    QTest::newRow("private use") << QStringLiteral("\uE000") << fails;
    QTest::newRow("astral") << QString::fromUcs4(U"\U0001F600") << fails;
    QTest::newRow("korean") << QStringLiteral("한") << fails;
}

void tst_TextCodec::encodeGbk()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(formattext::encodeGbk(text, QByteArrayLiteral("\r\n")).value_or("<fails>"), bytes);
}

void tst_TextCodec::gbkRoundTripsEveryCharacter()
{
    int characters = 0;
    // Tries 126 lead bytes with 191 trail bytes, 24066 pairs in all, including the trail 0x7F that
    // is never valid.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const QByteArray pair = QByteArray(1, char(lead)) + char(trail);
            const std::optional<QString> text = formattext::decodeGbk(pair);
            if (!text)
                continue;
            ++characters;
            QCOMPARE(text->size(), 1);
            // Also shows that no two pairs decode to the same character, since the encoder can
            // give back only one of them.
            QCOMPARE(formattext::encodeGbk(*text, "\n").value_or(QByteArray()), pair);
        }
    }
    // Pairs that fail to decode are skipped above, so only this count notices entries missing from
    // the table: 21791 pairs decode and the other 2275 do not.
    QCOMPARE(characters, 21791);
}

// Every single byte and every pair of bytes decodes as glibc's own GBK
// converter decodes it, or fails where it fails: one wrong entry of the
// table fails the test. They differ on two codes only, which are listed:
// CR, which the editor reads as a line end (LF), and the single byte 0x80,
// which glibc takes for the euro sign (as Windows' code page 936 does) and
// which GBK as published leaves unassigned. The user-defined areas are no
// characters in either.
void tst_TextCodec::gbkAgreesWithIconv()
{
#ifndef __GLIBC__
    QSKIP("compares with glibc's iconv");
#else
    // The target encoding comes first. Naming the byte order keeps iconv from putting a byte-order
    // mark before the text.
    iconv_t converter = iconv_open("UTF-16LE", "GBK");
    QVERIFY(converter != iconv_t(-1));
    const auto iconvDecode = [converter](const QByteArray &bytes) -> std::optional<QString> {
        char16_t units[4];
        char *in = const_cast<char *>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        char *out = reinterpret_cast<char *>(units);
        size_t outLeft = sizeof units;
        // Null buffers put the converter back into its initial state, so that one input cannot
        // affect the next.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        if (iconv(converter, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0)
            return std::nullopt;
        // outLeft counts down from 8 bytes: a character of one unit leaves 6, and (8 - 6) / 2
        // gives a length of 1.
        return QString::fromUtf16(units, int((sizeof units - outLeft) / 2));
    };
    QStringList differences;
    for (int first = 0; first <= 0xFF; ++first) {
        // A second of -1 stands for the first byte alone.
        for (int second = -1; second <= 0xFF; ++second) {
            // Without this, CR and 0x80 would be reported again with each byte that can follow
            // them, and the list below would not hold.
            if (second >= 0 && (first < 0x81 || first == 0xFF))
                continue; // a single byte followed by anything is two codes
            QByteArray bytes(1, char(first));
            if (second >= 0)
                bytes += char(second);
            // Two empty optionals are equal, so failing on both sides counts as agreement.
            // Differences are collected, not compared at once, so a failure shows all the codes
            // concerned.
            if (formattext::decodeGbk(bytes) != iconvDecode(bytes))
                differences << QString::fromLatin1(bytes.toHex());
        }
    }
    // Closed before the comparisons, because a QCOMPARE that fails returns from the function at
    // once.
    iconv_close(converter);
    // The order follows the outer loop, 0x0D before 0x80. The parentheses keep the macro from
    // splitting its arguments at the comma in the braces.
    QCOMPARE(differences, (QStringList{"0d", "80"}));
    // The list only says that the two converters differ; these lines fix what the editor's own
    // decoder gives.
    QCOMPARE(formattext::decodeGbk("\r"), std::optional<QString>(QStringLiteral("\n")));
    QCOMPARE(formattext::decodeGbk("\x80"), std::optional<QString>());
#endif
}

// Runs the tests without creating an application object, as nothing here needs an event loop.
QTEST_APPLESS_MAIN(tst_TextCodec)
#include "tst_textcodec.moc"
